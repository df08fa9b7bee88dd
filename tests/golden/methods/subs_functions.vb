Class Methods
    Sub NoParens
    End Sub
    Sub EmptyParens() ' opening
    End Sub ' closing
    Function Total@()
    End Function
    Function Total()
    End Function
    Function Text$(ByVal i As Integer) As String
    End Function
    Function Arr() As Integer()
    End Function
    Function Attr() As <Out()> Integer
    End Function
    Function Gen() As List(Of Integer)
    End Function
    Sub Generic(Of T)(ByVal x As T)
    End Sub
    Function Pick(Of T, U)(ByVal a As T, ByVal b As U) As T
    End Function
    MustOverride Function Abstract(Of T)(ByVal x As T) As T
    MustOverride Sub AbstractSub(Of T)()
    MustOverride Sub NoArgs
    Sub Colon() : End Sub

    ' after the colon form
    Sub Body()
        x = 1
    End Sub
End Class
