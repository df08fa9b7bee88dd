Class C
Public Const Max As Integer = Limit
Private Shared WithEvents btn As Button
Dim arr As Integer() = {a, b}
Public Event Changed(ByVal sender As Object)
Public Custom Event Click As EventHandler
AddHandler(ByVal value As EventHandler)
End AddHandler
RemoveHandler(ByVal value As EventHandler)
End RemoveHandler
RaiseEvent(ByVal sender As Object)
End RaiseEvent
End Event
Shared Sub New()
End Sub
End Class
