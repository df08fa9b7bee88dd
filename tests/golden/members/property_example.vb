Class C
Public Property P() As List(Of Integer)
Get
End Get
Set(ByVal v As List(Of Integer))
End Set
End Property
End Class
