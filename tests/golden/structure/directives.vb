#Const DEBUG = True
#const Trace
#Region "Header"
#If DEBUG Then
Imports System
#ElseIf Trace Then ' trailing
Imports System.Diagnostics
#Else
Imports System.IO
#End If
#End Region
#Region "a]]>b"
Class C
#If DEBUG Then
    Sub A()
    End Sub
#End If
End Class
#End Region
