Class C
    ' dropped with the first field
    Dim f1 As Integer
    Const 1 = two
    Dim f2 As Integer
End Class
