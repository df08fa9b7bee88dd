<Flags> Public Enum E As Byte 'colors
Red
Green = Red
End Enum
