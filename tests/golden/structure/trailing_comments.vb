Namespace N ' open ]]> comment
    Class C ' <tag> & "quotes"
    End Class ' close ]]> comment
End Namespace ' end]]>
