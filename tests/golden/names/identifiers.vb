Module Names
    Sub Identifiers()
        [Class] = [Next]
        s$ = n% + l& + f! + d# + c@
        x = a.Class + a.End + a.Next.Of
        y = [Module].[Integer].Type
        z = _under + name123
        w = Me.Default
        x& = y&
    End Sub
End Module
