Module Native
  ' Markup in the library and alias strings is character data, never elements.
  Declare Function Inject Lib "k</Library><Injected/><Library>" () As Integer
  Declare Ansi Sub Amp Lib "a&b.dll" Alias "A&B<1>" (ByVal x As Integer)
  Declare Function Plain Lib "kernel32" Alias "GetTickCount" () As Integer
End Module
