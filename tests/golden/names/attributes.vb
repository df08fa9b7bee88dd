<Serializable()> _
Public Class Plain
End Class

<Obsolete> Class NoParens
End Class

<Obsolete("old", True), Category("Data")> Class Positional
End Class

<AttributeUsage(AttributeTargets.All, AllowMultiple:=True, Inherited:=False)> Class Mixed
End Class

<Description(Name:="x")> <System.Runtime.InteropServices.ComVisible(False)> Class TwoBlocks
End Class

<Generic(Of Integer)> Class GenericNoArgs
End Class

<Generic(Of String)(1, Tag:="t")> Class GenericWithArgs
End Class

<Bad(= =)> Class BadArguments
End Class

Class Members
    <Obsolete()> Sub A(<Out()> ByRef x As Integer)
    End Sub
    < 1 > Sub B()
    End Sub
    Sub C()
    End Sub
End Class
