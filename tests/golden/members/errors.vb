Class E
    Dim before As Integer
    Public Property 1
        Get
        End Get
    End Property
    Public MustOverride Property 2
    Dim bad As Integer() = {1 2}
    Const K = z w
    Dim after As Integer
End Class
