Namespace Outer.Inner ' opening
    ' inside outer
    Namespace Deep
        Class C
        End Class
    End Namespace ' closing

    Module M
    End Module
End Namespace
Namespace Empty : End Namespace
Namespace Second
End Namespace
Namespace NoFinalLineFeed
End Namespace