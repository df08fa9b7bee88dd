Class Params
    Sub P1(ByVal a As Integer, ByRef b As String, Optional ByVal c As Integer = 5, ByVal ParamArray rest() As Object)
    End Sub
    Sub P2(<InAttribute()> ByVal x As Integer, <Out> ByRef y As Long)
    End Sub
    Sub P3(ByVal n, ByVal n%, ByVal s$, ByVal d#, ByVal f!, ByVal l&, ByVal m@, ByVal q)
    End Sub
    Sub P4(ByVal grid(,) As Integer, ByVal jag()() As Byte, ByVal h%())
    End Sub
    Sub P5(ByVal items As List(Of String), Optional ByVal d As Dictionary(Of String, Integer) = Nothing)
    End Sub
    Sub P6(byval lower As Integer, BYREF upper As Integer, x As Integer)
    End Sub
End Class
