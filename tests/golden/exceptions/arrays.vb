Module M
Sub S()
Erase a, b
Erase c(1)
ReDim a(9)
ReDim Preserve a(9), b(2, 3)
ReDim m.grid(n, n)
End Sub
End Module
