Module M
Sub S()
Do )
Loop
Do ) Loop
Try )
x = 1
End Try
End Sub
End Module
