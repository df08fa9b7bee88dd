Module M
Sub S()
With = 1
.P = 2
End With
z = 1
End Sub
End Module
