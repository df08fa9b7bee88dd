Module Greeting
	Sub Hello() ' says hi
		Dim a, b As String
		a = "hé"
	End Sub
End Module
