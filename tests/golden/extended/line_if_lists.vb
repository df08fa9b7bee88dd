Module M
    Sub S()
        If a Then x = 1 : y = 2
        w = 4
    End Sub
End Module
