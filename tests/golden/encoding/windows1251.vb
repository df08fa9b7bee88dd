' Программа учёта: имена, строки и комментарии в кодировке Windows-1251
Module Учёт
    Public Сумма As Decimal
    Sub Добавить(ByVal значение As Decimal) ' прибавляет значение
        Сумма += значение
        Console.WriteLine("Итого: " & Сумма)
    End Sub
End Module
