Module M
Sub S()
x = = 1
y = 3
End Sub
End Module
