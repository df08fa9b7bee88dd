Module M
Sub S()
a = 1
If c Then
b = 2
x = =
d = 3
End If
e = 4
End Sub
End Module
