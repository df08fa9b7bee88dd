Module M
Sub S()
a = 1
x = = 1
b = 2
End Sub
End Module
