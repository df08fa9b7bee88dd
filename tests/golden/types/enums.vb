Enum Plain
End Enum
Friend Enum Sized as long ' lower-case base type
    ' first comment inside
    A = 1
    <Description("b")> B = A + 1 ' with attribute
    C : D
    <Obsolete> E
End Enum ' done
Private Shadows Enum Small As SByte : Low = -128 : End Enum
