Module Quotes
    Sub Show()
        text = “Hello”
        other = ”closed” & "plain" & “mixed"
        quoted = “say “”hi”””
        c = “x”c & “é”C
        ‘ a comment after a left single quote
        Return “done” ’ and after a right one
    End Sub
End Module
