Module M
  Sub S()
    x = [31m
    y = 1 
    z = "]0;title" "tab	here"
  End Sub
End Module
