#Const Mask = 1 << 4 Or 2 ^ 2
#Const Released = #1/2/2003#
#Const Name = CStr(LEVEL) & "x"
#If Mask = 20 AndAlso Mask >> 2 = 5 Then
Module ShiftsAndPowers
End Module
#End If
#If Released < #12/31/2003# AndAlso CDate("1/2/2003") = Released Then
Module Dates
End Module
#Else
Module NoDates
End Module
#End If
#If CInt("3") = 3 And CLng(2.5) = 2 And CBool(LEVEL) And Name = "2x" Then
Module Conversions
End Module
#End If
#If CByte(300) = 0 Then
Module Overflow
End Module
#End If
