Module M
Sub S()
If )
x = 1
End If
End Sub
End Module
