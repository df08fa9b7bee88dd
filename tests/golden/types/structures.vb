Structure Point
    Public X As Integer
End Structure
Public Structure Pair(Of TKey, TValue) ' pair
    Implements IComparable(Of Pair(Of TKey, TValue)), ICloneable
    Sub New(ByVal k As TKey)
    End Sub
    Enum Kind
        A
    End Enum
    Delegate Sub Changed()
    Interface INested
    End Interface
End Structure
Partial Friend Structure Split
End Structure
