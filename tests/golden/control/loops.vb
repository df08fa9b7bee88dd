Module M
Sub S()
Do While a
x = 1
Loop
Do Until a
Loop
Do
x = 1
Loop Until b
Do ' forever
Loop While c
Do
Loop
While a
x = 1
End While
For i = 1 To 10 Step 2
x = 1
Next i
For j As Integer = 0 To n
For k = j To 0 Step -1
Next k, j
Next
For Each s As String In list
Next s
For Each item In items
Next
For Each p As List(Of Integer) In lists
Next
For q As Dictionary(Of String, Integer) = a To b
Next
End Sub
End Module
