Class G(Of T)
    Inherits B(Of T)
End Class
Class Sorted(Of T As IComparable, U)
    Inherits Base(Of Integer(), List(Of U))
    Implements IEnumerable(Of T)
    Sub M(ByVal p As List(Of Dictionary(Of K, V)))
    End Sub
    Event E As EventHandler(Of Args)
End Class
Class Lists(Of T)
    Inherits Base(Of T)(Of Integer)
    Implements IFoo()(Of T)
End Class
