Class Ctor
    Sub New()
    End Sub
    Public Sub New(ByVal x As Integer) ' opening
        y = x
    End Sub ' closing
    <Obsolete()> Protected Sub New(ByVal a As String, Optional ByVal b As Integer = 0)
    End Sub
    Shared Sub New()
    End Sub
End Class
Structure S
    Shared Sub New()
    End Sub
    Dim f As Integer
End Structure
Module M
    Sub New()
    End Sub
End Module
