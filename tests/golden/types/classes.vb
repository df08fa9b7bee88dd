Class C
End Class
Public MustInherit Class Base ' base
    ' header trailing line
    Inherits Object ' inherits
    Implements IDisposable, ICloneable
    Implements IComparable
    Public MustOverride Sub Run()
End Class
Partial Public NotInheritable Class Derived
    Inherits Base

    Protected Friend Class Nested
        Private Structure Inner
            Dim x As Integer
        End Structure
    End Class
    Public Sub New()
    End Sub
End Class
<Serializable()> Partial Class Derived
    Shared Sub New()
    End Sub
End Class
