Module M
    Sub S()
        If a >_
            b Then
        End If
        x = 1;
        Dim d As Delegate
    End Sub
End Module
