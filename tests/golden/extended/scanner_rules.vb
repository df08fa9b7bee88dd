Module Literals
    Public Shared Operator IsTrue(ByVal x As Flag) As Boolean
        Return x.IsTrue
    End Operator
    Public Shared Operator IsFalse(ByVal x As Flag) As Boolean
        Return IsFalse(x)
    End Operator
    Public Custom Event Changed As EventHandler
        AddHandler(ByVal value As EventHandler)
        End AddHandler
        RemoveHandler(ByVal value As EventHandler)
        End RemoveHandler
        RaiseEvent(ByVal sender As Object, ByVal e As EventArgs)
        End RaiseEvent
    End Event
    Declare Unicode Function GetTick Lib "kernel32" () As Integer
    Sub Values()
        Dim a As UShort = 3US
        Dim b = &HFFUS + &O17UI - 40000UL
        Dim c = "é"c
        Dim Custom As Integer
        Dim auto As Integer = Custom + Unicode
        ReDim Preserve Ansi(3)
        If a Then
            b = 1
        Else If b Then
            b = 2
        Else
            If c Then b = 3 Else If b Then b = 4
        End If
    End Sub
    Enum Charset
        Auto
        Ansi
        Unicode
        Preserve
    End Enum
End Module
