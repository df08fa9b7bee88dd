Module M
Sub S()
Select Case n
Case 1, 2
x = 1
Case 3 To 5
Case Is > 9
Case < 0
Case IsNot = 7
Case Is <> 8, >= 10, <= 11, = 12
Case Else
x = 0
End Select
Select n ' only Case Else
Case Else
End Select
Select Case s
' before the first case
Case "a"
End Select
End Sub
End Module
