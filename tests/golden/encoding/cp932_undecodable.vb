Module Broken
    ' a lone lead byte: Å
    Const Bad = "Ç†Ç"
End Module
