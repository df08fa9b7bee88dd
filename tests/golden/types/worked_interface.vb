Interface I
Inherits IA, IB
Function Name$()
Property P As Integer
End Interface
Delegate Function D() As Boolean
Module M

End Module
