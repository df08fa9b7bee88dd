MustInherit Class C
Public MustOverride Function F(ByRef a() As Integer, Optional b As String = s0) As Long
Protected Friend Sub H(ByVal s As Object) Handles btn.Click, MyBase.Load 'wire
End Sub
Function Count%() Implements ICounter.Count
End Function
End Class
