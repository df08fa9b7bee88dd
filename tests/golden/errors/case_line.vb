Module M
Sub S()
Select Case n
Case 1
x = 1
Case )
y = 2
End Select
End Sub
End Module
