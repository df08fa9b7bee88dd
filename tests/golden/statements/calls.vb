Module M
Sub New(ByVal i As Integer)
MyBase.New(1)
Me.New
MyClass.New()
End Sub
Sub S()
Call Bar
Bar
Bar()
Call Bar(1, 2)
obj.Method
Call obj.Method
a.b(1).c(2)
Here: Bar
End Sub
End Module
