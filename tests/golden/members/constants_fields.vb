Class Fields
    Const K = z
    Const K% = z
    Private Const Name As String = "n" ' closing
    Public Shared ReadOnly Max As Long = 10

    Dim x As Integer
    Private x As Integer
    Dim a, b As Integer, c As String
    Private WithEvents btn As Button
    Public Dim WithEvents w As Timer
    Dim arr(10) As Integer
    Dim grid(2, 3) As Double
    Dim empty As Integer() = {}
    Dim nested(,) As Integer = {{1, 2}, {3, 4}}
    Dim o As New Object()
    Dim d As EventHandler = AddressOf OnEvent
    Dim n% = 5, s$
End Class
