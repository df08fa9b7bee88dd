Module Access
    Sub Members()
        x = a
        x = a.b.c
        x = Me.Field
        x = Integer.MaxValue
        x = String.Empty
        MyBase.Finalize()
        x = MyBase.Finalize
        x = MyClass.M
        x = x!key
        x = Me!key
        x = a.b!Class
        x = f(1)(2)
        x = f()
        x = f(Of T)(x)
        x = s.Length.ToString()
        x = "text".Length
        x = (a).b
        x = a!b!c
        x = Me(1)
        x = GetType(T).Name
        a.b!c = 1
        f(1).x = 2
    End Sub
    Sub InsideWith()
        With target
            .Name = 1
            x = .Name
            x = !key
            .Run(2)
        End With
    End Sub
End Module
