Module M
    Sub S()
        If ready Then
            Go()
    End Sub
End Module
