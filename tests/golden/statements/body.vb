Module M
Sub S()
x = 1 ' note
Foo
10: y = 2
a = 1 : b = 2

' c
End Sub
Sub Empty()
End Sub
Sub OnlyComments()
' one

' two
End Sub
End Module
