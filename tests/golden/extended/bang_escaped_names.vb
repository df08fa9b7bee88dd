Module Records
    Sub Read(ByVal rs As Recordset)
        name = rs![Name]
        rs![Date] = Now
        total = rs!Amount + Me![Total]
        With rs
            id = !ID
        End With
    End Sub
End Module
