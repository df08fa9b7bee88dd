Enum Small As UInt16
    A
End Enum
Public Enum Wide As System.Int32
    A = 1
End Enum
Friend Enum Tiny As Global.System.Byte
    A
End Enum
Enum Plain As Short
    A
End Enum
