Module Factory
    Sub Make()
        Dim g = New Outer(Of String).Inner()
        Dim h = New List(Of Integer).Enumerator
        Dim m = New Outer(Of String)().Inner()
    End Sub
End Module
