Class R
    ' dropped with the first field
    Dim f1 As Integer
    Public Function 1()
        Return x
    End Function
    Dim f2 As Integer
End Class
