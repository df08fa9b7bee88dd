Option 5
Option Strict On
Imports 5
Imports System
<Module: X>
<Assembly: A>
Namespace 1
    Class Lost
    End Class
End Namespace ' after
' kept comment
Namespace Kept
End Namespace
Class Members
    Sub A()
    End Sub
    ) stray tokens
    Sub B()
    End Sub
End Class
