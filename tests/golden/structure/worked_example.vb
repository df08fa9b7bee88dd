'header
Option Strict On
Imports System

Namespace N
End Namespace
