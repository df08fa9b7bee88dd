Class Props
    Public ReadOnly Property Count() As Integer
        Get
            Return 1
        End Get
    End Property
    Public WriteOnly Property Sink As String
        Set(ByVal value As String)
        End Set
    End Property
    Default Public Property Item(ByVal index As Integer) As Object
        Get
        End Get
        Protected Set(ByVal value As Object)
        End Set
    End Property
    Property Name$ ' opening
        Private Get
        End Get
    End Property
 ag() As Integer()
        Get
        End Get
    End Property
    Public MustOverride Property Abstract() As Integer
    MustOverride ReadOnly Property Gen As List(Of Integer)
EndLabels
Interface IThing
    Property Both As Integer
End Interface
