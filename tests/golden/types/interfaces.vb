Public Interface IShape(Of T) ' shape
    Inherits IComparable
    Inherits IDisposable
    Sub Draw(ByVal x As Integer, ByVal y As Integer)
    Sub Map(Of U)(ByVal f As U)
    Function Area() As Double
    Function Find(Of U)(ByVal key As U) As T
    Function Untyped()
    ReadOnly Property Name(ByVal i As Integer) As String
    Event Changed(ByVal sender As Object)
    Class Nested
    End Class
End Interface
