' a byte-order mark wins as well: é stays a stray byte
Module M
End Module
