Module Operators
    Sub Binary()
        x = a + b * c
        x = a & b
        x = a Like b
        x = a / b
        x = a \ b
        x = a Mod b
        x = a ^ b
        x = a * b
        x = a - b
        x = a-1
        x = a + b
        x = a And b
        x = a Or b
        x = a Xor b
        x = a AndAlso b
        x = a OrElse b
        x = a <> b
        x = a = b
        x = a < b
        x = a > b
        x = a <= b
        x = a >= b
        x = a << b
        x = a >> b
    End Sub
    Sub Unary()
        x = +a
        x = -a
        x = Not a
        x = - - a
        x = -a.b(1)
    End Sub
    Sub Grouping()
        x = a - b - c
        x = a ^ b ^ c
        x = -a ^ b
        x = a \ b * c
        x = Not a = b And c
        x = (a + b) * c
    End Sub
End Module
