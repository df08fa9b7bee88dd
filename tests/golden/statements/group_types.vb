Module M
Sub S()
Dim a, b As List(Of Bar)
Dim c, d(3) As List(Of Bar)
Dim e, f As Integer()
Dim g(2), h As Dictionary(Of K, V)
Dim i = 1, j As List(Of Bar)
End Sub
End Module
