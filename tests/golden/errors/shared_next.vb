Module M
Sub S()
For i = 1 To 2
For j = 1 To 2
Next j, i
End Sub
End Module
