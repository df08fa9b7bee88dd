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
