Option Explicit
option strict off ' keep case
Option Compare Text

' options done
Option Infer On : 
Imports System
Imports IO = System.IO, System 'tail
imports System.Collections.Generic

Imports C = System.Collections
