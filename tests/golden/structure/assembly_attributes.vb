Imports System
<Assembly: AssemblyTitle("Quilvane")>
<Assembly: CLSCompliant(True), Assembly: ComVisible(False)> ' two in one

<assembly: Guid("0000")>
<Serializable()> Public Class Marked
End Class
