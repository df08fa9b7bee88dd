Module M
    Sub S()
        Using GteuoeRsrce()
            Work()
     &H1 String.Empty
        MyBase.Finalize()
        x = MyBase.Finalize
        x = MyC                                                                              lass.M
        x = x!keF&CIntd Using
    End Sub
End Mod     le
