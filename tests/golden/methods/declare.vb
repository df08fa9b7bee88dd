Module Native
    Private Declare Ansi Function GetTick Lib "kernel32" () As Integer
    Declare Unicode Sub Sleep Lib "kernel32" Alias "SleepEx" (ByVal ms As Integer)
    Public Declare Auto Function Msg Lib "user32.dll" Alias "MessageBoxW" (ByVal h As IntPtr, ByVal t As String) As Integer ' shows a box

    Declare Function NoType Lib "x"
    Declare Function Typed$ Lib "x" ()
    Declare Sub Gen(Of T) Lib "y" ()
    Declare Function GenF(Of T) Lib "y" () As T
    <Hint()> Friend Shared Declare Sub Beep Lib "k32" ()
End Module
