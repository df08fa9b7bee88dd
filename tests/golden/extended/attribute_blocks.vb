Imports System.Reflection
<Assembly: AssemblyTitle("Tool")> <Assembly: AssemblyVersion("1.0.0.0")>
<Assembly: AssemblyCompany("Quilvane")> _
<Assembly: AssemblyProduct("Tool")> ' two blocks joined
<Module: CLSCompliant(True)>
Class C
End Class
