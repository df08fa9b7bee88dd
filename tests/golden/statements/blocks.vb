Module M
Sub S()
With obj
.P = 1
End With
With a.b ' the object
!Key = 2
.C.D(1)
End With
SyncLock gate
count += 1
End SyncLock
Using r As New Resource()
r.Use()
End Using
<Obsolete()> Using a As Stream = Open(), b As New Reader(a)
End Using
RaiseEvent Changed(Me, e)
RaiseEvent Done
RaiseEvent Base.Ready()
AddHandler Me.Changed, AddressOf OnChanged
AddHandler btn.Click, handler
RemoveHandler Changed, AddressOf OnChanged
End Sub
End Module
