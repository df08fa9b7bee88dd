Module M
Function F() As Integer
On Error Resume Next
On Error GoTo Handler
On Error GoTo 0
On Error GoTo -1
On Error GoTo - 1
Error 5
Resume
Resume Next
Resume L1
Resume 10
GoTo 100
GoTo Handler
Return
Return x + 1
Return AddressOf F
Exit Sub
Exit Function
Exit Property
Exit Do
Exit For
Exit Select
Exit While
Exit Try
Continue Do
Continue For
Continue While
End
Stop
End Function
End Module
