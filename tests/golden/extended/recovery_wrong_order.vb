Module M
    Sub A()
        If a Then
            x = 1
    End Sub

    Sub B()
        For i = 1 To 3
            While y
                y = y - 1
        Next
        z = 2
    End Sub

    Function F() As Integer
        If a Then
            Try
                Return 1
        Else
            Return 2
        End If
    End Function

    Sub C()
        Select Case x
            Case 1
                If y Then
                    y = 0
            Case 2
                y = 1
        End Select
    End Sub

    Sub D()
        x = 1
        End If
        y = 2
        Next i
        z = 3
    End Sub
End Module
