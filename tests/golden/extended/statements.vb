<Module: CLSCompliant(True)>
<Assembly: AssemblyTitle("x")>
Module M
    Sub S()
        Static Dim count As Integer
        count <<= 2
        count >>= 1
        : count = 1
        :
    End Sub
End Module
