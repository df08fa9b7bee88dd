' The file ends inside every block it opened.
Namespace N
    Public Class C
        Private x As Integer

        Public Property P() As Integer
            Get
                Return x
            End Get
        End Property

        Sub S(ByVal n As Integer)
            If n > 0 Then
                For i = 1 To n
                    Do While i < n
                        Select Case i
                            Case 1
                                Try
                                    x = i
                                Catch e As Exception
                                    With e
                                        .Data.Clear()
