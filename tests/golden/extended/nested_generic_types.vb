Class Derived
    Inherits Outer(Of Integer).Inner(Of String)
    Private cache As Outer(Of Integer).Inner(Of String)
    Private deep As A(Of Integer).B(Of String).C
    Private rows As Outer(Of Integer).Inner()
    Private grid As Outer(Of Integer).Inner(Of String)(,)
    Function Find(ByVal key As Outer(Of Integer).Inner(Of String)) As Outer(Of Long).Inner(Of Byte)
        Dim local As Outer(Of Integer).Inner(Of String) = Nothing
        Dim t = GetType(Outer(Of Integer).Inner(Of String))
        Dim c = CType(o, Outer(Of Integer).Inner(Of String))
        Dim d = TryCast(o, Outer(Of Integer).Inner(Of String))
        Dim e = New Outer(Of Integer).Inner(Of String)()
        Dim f = New Outer(Of String).Inner()
        Dim a As New Outer(Of String).Inner
        Dim b As New Outer(Of String).Inner(Of Integer)(1)
        If TypeOf o Is Outer(Of Integer).Inner(Of String) Then
        End If
    End Function
End Class
