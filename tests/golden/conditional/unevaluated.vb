Module M
#If 1 / 0 Then
    Sub Lost()
    End Sub
#Else
    Sub Kept()
    End Sub
#End If
#If "text" Then
    Dim a As Integer
#ElseIf Undefined = Nothing Then
    Dim b As Integer
#End If
End Module
