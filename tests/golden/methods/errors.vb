Class E
    Dim before As Integer
    Sub S(1, x)
    End Sub
    Sub 2
        y = 1
    End Sub ' kept

    Public MustOverride Function 1
    MustOverride Sub 3
    Private Declare 4
    Public Function End Function
    Public Shared Operator IsTrue(ByVal a As E) As Boolean
        Return True
    End Operator
    Sub T(ByVal a As Integer,
          ByVal b As Integer)
    End Sub
    Dim after As Integer
End Class
