Module M
Sub S()
a = 1
b = 2

' after b
c = 3 : d = 4 : e = 5
f = 6 ' trailing
g = 1 + _
    2 + _
    3
Call Foo(1, _
    2) ' note
h = 7
#Region "R"
i = 8
#End Region
j = 9
' last
End Sub
Sub T()
With obj
.P = 1
End With
If a Then
For i = 1 To 2
x = 1
Next

' after the loop
End If
k = 1 :
End Sub
End Module
