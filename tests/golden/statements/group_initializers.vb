Module M
    Sub S()
        ' An initializer keeps its own type names; only the declarators' own types take the group's.
        Dim c = New Foo(), d As Bar
        Dim a(GetType(Foo).Size), b% = CType(x, Foo), e As Bar
    End Sub
End Module
