Module TypeNames
    Sub Declarations()
        Dim a As Outer.Inner.Leaf
        Dim b As Integer
        Dim c As string
        Dim d As System.Collections.Generic.List(Of Integer)
        Dim e() As Byte
        Dim f As Object
    End Sub
    Sub InCasts()
        t = GetType(Integer(,)())
        t = GetType(Outer.Inner)
        t = GetType(String())
        o = CType(x, Integer(,,))
        o = DirectCast(x, Dictionary(Of String, Integer))
        o = TryCast(x, Boolean)
        o = CType(x, Char)
        o = CType(x, Date)
        o = CType(x, Decimal)
        o = CType(x, Double)
        o = CType(x, Single)
        o = CType(x, SByte)
        o = CType(x, Short)
        o = CType(x, Long)
        o = CType(x, UInteger)
        o = CType(x, ULong)
        o = CType(x, UShort)
    End Sub
End Module
