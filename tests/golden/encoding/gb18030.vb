' 简体中文：名称、字符串与注释
Class 订单
    Private 数量 As Integer
    Function 合计(ByVal 单价 As Double) As Double
        Return 单价 * 数量 ' 乘以数量
    End Function
    Const 标题 As String = "订单明细"
End Class
