Imports L = System.Collections.Generic.List(Of Integer)
Class Derived
    Inherits Outer(Of Integer).Inner
    Implements A.B.I(Of T)
    Public Const a = 1, b As Integer = 2
    Private names As List(Of String)()
    Function Items(ByVal groups As List(Of String)()) As List(Of Integer)()
        Dim e As List(Of Integer).Enumerator
        Dim n = o.Find(Of T).Name
        Dim m = Me.F(Of T).Name
        Dim t = GetType(Outer(Of Integer).Inner)
        Dim u = GetType(Dictionary(Of ,))
        Dim v = GetType(List(Of ))
        Call Use(F(Of T), AddressOf F(Of T))
        Dim arr = CType(x, List(Of String)())
        Try
        Catch ex As E(Of Integer)
        End Try
    End Function
    Sub M() Implements A.B.I(Of T).M
    End Sub
End Class
