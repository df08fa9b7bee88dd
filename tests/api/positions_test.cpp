// Source positions: the document with them is the document without them
// plus the attributes, and the spans of chosen constructs are exact.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <quilvane/quilvane.h>

#include "golden_cases.h"

namespace {

using namespace qv_test;

bool IsDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The document without its position attributes and namespace declaration;
// fails the test when an attribute is not in the one form they take.
std::string WithoutPositions(const std::string& doc) {
  static constexpr std::string_view kDeclaration = " xmlns:p=\"urn:quilvane:positions\"";
  std::string out;
  std::size_t at = 0;
  int declarations = 0;
  for (;;) {
    const std::size_t attr = doc.find(" p:start=\"", at);
    const std::size_t decl = doc.find(kDeclaration, at);
    const std::size_t next = std::min(attr, decl);
    out.append(doc, at, next == std::string::npos ? std::string::npos : next - at);
    if (next == std::string::npos) break;
    if (next == decl) {
      ++declarations;
      at = decl + kDeclaration.size();
      continue;
    }
    // p:start="L:C" p:end="L:C" p:offset="N" p:length="N"
    std::size_t p = attr;
    for (const std::string_view name : {" p:start=\"", " p:end=\"", " p:offset=\"", " p:length=\""}) {
      EXPECT_EQ(doc.compare(p, name.size(), name), 0) << doc.substr(attr, 80);
      p += name.size();
      const std::size_t close = doc.find('"', p);
      const std::string value = doc.substr(p, close - p);
      if (name == " p:start=\"" || name == " p:end=\"") {
        const std::size_t colon = value.find(':');
        EXPECT_TRUE(colon != std::string::npos && IsDigits(value.substr(0, colon)) && IsDigits(value.substr(colon + 1)))
            << value;
      } else {
        EXPECT_TRUE(IsDigits(value)) << value;
      }
      p = close + 1;
    }
    EXPECT_TRUE(doc[p] == '>' || doc[p] == '/' || doc.compare(p, kDeclaration.size(), kDeclaration) == 0)
        << doc.substr(attr, 80);
    at = p;
  }
  EXPECT_EQ(declarations, 1);
  return out;
}

TEST(Positions, RemovedTheyLeaveTheDocumentWithout) {
  auto cases = GoldenCases();
  ASSERT_GT(cases.size(), 50u);
  GoldenCase sample;
  sample.vb = QV_SAMPLE;
  sample.source = ReadAll(sample.vb);
  cases.push_back(sample);
  quilvane::Translator translator;
  for (const auto& c : cases) {
    quilvane::Options with = c.options;
    with.positions = true;
    quilvane::Options without = c.options;
    without.positions = false;  // the positions area's cases have them on
    const auto plain = translator.translate(c.source, c.vb.filename().string(), without);
    const auto marked = translator.translate(c.source, c.vb.filename().string(), with);
    ASSERT_EQ(marked.outcome, plain.outcome) << c.vb;
    EXPECT_EQ(marked.reports, plain.reports) << c.vb;
    if (!plain.ok()) continue;
    EXPECT_EQ(quilvane::check_document(marked.document), "") << c.vb;
    EXPECT_NE(marked.document, plain.document) << c.vb;
    EXPECT_EQ(WithoutPositions(marked.document), plain.document) << c.vb;
  }
}

}  // namespace

namespace {

struct Found {
  bool positioned = false;
  std::string start, end;
  std::int64_t offset = -1, length = -1;
};

std::string Attribute(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

// Every element named element, in document order, with its position.
std::vector<Found> Elements(const std::string& doc, const std::string& element) {
  std::vector<Found> out;
  const std::string open = "<" + element;
  for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1)) {
    const char next = doc[at + open.size()];
    if (next != ' ' && next != '>' && next != '/') continue;
    const std::string tag = doc.substr(at, doc.find('>', at) - at);
    Found f;
    f.positioned = tag.find(" p:start=\"") != std::string::npos;
    if (f.positioned) {
      f.start = Attribute(tag, "p:start");
      f.end = Attribute(tag, "p:end");
      f.offset = std::stoll(Attribute(tag, "p:offset"));
      f.length = std::stoll(Attribute(tag, "p:length"));
    }
    out.push_back(f);
  }
  return out;
}

// LINE:COLUMN of a byte offset of a UTF-8 source with LF line ends.
std::string Where(const std::string& source, std::size_t offset) {
  int line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    const auto b = static_cast<unsigned char>(source[i]);
    if (b == '\n') {
      ++line;
      column = 1;
    } else if ((b & 0xC0) != 0x80) {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

std::string Show(const Found& f) {
  if (!f.positioned) return "(none)";
  return f.start + "-" + f.end + " @" + std::to_string(f.offset) + "+" + std::to_string(f.length);
}

// A span given as the text it covers: "before|text|after" finds the first
// "before text after" and takes text; "A...B" is from A to the end of the
// next B.
struct Expected {
  std::string start, end;
  std::size_t offset = 0, length = 0;
};

Expected Locate(const std::string& source, const std::string& pattern) {
  std::string before, text = pattern, after;
  const std::size_t bar = pattern.find('|');
  if (bar != std::string::npos) {
    const std::size_t bar2 = pattern.find('|', bar + 1);
    before = pattern.substr(0, bar);
    text = pattern.substr(bar + 1, bar2 - bar - 1);
    after = pattern.substr(bar2 + 1);
  }
  std::size_t from = 0, to = 0;
  const std::size_t dots = text.find("...");
  if (dots != std::string::npos) {
    from = source.find(before + text.substr(0, dots));
    EXPECT_NE(from, std::string::npos) << pattern;
    from += before.size();
    const std::string last = text.substr(dots + 3);
    to = source.find(last, from) + last.size();
  } else {
    from = source.find(before + text + after);
    EXPECT_NE(from, std::string::npos) << pattern;
    from += before.size();
    to = from + text.size();
  }
  return Expected{Where(source, from), Where(source, to), from, to - from};
}

struct SpanRow {
  std::string element;
  std::string covers;  // the text the span covers (see Locate)
};

void ExpectSpans(const std::string& source, const quilvane::Options& options, const std::vector<SpanRow>& rows) {
  quilvane::Options with = options;
  with.positions = true;
  const auto t = quilvane::translate(source, "t.vb", with);
  ASSERT_TRUE(t.ok()) << t.reason;
  for (const auto& row : rows) {
    const Expected want = Locate(source, row.covers);
    bool seen = false;
    std::string got;
    for (const auto& f : Elements(t.document, row.element)) {
      got += " " + Show(f);
      seen = seen || (f.positioned && f.start == want.start && f.end == want.end &&
                      f.offset == static_cast<std::int64_t>(want.offset) &&
                      f.length == static_cast<std::int64_t>(want.length));
    }
    EXPECT_TRUE(seen) << row.element << " over \"" << row.covers << "\": want " << want.start << "-" << want.end
                      << " @" << want.offset << "+" << want.length << ", have" << got;
  }
}

const char kDeclarations[] =
    "Option Strict On\n"
    "Imports System.IO\n"
    "Namespace N\n"
    "    Public Class C\n"
    "        Private x As Integer = 5 ' five\n"
    "        Public Function F(ByVal a As Integer) As Integer\n"
    "            If a > 1 Then\n"
    "                Return a + 1\n"
    "            End If\n"
    "            If a = 0 Then Return 2 Else Return 3\n"
    "            Dim [Name] As String = \"s\"\n"
    "            Dim a% = &H1F\n"
    "            x = F(1, _\n"
    "                  2)\n"
    "            Dim b, c As Integer\n"
    "            Return 0\n"
    "        End Function\n"
    "        Public Event E(ByVal s As Object)\n"
    "        Public Property P() As Integer\n"
    "            Get\n"
    "                Return x\n"
    "            End Get\n"
    "            Set(ByVal value As Integer)\n"
    "                x = value\n"
    "            End Set\n"
    "        End Property\n"
    "    End Class\n"
    "    Structure S\n"
    "        Dim y As Long\n"
    "    End Structure\n"
    "    Interface I\n"
    "        Sub M()\n"
    "    End Interface\n"
    "    Enum E\n"
    "        A = 1\n"
    "    End Enum\n"
    "    Delegate Sub D(ByVal x As Integer)\n"
    "    Module Mo\n"
    "        Const K As Integer = 3\n"
    "        Sub Main()\n"
    "            For i = 1 To 10\n"
    "                Console.WriteLine(i * 2.5)\n"
    "            Next\n"
    "            While x < 3\n"
    "                x += 1\n"
    "            End While\n"
    "            Do\n"
    "            Loop Until x > 5\n"
    "            Select Case x\n"
    "                Case 1\n"
    "            End Select\n"
    "            Try\n"
    "                x = #1/2/2003#\n"
    "            Catch e As Exception\n"
    "            End Try\n"
    "            With x\n"
    "            End With\n"
    "            c = \"a\"c\n"
    "            b = True : c = Nothing\n"
    "        End Sub\n"
    "    End Module\n"
    "End Namespace\n";

TEST(Positions, SpansOfConstructs) {
  ExpectSpans(kDeclarations, {},
              {
                  // Declarations run from their first modifier or keyword to the end of their End line.
                  {"OptionDirective", "Option Strict On"},
                  {"ImportCollection", "Imports System.IO"},
                  {"NamespaceDeclaration", "Namespace N...End Namespace"},
                  {"ClassTypeDeclaration", "Public Class C...End Class"},
                  {"VariableDeclaration", "Private x As Integer = 5 ' five"},  // it holds its comment
                  {"ClosingComment", "' five"},
                  {"MethodDeclaration", "Public Function F...End Function"},
                  {"EventDeclaration", "Public Event E(ByVal s As Object)"},
                  {"PropertyDeclaration", "Public Property P...End Property"},
                  {"GetDeclaration", "Get\n...End Get"},
                  {"SetDeclaration", "Set(...End Set"},
                  {"StructTypeDeclaration", "Structure S...End Structure"},
                  {"InterfaceTypeDeclaration", "Interface I...End Interface"},
                  {"MethodDeclaration", "Sub M()"},
                  {"EnumTypeDeclaration", "Enum E...End Enum"},
                  {"EnumMember", "A = 1"},
                  {"DelegateTypeDeclaration", "Delegate Sub D(ByVal x As Integer)"},
                  {"ModuleTypeDeclaration", "Module Mo...End Module"},
                  {"ConstantDeclaration", "Const K As Integer = 3"},
                  {"Parameter", "ByVal a As Integer"},
                  {"ParameterCollection", "F|(ByVal a As Integer)|"},
                  // Block statements, from their keyword to the end of their last line.
                  {"IfBlockStatement", "If a > 1 Then...End If"},
                  {"IfLineStatement", "If a = 0 Then Return 2 Else Return 3"},
                  {"ForStatement", "For i = 1 To 10...Next"},
                  {"WhileLoopStatement", "While x < 3...End While"},
                  {"DoLoopEvaluateLastStatement", "Do\n...Loop Until x > 5"},
                  {"SelectStatement", "Select Case x...End Select"},
                  {"TryCatchFinallyStatement", "Try\n...End Try"},
                  {"WithStatement", "With x...End With"},
                  // A statement line holds its statement, not its line end; the
                  // colon stands between two lines.
                  {"ReturnStatement", "Return a + 1"},
                  {"StatementLine", "            |b = True :| c"},
                  {"ColonSeperated", ":"},
                  // Expressions and literals.
                  {"BinaryOperatorExpression", "a > 1"},
                  {"BinaryOperatorExpression", "i * 2.5"},
                  {"FloatingPointLiteral", "2.5"},
                  {"StringLiteral", "\"s\""},
                  {"CharacterLiteral", "\"a\"c"},
                  {"DateLiteral", "#1/2/2003#"},
                  {"BooleanLiteral", "True"},
                  {"LiteralNothing", "Nothing"},
                  {"IntegralLiteral", "A = |1|"},
                  // An escaped identifier with its brackets, a type character with its name.
                  {"Name", "[Name]"},
                  {"Name", "Dim |a%| ="},
                  {"HexadecimalLiteral", "&H1F"},
                  // A line continuation inside a statement of two lines.
                  {"AssignmentStatement", "x = F(1, _\n                  2)"},
                  {"ArgumentCollection", "F|(1, _\n                  2)|"},
                  // A declarator group: the type once, where the source has it.
                  {"GroupTypeNameOverride", "b, c As Integer"},
                  {"TypeName", "b, c As |Integer|"},
              });
}

TEST(Positions, TheTypeOfADeclaratorGroupHasOnePosition) {
  quilvane::Options with;
  with.positions = true;
  const auto t = quilvane::translate("Module M\nSub S()\nDim a, b As Integer\nEnd Sub\nEnd Module\n", "t.vb", with);
  ASSERT_TRUE(t.ok());
  const std::size_t group = t.document.find("<GroupTypeNameOverride");
  const std::string inside = t.document.substr(group, t.document.find("</GroupTypeNameOverride>") - group);
  const auto types = Elements(inside, "TypeName");
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(Show(types[0]), "3:13-3:20 @29+7");
  EXPECT_FALSE(types[1].positioned);  // a's copy
  EXPECT_FALSE(types[2].positioned);  // b's copy
  const auto names = Elements(inside, "Name");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(Show(names[0]), "3:5-3:6 @21+1");
  EXPECT_EQ(Show(names[1]), "3:8-3:9 @24+1");
}

}  // namespace

namespace {

std::string Utf16Le(std::string_view ascii_or_utf8) {
  // Enough for the tests: ASCII and two-byte UTF-8 sequences.
  std::string out = "\xFF\xFE";
  for (std::size_t i = 0; i < ascii_or_utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(ascii_or_utf8[i]);
    std::uint32_t cp = c;
    if ((c & 0xE0) == 0xC0) cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(ascii_or_utf8[++i]) & 0x3Fu);
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
  }
  return out;
}

TEST(Positions, SpansInEveryEncodingAndLineEnd) {
  struct Row {
    const char* what;
    std::string source;
    bool conditional;
    const char* element;
    const char* want;  // LINE:COL-LINE:COL @offset+length
  };
  const std::string utf8 = "Module M\nSub S()\nx = \"\xC3\xA9\" ' \xC3\xBC\nEnd Sub\nEnd Module\n";
  const std::string cp1252 = "Module M\nSub S()\nx = \"\xE9\" ' \xFC\nEnd Sub\nEnd Module\n";
  const std::vector<Row> rows = {
      {"a tab is one column", "Module M\n\tSub S()\n\tEnd Sub\nEnd Module\n", false, "MethodDeclaration",
       "2:2-3:9 @10+16"},
      {"UTF-8", utf8, false, "StringLiteral", "3:5-3:8 @21+4"},
      {"UTF-8", utf8, false, "ClosingComment", "3:9-3:12 @26+4"},
      {"Windows-1252", cp1252, false, "StringLiteral", "3:5-3:8 @21+3"},
      {"Windows-1252", cp1252, false, "ClosingComment", "3:9-3:12 @25+3"},
      {"UTF-16 LE", Utf16Le(utf8), false, "StringLiteral", "3:5-3:8 @44+6"},
      {"UTF-16 LE", Utf16Le(utf8), false, "ClosingComment", "3:9-3:12 @52+6"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFModule M\nEnd Module\n", false, "ModuleTypeDeclaration",
       "1:1-2:11 @3+19"},
      {"CR LF", "Module M\r\nSub S()\r\nx = 1\r\nEnd Sub\r\nEnd Module\r\n", false, "AssignmentStatement",
       "3:1-3:6 @19+5"},
      {"CR LF", "Module M\r\nSub S()\r\nx = 1\r\nEnd Sub\r\nEnd Module\r\n", false, "MethodDeclaration",
       "2:1-4:8 @10+23"},
      {"lone CR", "Module M\rSub S()\rx = 1\rEnd Sub\rEnd Module\r", false, "AssignmentStatement", "3:1-3:6 @17+5"},
      {"lone CR", "Module M\rSub S()\rx = 1\rEnd Sub\rEnd Module\r", false, "MethodDeclaration", "2:1-4:8 @9+21"},
      {"a bad line", "Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n", false, "InternalError", "3:1-3:8 @17+7"},
      {"a stray token", "Module M\nSub S()\na = 1\n)\nb = 2\nEnd Sub\nEnd Module\n", false, "InternalError",
       "4:1-4:2 @23+1"},
      {"an inactive branch", "Module M\n#If False Then\n  junk (((\n#End If\nEnd Module\n", true, "InactiveLine",
       "3:1-3:11 @24+10"},
      {"a directive line", "Module M\n#If False Then\n  junk (((\n#End If\nEnd Module\n", true, "Directive",
       "2:1-2:15 @9+14"},
      {"an empty line", "Module M\n\n   \nEnd Module\n", false, "BlankLine", "2:1-2:1 @9+0"},
      {"a line of blanks", "Module M\n\n   \nEnd Module\n", false, "BlankLine", "3:1-3:4 @10+3"},
      {"a comment line", "Module M\n   ' c\nEnd Module\n", false, "CommentLine", "2:1-2:7 @9+6"},
  };
  for (const auto& row : rows) {
    quilvane::Options options;
    options.positions = true;
    options.conditional = row.conditional;
    const auto t = quilvane::translate(row.source, "t.vb", options);
    ASSERT_TRUE(t.ok()) << row.what;
    std::string have;
    bool seen = false;
    for (const auto& f : Elements(t.document, row.element)) {
      have += " " + Show(f);
      seen = seen || Show(f) == row.want;
    }
    EXPECT_TRUE(seen) << row.what << ": " << row.element << " want " << row.want << ", have" << have;
  }
}

TEST(Positions, SliceAndPositionReadTheInputAsTheDocumentDoes) {
  const std::string utf16 = Utf16Le("x\r\n\"\xC3\xA9\"");
  EXPECT_EQ(quilvane::source_slice(utf16, 8, 6), "\"\xC3\xA9\"");
  EXPECT_EQ(quilvane::source_slice("a\xE9z", 1, 1), "\xC3\xA9");          // a stray byte as Windows-1252
  EXPECT_EQ(quilvane::source_slice("a\xC3\xA9z", 1, 2), "\xC3\xA9");      // valid UTF-8 as it is
  EXPECT_EQ(quilvane::source_slice("ab\r\ncd", 1, 4), "b\r\nc");          // line ends as written
  EXPECT_EQ(quilvane::source_slice("abc", 2, 100), "c");                  // clamped
  const auto at = quilvane::source_position(utf16, 10);                  // the é
  EXPECT_EQ(at.line, 2);
  EXPECT_EQ(at.column, 2);
  const auto cr = quilvane::source_position("a\rb\r\nc", 5);
  EXPECT_EQ(cr.line, 3);
  EXPECT_EQ(cr.column, 1);
}

TEST(Positions, ASyntaxErrorTellsWhereItsTokenStarts) {
  struct Row {
    std::string source;
    int report_line, token_line, column;
    std::int64_t offset;
  };
  const std::vector<Row> rows = {
      // In the middle of a line: the token itself.
      {"Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n", 3, 3, 5, 21},
      // At a line end: the end of that line, although the report names the next.
      {"Module M\nSub S()\nx =\nEnd Sub\nEnd Module\n", 4, 3, 4, 20},
      {"Module M\r\nSub S()\r\nx =\r\nEnd Sub\r\nEnd Module\r\n", 4, 3, 4, 22},
      {Utf16Le("Module M\nSub S()\nx = \"\xC3\xA9\" = = 1\nEnd Sub\nEnd Module\n"), 3, 3, 11, 2 + 2 * 27},
      {"Module M\nSub S()\nx = \"\xC3\xA9\" = = 1\nEnd Sub\nEnd Module\n", 3, 3, 11, 28},
  };
  for (const auto& row : rows) {
    const auto t = quilvane::translate(row.source, "t.vb");
    ASSERT_FALSE(t.errors.empty());
    const auto& e = t.errors.front();
    EXPECT_EQ(e.line, row.report_line);
    EXPECT_EQ(e.token_line, row.token_line);
    EXPECT_EQ(e.column, row.column);
    EXPECT_EQ(e.offset, row.offset);
  }
}

// A source in a legacy code page: its positions count the input's bytes and
// the decoded characters, and its slices read as the code page decodes them.
TEST(Positions, HoldInSourcesOfLegacyCodePages) {
  int checked = 0;
  for (const auto& c : GoldenCases()) {
    if (c.options.encoding.empty() || c.status != 0) continue;
    quilvane::Options with = c.options;
    with.positions = true;
    const auto marked = quilvane::translate(c.source, c.vb.filename().string(), with);
    ASSERT_TRUE(marked.ok()) << c.vb;
    EXPECT_EQ(quilvane::check_positions(marked.document, c.source, with), "") << c.vb;
    ++checked;
  }
  EXPECT_GE(checked, 3);
}

}  // namespace
