Module Greeting
    Sub Main()
        x = = 1
        Console.WriteLine("Hello")
    End Sub
End Module
