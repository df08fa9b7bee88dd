' A sample that touches every construct the translator knows.
REM It is translated by `make run`.

Option Explicit On
Option Strict Off
Option Compare Text
Imports System
Imports System.Collections.Generic
Imports Col = System.Collections

<Assembly: AssemblyTitle("Sample"), Assembly: CLSCompliant(True)>

#Const TRACE_ON = True
#Const PLAIN
Namespace Quilvane.Samples ' the outer namespace
#Region "Types"

    Public Enum Colour As Byte
        Red = 1
        <Obsolete("old", IsError:=False)> Green
        Blue = Red Or 4 ' a trailing comment
    End Enum

    Friend Enum Plain
        A
    End Enum

    Public Delegate Sub Notify(ByVal sender As Object, ByVal e As EventArgs)
    Public Delegate Function Transform(Of T)(ByVal value As T) As T
    Delegate Function Count() As Integer
    Delegate Sub Tick(Of T, U)(ByVal a As T, ByVal b As U)

    Public Interface IShape
        Inherits IComparable, ICloneable
        ReadOnly Property Area() As Double
        Function Scale(ByVal factor As Double) As IShape
        Function Name$()
        Sub Draw()
        Sub Move(Of T)(ByVal by As T)
        Function Pick(Of T)(ByVal items() As T) As T
        Event Moved(ByVal dx As Integer, ByVal dy As Integer)
        Class Nested
        End Class
    End Interface

    Public Interface IStore(Of T As IComparable)
        Property Item(ByVal index As Integer) As T
    End Interface

    Public Structure Point
        Implements IComparable
        Public X As Integer, Y As Integer
        Private Shared ReadOnly Origin As Point
        Shared Sub New()
        End Sub
        Public Function CompareTo(ByVal obj As Object) As Integer Implements IComparable.CompareTo
            Return X.CompareTo(DirectCast(obj, Point).X)
        End Function
    End Structure

    Public Structure Pair(Of K, V)
        Dim Key As K
        Dim Value As V
    End Structure

    <Serializable()> _
    Public MustInherit Class Shape
        Implements IShape
        Public MustOverride ReadOnly Property Area() As Double Implements IShape.Area
        Public MustOverride Function Scale(ByVal factor As Double) As IShape Implements IShape.Scale
        Protected MustOverride Sub Draw()
        Friend MustOverride Function Kind(Of T)() As String
        Protected Friend Overridable Sub Describe()
        End Sub
    End Class

    Public NotInheritable Class Circle
        Inherits Shape
        Implements IDisposable, ICloneable

        Private Const Pi As Double = 3.14159
        Public Const Sides = 0
        Private WithEvents m_timer As Timer
        Private Shared s_count%, s_total&, s_ratio!, s_mean#, s_label$, s_money@
        Dim radius As Double = 1.0R
        Private ReadOnly names() As String = {"a", "b"}
        Private grid(,) As Integer
        Private items As New List(Of String)
        Private lookup As Dictionary(Of String, List(Of Integer))
        Public Shadows Event Changed As EventHandler
        Public Event Resized(ByVal oldSize As Double, ByVal newSize As Double)
        Private m_handlers As EventHandler

        Public Custom Event Updated As EventHandler
            AddHandler(ByVal value As EventHandler)
                m_handlers = CType([Delegate].Combine(m_handlers, value), EventHandler)
            End AddHandler
            RemoveHandler(ByVal value As EventHandler)
                m_handlers = CType([Delegate].Remove(m_handlers, value), EventHandler)
            End RemoveHandler
            RaiseEvent(ByVal sender As Object, ByVal e As EventArgs)
                If m_handlers IsNot Nothing Then m_handlers.Invoke(sender, e)
            End RaiseEvent
        End Event

        Private Declare Ansi Function GetTickCount Lib "kernel32" Alias "GetTickCount" () As Integer
        Private Declare Unicode Sub Sleep Lib "kernel32" (ByVal ms As Integer)
        Declare Auto Function Beep Lib "kernel32" (ByVal freq As Integer, ByVal ms As Integer) As Boolean
        Declare Function MessageBox Lib "user32" (ByVal hwnd As Integer) As Integer

        Public Sub New()
            MyBase.New()
        End Sub

        Public Sub New(ByVal r As Double)
            Me.New()
            radius = r
        End Sub

        Public Sub New(ByVal r As Double, ByVal label As String)
            MyClass.New(r)
        End Sub

        Public Overrides ReadOnly Property Area() As Double Implements IShape.Area
            Get
                Return Pi * radius ^ 2
            End Get
        End Property

        Public Property Radius() As Double
            Get
                Return radius
            End Get
            Private Set(ByVal value As Double)
                radius = value
            End Set
        End Property

        Public WriteOnly Property Label() As String
            Set(ByVal value As String)
                s_label$ = value
            End Set
        End Property

        Default Public Property Item(ByVal index As Integer) As String
            Set(ByVal value As String)
                items(index) = value
            End Set
            Get
                Return items(index)
            End Get
        End Property

        Public Property Tags() As List(Of String)
            Get
                Return items
            End Get
            Set(ByVal value As List(Of String))
                items = value
            End Set
        End Property

        Public Overrides Function Scale(ByVal factor As Double) As IShape Implements IShape.Scale
            Return New Circle(radius * factor)
        End Function

        Protected Overrides Sub Draw()
        End Sub

        Protected Friend NotOverridable Overrides Sub Describe()
        End Sub

        Friend Overrides Function Kind(Of T)() As String
            Return GetType(T).Name
        End Function

        Public Overloads Function Max(Of T As IComparable)(ByVal a As T, ByVal b As T) As T
            If a.CompareTo(b) >= 0 Then Return a Else Return b
        End Function

        Public Shared Function Parse(ByRef text As String, Optional ByVal radix As Integer = 10, _
                                     Optional ByVal strict As Boolean = False) As Circle
            Return Nothing
        End Function

        Public Shared Function Sum(ByVal ParamArray values() As Integer) As <CLSCompliant(False)> Long
            Dim total As Long
            For Each v As Integer In values
                total += v
            Next
            Return total
        End Function

        Public Shared Operator +(ByVal a As Circle, ByVal b As Circle) As Circle
            Return New Circle(a.radius + b.radius)
        End Operator

        Public Shared Operator -(ByVal a As Circle) As Circle
            Return New Circle(-a.radius)
        End Operator

        Public Shared Operator =(ByVal a As Circle, ByVal b As Circle) As Boolean
            Return a.radius = b.radius
        End Operator

        Public Shared Operator <>(ByVal a As Circle, ByVal b As Circle) As Boolean
            Return Not (a = b)
        End Operator

        Public Shared Operator Not(ByVal a As Circle) As Boolean
            Return a.radius = 0
        End Operator

        Public Shared Operator *(ByVal a As Circle, ByVal k As Double) As Circle
            Return New Circle(a.radius * k)
        End Operator

        Public Shared Operator /(ByVal a As Circle, ByVal k As Double) As Circle
            Return New Circle(a.radius / k)
        End Operator

        Public Shared Operator \(ByVal a As Circle, ByVal k As Integer) As Integer
            Return CInt(a.radius) \ k
        End Operator

        Public Shared Operator &(ByVal a As Circle, ByVal s As String) As String
            Return a.radius & s
        End Operator

        Public Shared Operator ^(ByVal a As Circle, ByVal k As Double) As Double
            Return a.radius ^ k
        End Operator

        Public Shared Operator <<(ByVal a As Circle, ByVal n As Integer) As Integer
            Return CInt(a.radius) << n
        End Operator

        Public Shared Operator >>(ByVal a As Circle, ByVal n As Integer) As Integer
            Return CInt(a.radius) >> n
        End Operator

        Public Shared Operator >(ByVal a As Circle, ByVal b As Circle) As Boolean
            Return a.radius > b.radius
        End Operator

        Public Shared Operator <(ByVal a As Circle, ByVal b As Circle) As Boolean
            Return a.radius < b.radius
        End Operator

        Public Shared Operator >=(ByVal a As Circle, ByVal b As Circle) As Boolean
            Return a.radius >= b.radius
        End Operator

        Public Shared Operator <=(ByVal a As Circle, ByVal b As Circle) As Boolean
            Return a.radius <= b.radius
        End Operator

        Public Shared Operator And(ByVal a As Circle, ByVal b As Circle) As Circle
            Return a
        End Operator

        Public Shared Operator Or(ByVal a As Circle, ByVal b As Circle) As Circle
            Return b
        End Operator

        Public Shared Operator Xor(ByVal a As Circle, ByVal b As Circle) As Circle
            Return a
        End Operator

        Public Shared Operator Mod(ByVal a As Circle, ByVal k As Integer) As Integer
            Return CInt(a.radius) Mod k
        End Operator

        Public Shared Operator Like(ByVal a As Circle, ByVal p As String) As Boolean
            Return a.ToString() Like p
        End Operator

        Public Shared Widening Operator CType(ByVal a As Circle) As Double
            Return a.radius
        End Operator

        Public Shared Narrowing Operator CType(ByVal d As Double) As Circle
            Return New Circle(d)
        End Operator

        Private Sub OnTick(ByVal sender As Object, ByVal e As EventArgs) Handles m_timer.Tick, MyBase.Disposed
        End Sub

        Private Sub OnChanged(ByVal sender As Object, ByVal e As EventArgs) Handles Me.Changed
        End Sub

        Public Sub Dispose() Implements IDisposable.Dispose
        End Sub

        Public Function Clone() As Object Implements ICloneable.Clone
            Return MemberwiseClone()
        End Function

        Public Class Inner(Of T As IComparable, U)
            Partial Class Deeper
            End Class
        End Class
    End Class

#End Region

    Namespace Inner
        Public Module Program

            Private Shared m_lock As New Object()

            ' Declarations and assignments
            Public Sub Declarations()
                Dim a, b%, c As String
                Dim p, q As Long, r&
                Dim x As Integer = 5, y As Integer
                Dim o As New Circle(1.5)
                Dim l As New List(Of Integer)
                Dim d As Dictionary(Of String, Integer)
                Dim arr(10) As Integer
                Dim m(2, 3) As Double
                Dim jag()() As Byte
                Dim init() As Integer = {1, 2, 3}
                Dim nest(,) As Integer = {{1, 2}, {3, 4}}
                Dim empty() As String = {}
                Dim g(Of Integer)
                Dim f = AddressOf Declarations
                Const k = 1, kk As String = "k"
                Static counter As Integer
                x = y
                x += 1
                x -= 1
                x *= 2
                x /= 2
                x \= 2
                x ^= 2
                c &= "!"
                c = "a" & "b"
                f = AddressOf Program.Declarations
                arr(0) = 1
                m(1, 2) = 3.5
                o.Radius = 2
            End Sub

            ' Literals of every form
            Public Sub Literals()
                Dim b1 As Boolean = True, b2 As Boolean = False
                Dim ch As Char = "x"c, quote As Char = """"c
                Dim s As String = "say ""hi"" <there> & ]]> done"
                Dim dt As Date = #1/2/2005#
                Dim tm As Date = #12:30 PM#
                Dim dtm As Date = #2005-06-07 13:14:15#
                Dim i1 = 42, i2 = 42L, i3 = 42S, i4 = 42I, i5 = 42%, i6 = 42&
                Dim f1 = 1.5, f2 = 1.5E3, f3 = .5E-2F, f4 = 2R, f5 = 1.25D, f6 = 3@, f7 = 4!, f8 = 5#
                Dim h1 = &HFF, h2 = &H1FL, o1 = &O17, o2 = &O7S
                Dim n As Object = Nothing
                Dim neg = -1, pos = +2
                Dim [Class] As Integer = 0
            End Sub

            ' Operators and special expressions
            Public Function Expressions(ByVal a As Integer, ByVal b As Integer) As Object
                Dim r As Object
                r = a + b * c - d / e \ f Mod g ^ h
                r = -a ^ b
                r = +a
                r = Not a = b And c
                r = a Or b Xor c
                r = a AndAlso b OrElse c
                r = a <> b
                r = a < b
                r = a > b
                r = a <= b
                r = a >= b
                r = a = b
                r = a << 2
                r = a >> 2
                r = "abc" Like "a*"
                r = "a" & "b"
                r = (a + b) * c
                r = o Is Nothing
                r = o IsNot Nothing
                r = TypeOf o Is Circle
                r = TypeOf o IsNot Circle
                r = CBool(a) : r = CByte(a) : r = CChar(a) : r = CDate(a)
                r = CDec(a) : r = CDbl(a) : r = CInt(a) : r = CLng(a)
                r = CObj(a) : r = CSByte(a) : r = CShort(a) : r = CSng(a)
                r = CStr(a) : r = CUInt(a) : r = CULng(a) : r = CUShort(a)
                r = CType(a, Long)
                r = DirectCast(o, Circle)
                r = TryCast(o, Circle)
                r = GetType(Integer)
                r = GetType(List(Of String))
                r = Integer.MaxValue
                r = col!Key
                r = Me!Key
                r = Math.Max(a, b)
                r = Max(Of Integer)(a, b)
                r = Parse(text:="5", radix:=16)
                r = Foo(1, , 3)
                r = Foo(a, strict:=True)
                r = New Circle()
                r = New Integer() {1, 2}
                r = New List(Of Integer)()
                r = New Integer(2, 2) {}
                r = MyBase.ToString()
                r = MyClass.Area
                r = Me.Area
                r = a.b.c(1).d
                r = query.Select.Step
                Return r
            End Function

            ' Calls, labels, events and blocks
            Public Sub CallsAndBlocks()
                Foo()
                Foo(1, 2)
                Call Foo()
                Call Bar
                obj.Method
                Console.WriteLine("x")
Refresh:
                10: y = 2
                a = 1 : b = 2
                With obj
                    .P = 1
                    .Q(2)
                    !Item = 3
                End With
                SyncLock m_lock
                    count += 1
                End SyncLock
                Using res As New Resource(), other As Resource = Make()
                    res.Use()
                End Using
                RaiseEvent Changed(Me, EventArgs.Empty)
                RaiseEvent Tick
                AddHandler Me.Changed, AddressOf OnChanged
                AddHandler btn.Click, AddressOf Me.OnClick
                RemoveHandler Changed, AddressOf OnChanged
                RemoveHandler .Click, handler
            End Sub

            ' Conditional statements
            Public Sub Conditionals(ByVal n As Integer)
                If a Then
                    x = 1
                ElseIf b Then
                    x = 2
                ElseIf c
                    x = 3
                Else ' other
                    x = 4
                End If
                If a Then : x = 1
                End If
                If a Then x = 1 Else x = 2
                If a Then If b Then x = 1 Else y = 2
                If a Then Else Return
                If a Then x = 1 : y = 2
                Select Case n
                    Case 1, 2
                        x = 1
                    Case 3 To 5
                        x = 2
                    Case Is > 9
                    Case < 0
                    Case IsNot = 7
                    Case Is <> 8, >= 100, <= -100
                    Case Else
                        x = 0
                End Select
                Select n
                    Case Else
                End Select
            End Sub

            ' Loops
            Public Sub Loops()
                Do While a
                    Continue Do
                Loop
                Do Until a
                    Exit Do
                Loop
                Do
                    a += 1
                Loop While a < 10
                Do
                Loop Until b
                Do
                    Exit Do
                Loop
                While a
                    Continue While
                    Exit While
                End While
                For i = 1 To 10 Step 2
                    Continue For
                Next i
                For j As Integer = 0 To n
                    For k = j To 0 Step -1
                        Exit For
                    Next k, j
                Next
                For Each s As String In list
                Next s
                For Each item In items
                Next
                For Each p As List(Of Integer) In lists
                Next
            End Sub

            ' Exceptions and jumps
            Public Function Jumps() As Integer
                On Error GoTo Handler
                On Error GoTo 0
                On Error GoTo -1
                On Error Resume Next
                Try
                    x = 1
                Catch ex As ArgumentException When x > 0
                    Throw
                Catch ex As Exception
                    Throw New InvalidOperationException("bad", ex)
                Catch When x = 2
                    Exit Try
                Catch
                Finally
                    y = 2
                End Try
                Try
                Finally
                End Try
                Try
                End Try
                Error 5
                Resume
                Resume Next
                Resume Handler
                Resume 100
                GoTo Handler
                GoTo 100
Handler:
100:
                Erase a, b
                ReDim a(9)
                ReDim Preserve a(9), b(2, 3)
                Exit Sub
                Exit Function
                Exit Property
                Exit Select
                Stop
                End
                Return
                Return 1
                Return AddressOf Jumps
            End Function

            Public Sub Main()
#If TRACE_ON Then
                Trace()
#ElseIf PLAIN Then
                Plain()
#Else
                Other()
#End If
            End Sub
        End Module
    End Namespace
End Namespace
