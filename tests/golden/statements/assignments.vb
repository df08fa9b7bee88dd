Module M
Sub S()
x = y
x += 1
s &= t
x -= 1
x *= 2
x /= 2
x \= 2
x ^= 2
a(1) = b.c
o.P = Me
f = AddressOf S
End Sub
End Module
