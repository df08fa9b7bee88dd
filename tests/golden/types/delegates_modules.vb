Public Delegate Sub Handler(ByVal sender As Object, ByVal e As EventArgs) ' handler
Delegate Sub NoArgs
Friend Delegate Sub Generic(Of T)(ByVal item As T)
Delegate Function Count%()
Protected Delegate Function Convert(Of TIn, TOut)(ByVal x As TIn) As TOut
Public Module Program ' entry
    ' header trailing line
    Sub Main()
    End Sub
    Sub New()
    End Sub
    Class Inner
    End Class
End Module ' end
Friend Module Second
End Module
