' 日本語のコメント（シフトJIS）
Module Greeting
    Sub Main()
        Dim message As String = "こんにちは、世界"
        MsgBox(message) ' 表示する
    End Sub
End Module
