#include "generate.h"

#include <string>

namespace qv::bench {

namespace {

// Nesting depth of one group of If blocks: deep, yet well inside the
// parser's stack limit (each level holds a few entries).
constexpr int kNestDepth = 1000;

void realistic_module(std::string& s, unsigned k) {
  const std::string n = std::to_string(k);
  s += "' Orders and their lines, module " + n + ".\n"
       "Namespace Shop" + n + "\n"
       "    Public Class Order" + n + "\n"
       "        Implements IComparable\n"
       "\n"
       "        Private m_id As Integer = " + n + "\n"
       "        Private m_name As String = \"order " + n + "\"\n"
       "        Private m_lines As New List(Of Line)\n"
       "        Private m_totals As Dictionary(Of String, Decimal)\n"
       "        Public Event Changed(ByVal sender As Object, ByVal e As EventArgs)\n"
       "\n"
       "        Public Sub New(ByVal id As Integer, ByVal name As String)\n"
       "            m_id = id\n"
       "            m_name = name\n"
       "        End Sub\n"
       "\n"
       "        Public Property Name() As String\n"
       "            Get\n"
       "                Return m_name\n"
       "            End Get\n"
       "            Set(ByVal value As String)\n"
       "                If value Is Nothing Then Throw New ArgumentNullException(\"value\")\n"
       "                m_name = value\n"
       "                RaiseEvent Changed(Me, EventArgs.Empty)\n"
       "            End Set\n"
       "        End Property\n"
       "\n"
       "        Public ReadOnly Property Count() As Integer\n"
       "            Get\n"
       "                Return m_lines.Count\n"
       "            End Get\n"
       "        End Property\n"
       "\n"
       "        ' Sums the lines, skipping the cancelled ones.\n"
       "        Public Function Total(ByVal withTax As Boolean) As Decimal\n"
       "            Dim sum As Decimal = 0\n"
       "            For i As Integer = 0 To m_lines.Count - 1\n"
       "                Dim line As Line = m_lines(i)\n"
       "                If line.Cancelled Then Continue For\n"
       "                sum += line.Price * line.Quantity\n"
       "            Next\n"
       "            If withTax Then\n"
       "                sum = sum * 1.19D\n"
       "            ElseIf sum > 1000 Then\n"
       "                sum -= 10\n"
       "            Else\n"
       "                sum = Math.Round(sum, 2)\n"
       "            End If\n"
       "            Return sum\n"
       "        End Function\n"
       "\n"
       "        Public Function Describe(ByVal kind As Integer) As String\n"
       "            Select Case kind\n"
       "                Case 0\n"
       "                    Return \"empty\"\n"
       "                Case 1 To 9\n"
       "                    Return \"small: \" & kind.ToString()\n"
       "                Case Is > 100\n"
       "                    Return \"large\"\n"
       "                Case Else\n"
       "                    Return String.Format(\"{0} lines\", kind)\n"
       "            End Select\n"
       "        End Function\n"
       "\n"
       "        Public Sub Load(ByVal path As String)\n"
       "            Dim reader As StreamReader = Nothing\n"
       "            Try\n"
       "                reader = New StreamReader(path)\n"
       "                Dim text As String = reader.ReadLine()\n"
       "                While text IsNot Nothing\n"
       "                    m_lines.Add(New Line(text))\n"
       "                    text = reader.ReadLine()\n"
       "                End While\n"
       "            Catch ex As IOException\n"
       "                Console.WriteLine(\"cannot read \" & path & \": \" & ex.Message)\n"
       "            Finally\n"
       "                If reader IsNot Nothing Then reader.Close()\n"
       "            End Try\n"
       "        End Sub\n"
       "\n"
       "        Public Function Find(Of T As Line)(ByVal items As List(Of T), ByVal key As String) As T\n"
       "            For Each item As T In items\n"
       "                If item.Key = key AndAlso Not item.Cancelled Then Return item\n"
       "            Next\n"
       "            Return Nothing\n"
       "        End Function\n"
       "\n"
       "        Public Function CompareTo(ByVal obj As Object) As Integer Implements IComparable.CompareTo\n"
       "            Dim other As Order" + n + " = TryCast(obj, Order" + n + ")\n"
       "            If other Is Nothing Then Return 1\n"
       "            Return m_id.CompareTo(other.m_id)\n"
       "        End Function\n"
       "    End Class\n"
       "End Namespace\n"
       "\n";
}

std::string unit_of(std::string_view shape, unsigned k) {
  const std::string n = std::to_string(k);
  if (shape == "fields") return "    Private field" + n + " As Integer = " + n + "\n";
  if (shape == "statements") return "        total = total + values(" + n + ") * 2 - offset\n";
  if (shape == "comments") return "' a comment line of ordinary length, number " + n + "\n";
  if (shape == "expression") return " + a" + n + " * 2";
  return {};
}

}  // namespace

const std::vector<std::string_view>& shapes() {
  static const std::vector<std::string_view> all = {"fields",     "statements", "comments",
                                                    "nested",     "expression", "realistic"};
  return all;
}

std::string generate(std::string_view shape, std::size_t size, unsigned seed) {
  std::string s;
  s.reserve(size + 4096);
  unsigned k = seed * 7919u;
  if (shape == "realistic") {
    s += "Imports System\nImports System.IO\nImports System.Collections.Generic\n\n";
    do realistic_module(s, k++);
    while (s.size() < size);
    return s;
  }
  if (shape == "nested") {
    s += "Module Nest" + std::to_string(seed) + "\n    Sub Deep()\n";
    do {
      for (int d = 0; d < kNestDepth; ++d) s += "If x" + std::to_string(d) + " > 0 Then\n";
      s += "y = 1\n";
      for (int d = 0; d < kNestDepth; ++d) s += "End If\n";
    } while (s.size() + 30 < size);
    s += "    End Sub\nEnd Module\n";
    return s;
  }
  std::string head, tail;
  if (shape == "fields") {
    head = "Public Class Fields" + std::to_string(seed) + "\n";
    tail = "End Class\n";
  } else if (shape == "statements") {
    head = "Module Statements" + std::to_string(seed) + "\n    Sub Run()\n";
    tail = "    End Sub\nEnd Module\n";
  } else if (shape == "comments") {
  } else if (shape == "expression") {
    head = "Module Expression" + std::to_string(seed) + "\n    Sub Run()\n        total = a";
    tail = "\n    End Sub\nEnd Module\n";
  } else {
    return {};
  }
  s += head;
  do s += unit_of(shape, k++);
  while (s.size() + tail.size() < size);
  s += tail;
  return s;
}

}  // namespace qv::bench
