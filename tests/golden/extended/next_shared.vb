Module M
    Sub S()
        For i = 1 To 3
            For j = 1 To 3
                a(i, j) = i * j
        Next j, i
        For Each r In rows
            For Each c In r.Cells
                For k = 0 To 1
                    c.Value = k
        Next k, c, r
        For m = 1 To 2
            n = m
        Next m, p
        z = 1
    End Sub
End Module
