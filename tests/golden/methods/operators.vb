Class Op
    Public Shared Operator +(ByVal a As Op, ByVal b As Op) As Op
        Return a
    End Operator
    Public Shared Operator -(ByVal a As Op) As Op
    End Operator
    Shared Operator *(ByVal a As Op, ByVal b As Op) As Op
    End Operator
    Shared Operator /(ByVal a As Op, ByVal b As Op) As Op
    End Operator
    Shared Operator \(ByVal a As Op, ByVal b As Op) As Op
    End Operator
    Shared Operator &(ByVal a As Op, ByVal b As Op) As Op
    End Operator
    Shared Operator ^(ByVal a As Op, ByVal b As Op) As Op
    End Operator
    Shared Operator <<(ByVal a As Op, ByVal n As Integer) As Op
    End Operator
    Shared Operator >>(ByVal a As Op, ByVal n As Integer) As Op
    End Operator
    Shared Operator =(ByVal a As Op, ByVal b As Op) As Boolean
    End Operator
    Shared Operator <>(ByVal a As Op, ByVal b As Op) As Boolean
    End Operator
    Shared Operator >(ByVal a As Op, ByVal b As Op) As Boolean
    End Operator
    Shared Operator <(ByVal a As Op, ByVal b As Op) As Boolean
    End Operator
    Shared Operator >=(ByVal a As Op, ByVal b As Op) As Boolean
    End Operator
    Shared Operator <=(ByVal a As Op, ByVal b As Op) As Boolean
    End Operator
    Shared Operator And(ByVal a As Op, ByVal b As Op) As Op
    End Operator
    Shared Operator Mod(ByVal a As Op, ByVal b As Op) As Op
    End Operator
    Shared Operator Like(ByVal a As Op, ByVal b As String) As Boolean
    End Operator
    Shared Operator Or(ByVal a As Op, ByVal b As Op) As Op
    End Operator
    Shared Operator Xor(ByVal a As Op, ByVal b As Op) As Op
    End Operator
    Shared Operator Not(ByVal a As Op)
    End Operator
    Public Shared Widening Operator CType(ByVal a As Op) As Integer ' widen
    End Operator
    Public Shared Narrowing Operator CType(ByVal a As Integer) As Op
    End Operator
End Class
