Module M
Sub S()
Dim p, q As Long, r&
Dim a, b%, c As String
Const c = 1
Dim o As New Foo(1)
Dim l As New List(Of Integer)
Dim arr(10) As Integer
Static s$, t@, u!, v#, w%
Dim x As Integer, e, f
Dim y As Integer = 5, z As Double = 1.5
Dim g, h(3), i As Integer
Dim m(2, 3) As Double, n()
Dim init() As Integer = {1, 2}
Dim d As Dictionary(Of String, Integer) = Nothing
Dim gt(Of Integer), gu(Of String)(2)
Dim k As New Foo() = Nothing
Dim nb As New Bar
Const kk As String = "k", kl = 2
Dim del = AddressOf S
End Sub
End Module
