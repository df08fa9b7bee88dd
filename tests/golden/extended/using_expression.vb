Module M
    Sub S()
        Using GetResource()
            Work()
        End Using
    End Sub
End Module
