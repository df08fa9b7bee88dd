Public Class Order
    <XmlElement("id")> _
    Public Property Id() As <XmlElement("number")> Integer
        Get
            Return m_id
        End Get
        Set(ByVal value As Integer)
            m_id = value
        End Set
    End Property
    Public MustOverride ReadOnly Property Lines() As <XmlArray("lines"), XmlArrayItem("line")> List(Of Line)
End Class

Public Interface IOrder
    Property Id() As <XmlElement("number")> Integer
    ReadOnly Property Item(ByVal i As Integer) As <Obsolete()> <Description("x")> String
End Interface
