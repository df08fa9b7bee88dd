Clasš 1
    Sub Lost()
    End Sub
End Class ' class end
Enum E As 5
    A
End Enum
Structure 2
End Structure
Module 3
End Module ' module end
Interface 4
End Interface
Class Kept
End Class
