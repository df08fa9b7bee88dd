Module M
Sub S()
Try ) End Try
End Sub
End Module
