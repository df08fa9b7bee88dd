Module M
Sub S()
If a Then
x = 1
ElseIf b
x = 2
Else ' other
x = 3
End If
If a Then x = 1 Else x = 2
If a Then If b Then x = 1 Else y = 2
If a Then Else Return
If a Then x = 1 : y = 2
If a Then : x = 1
End If
If a = 1 Then ' open
ElseIf b Then
ElseIf c Then
End If
If a Then If b Then x = 1 Else y = 2 Else z = 3
End Sub
End Module
