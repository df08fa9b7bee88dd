Module M
    Sub S(Of T As New, U As {IComparable(Of T), Class, New}, V As Structure)()
        Using New StreamReader("a")
        End Using
        Using GetResource()
        End Using
        Using r As New Reader(), w = GetWriter(1)
        End Using
        Using CType(x, IDisposable)
        End Using
        Using Me.Resource
        End Using
        Using pool.Take(2)
        End Using
        Using owner.Resource
        End Using
        If a Then x = 1 : y = 2 Else z = 3
        If a Then x = 1 : y = 2 :
        If a Then x = 1 Else y = 2 : z = 3
        w = 4
    End Sub
End Module
