Module Arguments
    Sub Calls()
        f()
        f(,)
        f(a,,b)
        f(, b)
        f(a, )
        f(a, n:=2)
        f(n:=1, m:=2)
        f(a, , n:=1)
        x = a(0 To 5)
        x = a(5)
        g(1)(2)
        h((1))
    End Sub
    Sub Broken()
        f(= =)
        y = 1
    End Sub
End Module
