Delegate 5
Delegate Sub D(5)
Class C(Of T As New)
    Inherits B
    Sub M()
    End Sub
End Class
Interface IG(Of T As {IComparable})
End Interface
