Class Ev
    Public Event Changed(ByVal sender As Object)
    Event Changed As EventHandler
    Event NoArgs
    Event Empty()
    Public Event Done As EventHandler Implements INotify.Done ' closing
    Shared Event Gen As EventHandler(Of EventArgs)
    Public Custom Event Click As EventHandler ' opening

        RaiseEvent(ByVal sender As Object, ByVal e As EventArgs)
        End RaiseEvent
        AddHandler(ByVal value As EventHandler)
        End AddHandler
        RemoveHandler(ByVal value As EventHandler)
        End RemoveHandler
    End Event
    Custom Event Other As EventHandler
        <A()> Public RemoveHandler(ByVal value As EventHandler)
        End RemoveHandler
        Private RaiseEvent(ByVal sender As Object)
        End RaiseEvent
        AddHandler(ByVal value As EventHandler)
            x = value
        End AddHandler
    End Event ' closing

End Class
Interface INotify
    Event Done As EventHandler
End Interface
