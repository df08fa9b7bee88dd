Module M
Sub S()
Try
x = 1
Catch ex As Exception When f
Throw
Catch
Finally
y = 2
End Try
Try ' guarded
Catch e
Catch When x = 2
Exit Try
End Try
Try
Finally
End Try
Try
End Try
Throw New E()
End Sub
End Module
