' valid UTF-8 wins over the code page: café, имя
Module M
    Const S = "é"
End Module
