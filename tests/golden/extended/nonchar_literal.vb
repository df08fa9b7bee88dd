Module M
    Sub S()
        c = "￾"c
        d = "é"c
    End Sub
End Module
