#Const Verbose = Level >= 2 AndAlso TARGET & "" = "x86"
#If DEBUG Then
Imports System.Diagnostics
#End If
Module M
#If Verbose And Not DEBUG Then
    Sub Log(ByVal s As String)
#Else
    Sub Log(ByVal s As String, ByVal level As Integer)
#End If
        Write(s)
    End Sub
#If DEBUG Then
    Sub Trace() ' ]]> kept
#If Nested Then
        broken (((
#Else
#Const Verbose = False
#End If
    End Sub
#ElseIf TRACE And (Level * 3 - 1) \ 2 = 2 Mod 5 Then
    Sub Traced()
    End Sub
#Else
    Sub Quiet()
    End Sub
#End If
#Const Level = 0
#If Verbose AndAlso Level = 0 Then
    Dim counted As Boolean
#End If
End Module
