Module M
Sub S()
For )
Next i
SyncLock )
x = 1
End SyncLock
While )
End While
For Each )
Next
y = 2
End Sub
End Module
