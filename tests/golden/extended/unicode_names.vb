Module Straßen
    Dim café As Integer
    Sub Zähle(ByVal Größe As Integer)
        Dim имя$ = "привет"
        Dim été_1, _é As Long
        имя = café + Größe
        [Счёт] = Me.café
        名前 = имя
    End Sub
End Module
