Public MustInherit Class Mods
    public overridable sub S
    end sub
    PROTECTED FRIEND Shared Overloads Function F() As Integer
    End Function
    Private Shadows Sub A()
    End Sub
    Friend NotOverridable Overrides Sub B()
    End Sub
    Protected ReadOnly WriteOnly Default NotInheritable MustInherit Partial Sub C()
    End Sub
    MustOverride Public Function M1() As Integer
    Public MustOverride Function M2() As Integer
    Protected MustOverride Overridable Sub M3(ByVal x As Integer)
    mustoverride sub M4
End Class
