Module Creation
    Sub Objects()
        x = New T
        x = New T()
        x = New T(1, 2)
        x = New List(Of Integer)()
        x = New Dictionary(Of String, Integer)
        x = New Integer(2) {1, 2}
        x = New Integer(5)
        x = New Integer() {}
        x = New String(1)(2) {}
        x = New List(Of Integer)(3) {Nothing}
    End Sub
    Sub Types()
        t = GetType(T)
        b = TypeOf o Is T
        b = TypeOf o IsNot T
        b = TypeOf o Is T And c
        b = a Is b
        b = a IsNot Nothing
        b = a Is b + c
        b = Me Is Nothing
    End Sub
    Sub Delegates()
        f(AddressOf g)
        x = AddressOf Me.Handler
        AddHandler Me.Click, AddressOf OnClick
        AddHandler Click, AddressOf Me.OnClick
        RemoveHandler a.b.Click, AddressOf OnClick
        With button
            AddHandler .Click, AddressOf OnClick
        End With
    End Sub
End Module
