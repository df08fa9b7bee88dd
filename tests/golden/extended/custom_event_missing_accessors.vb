Class C
    Custom Event Empty As EventHandler
    End Event
    Custom Event One As EventHandler
        AddHandler(ByVal value As EventHandler)
        End AddHandler
    End Event
    ' The members after an incomplete event stay.
    Custom Event Two As EventHandler
        RaiseEvent(ByVal sender As Object, ByVal e As EventArgs)
        End RaiseEvent
        RemoveHandler(ByVal value As EventHandler)
        End RemoveHandler
    End Event
    Dim f2 As Integer
End Class
