' ]]><Injected evil='1'/><![CDATA[
Module M
  Sub S()
    x = "a]]>b" ' tab	here, bell gone
    c = ""C
  End Sub
#Region "r]]>"
#End Region
End Module
