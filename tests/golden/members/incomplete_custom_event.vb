Class C
    Dim f1 As Integer
    Custom Event E As EventHandler
        AddHandler(ByVal value As EventHandler)
        End AddHandler
        RemoveHandler(ByVal value As EventHandler)
        End RemoveHandler
    End Event
    Dim f2 As Integer
End Class
