Module M
Sub S()
Select Case )
Case 1
End Select
End Sub
End Module
