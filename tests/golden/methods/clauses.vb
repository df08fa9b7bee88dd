Class Clauses
    Implements ICounter
    Sub H1() Handles MyBase.Load
    End Sub
    Sub H2() Handles MyBase.Inner.Click
    End Sub
    Sub H3(ByVal s As Object, ByVal e As EventArgs) Handles btn.Click, btn2.Click
    End Sub
    Sub H4() Handles a.b.Changed
    End Sub
    Sub H5() Handles Me.Load, Me.Inner.Error
    End Sub
    Sub I1() Implements ICounter.Reset, IOther.Reset
    End Sub
    Function I2() As Integer Implements Ns.ICounter.Count
    End Function
    Function I3(ByVal i As Integer) As T Implements IList(Of T).Item
    End Function
    Function I4() As String Implements Object(Of T).ToString
    End Function
End Class
