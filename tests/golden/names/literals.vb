Module Literals
    Sub Numbers()
        a = 42
        a = -42
        a = 10L
        a = 10&
        a = 10%
        a = 1.5
        a = 1.5E+10R
        a = -1.5E-10
        a = 1.5E10f
        a = .5F
        a = 1D
        a = 12#
        a = 3E5
        a = &H1F
        a = &HE5
        a = &HFF&
        a = +&H1S
        a = &h1s
        a = &O17L
        a = -&O7
        a = 10l
        a = 1.5e10
        a = &H1l
        a = &o17l
    End Sub
    Sub Others()
        c = "a"c
        c = """"c
        s = "plain"
        s = "say ""hi"""
        s = ""
        s = "a]]>b"
        s = "<tag> & more"
        d = #1/2/2003#
        d = #2003-01-02#
        d = #12:30 PM#
        d = #5 PM#
        d = #13:05#
        d = #1/2/2003 12:30:45 AM#
        d = #1/2/2003 5:07:09 pm#
        d = #12:00 AM#
        n = Nothing
        t = True
        t = false
    End Sub
End Module
