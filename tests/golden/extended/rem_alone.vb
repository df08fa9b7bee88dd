Module M
    Sub S()
        REM
        x = 1
    End Sub
End Module
