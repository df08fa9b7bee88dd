Module Filters
    Sub Build()
        conditions.Add(Type:=4, Operator:=1, Step:=2, Default:=x)
        Configure(name, New:=True, [Class]:="c", Error:=Nothing)
        Call Report(1, , End:=2, Property:=p.Value, To:=3)
    End Sub
End Module
