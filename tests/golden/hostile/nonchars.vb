' ]]ï¿¾><Injected evil='1'/> and ï¿¿gone
Module M
    Declare Function F Lib "kï¿¾32" Alias "aï¿¿b" () As Integer
    Sub S()
        x = "oneï¿¾char, ]]ïï¿¾¿¿><x/>" ' joined: ï¿ï¿¿¾>
        y = "cafÃ© ï¿½ kept"
    End Sub
#Region "r]]ï¿¾>"
#End Region
End Module
