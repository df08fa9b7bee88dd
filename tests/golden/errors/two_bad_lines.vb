Module M
Sub S()
x = =
=
y = 1
End Sub
End Module
