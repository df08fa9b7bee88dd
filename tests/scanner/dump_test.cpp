// Whole token dumps of short sources: which rule wins, and what each token keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump_helpers.h"

namespace qv::test {
namespace {

struct Case {
  std::string source;
  std::vector<std::string> expected;
};

void check_all(const std::vector<Case>& cases, bool extended = false) {
  for (const Case& c : cases) {
    SCOPED_TRACE("source: " + c.source);
    EXPECT_EQ(dump(c.source, extended), lines(c.expected));
  }
}

// The extended language's names beyond ASCII and typographic quotes, and
// what falls back to the other rules: an ASCII word before a quote (a
// keyword among them), a character that is no letter.
TEST(Dump, ExtendedNamesAndQuotes) {
  check_all({
      {"caf\xC3\xA9$ Gr\xC3\xB6\xC3\x9F" "e!x _\xC3\xA9 e\xCC\x81",
       {"1 IDENTIFIER caf\xC3\xA9$", "1 IDENTIFIER Gr\xC3\xB6\xC3\x9F" "e", "1 '!'", "1 IDENTIFIER x",
        "1 IDENTIFIER _\xC3\xA9", "1 IDENTIFIER e\xCC\x81", "1 LINE_TERMINATOR", "1 $"}},
      {"rs![Name] Me![X] rs![\xC3\xA9t\xC3\xA9]",
       {"1 IDENTIFIER rs", "1 '!'", "1 IDENTIFIER [Name]", "1 ME Me", "1 '!'", "1 IDENTIFIER [X]",
        "1 IDENTIFIER rs", "1 '!'", "1 IDENTIFIER [\xC3\xA9t\xC3\xA9]", "1 LINE_TERMINATOR", "1 $"}},
      {"x\xE2\x80\x9Ct\xE2\x80\x9D Return\xE2\x80\x9C" "a\xE2\x80\x9D \xE2\x80\x9Cq\xE2\x80\x9Dmore",
       {"1 IDENTIFIER x", "1 STRING_LITERAL \xE2\x80\x9Ct\xE2\x80\x9D", "1 RETURN Return",
        "1 STRING_LITERAL \xE2\x80\x9C" "a\xE2\x80\x9D", "1 STRING_LITERAL \xE2\x80\x9Cq\xE2\x80\x9D",
        "1 IDENTIFIER more", "1 LINE_TERMINATOR", "1 $"}},
      {"\xE2\x80\x9C" "a\xE2\x80\x9C\xE2\x80\x9D" "b\" \"x\xE2\x80\x9Cy\"",
       {"1 STRING_LITERAL \xE2\x80\x9C" "a\xE2\x80\x9C\xE2\x80\x9D" "b\"", "1 STRING_LITERAL \"x\xE2\x80\x9Cy\"",
        "1 LINE_TERMINATOR", "1 $"}},
      {"\xC3\x97 1\xC3\xA9 x \xE2\x80\x98" "c \xE2\x80\x99",
       {"1 UNKNOWN_TOKEN \xC3", "1 UNKNOWN_TOKEN \x97", "1 INTEGRAL_LITERAL |1||", "1 IDENTIFIER \xC3\xA9",
        "1 IDENTIFIER x", "1 COMMENT c \xE2\x80\x99", "1 LINE_TERMINATOR", "1 $"}},
      {"\xE2\x80\x99", {"1 COMMENT", "1 LINE_TERMINATOR", "1 $"}},
      {"\xE2\x80\x9Cx\xE2\x80\x9D" "c \xE2\x80\x9C" "ab\xE2\x80\x9D" "C",
       {"1 CHARACTER_LITERAL x", "1 STRING_LITERAL \xE2\x80\x9C" "ab\xE2\x80\x9D", "1 IDENTIFIER C",
        "1 LINE_TERMINATOR", "1 $"}},
  }, true);
  // The default language reads none of it.
  EXPECT_EQ(dump("caf\xC3\xA9"), lines({"1 IDENTIFIER caf", "1 UNKNOWN_TOKEN \xC3", "1 UNKNOWN_TOKEN \xA9",
                                         "1 LINE_TERMINATOR", "1 $"}));
  EXPECT_EQ(dump("rs![A]"), lines({"1 IDENTIFIER rs!", "1 IDENTIFIER [A]", "1 LINE_TERMINATOR", "1 $"}));
}

TEST(Dump, KeywordsIdentifiersAndOperators) {
  check_all({
      {"Dim x As Integer",
       {"1 DIM Dim", "1 IDENTIFIER x", "1 AS As", "1 INTEGER Integer", "1 LINE_TERMINATOR", "1 $"}},
      {"dIM Dimension RemoveHandler Remove",
       {"1 DIM dIM", "1 IDENTIFIER Dimension", "1 REMOVEHANDLER RemoveHandler", "1 IDENTIFIER Remove",
        "1 LINE_TERMINATOR", "1 $"}},
      {"IsTrue IsFalse", {"1 IDENTIFIER IsTrue", "1 IDENTIFIER IsFalse", "1 LINE_TERMINATOR", "1 $"}},
      {"x$ y! [Class] _x",
       {"1 IDENTIFIER x$", "1 IDENTIFIER y!", "1 IDENTIFIER [Class]", "1 IDENTIFIER _x", "1 LINE_TERMINATOR",
        "1 $"}},
      {"[_] _",
       {"1 UNKNOWN_TOKEN [", "1 UNKNOWN_TOKEN _", "1 UNKNOWN_TOKEN ]", "1 UNKNOWN_TOKEN _", "1 LINE_TERMINATOR",
        "1 $"}},
      {"=> =< <<= <> >= >> ? ; @",
       {"1 GREATER_THAN_EQUAL", "1 LESS_THAN_EQUAL", "1 SHIFT_LEFT", "1 '='", "1 NOT_EQUAL",
        "1 GREATER_THAN_EQUAL", "1 SHIFT_RIGHT", "1 UNKNOWN_TOKEN ?", "1 UNKNOWN_TOKEN ;", "1 UNKNOWN_TOKEN @",
        "1 LINE_TERMINATOR", "1 $"}},
      {"a^=b*=c/=d\\=e+=f-=g &=h:=i\\j",
       {"1 IDENTIFIER a", "1 CARET_EQUAL", "1 IDENTIFIER b", "1 STAR_EQUAL", "1 IDENTIFIER c",
        "1 FORWARD_SLASH_EQUAL", "1 IDENTIFIER d", "1 BACK_SLASH_EQUAL", "1 IDENTIFIER e", "1 PLUS_EQUAL",
        "1 IDENTIFIER f", "1 MINUS_EQUAL", "1 IDENTIFIER g", "1 AMPERSAND_EQUAL", "1 IDENTIFIER h",
        "1 COLON_EQUAL", "1 IDENTIFIER i", "1 '\\\\'", "1 IDENTIFIER j", "1 LINE_TERMINATOR", "1 $"}},
      {"x #If", {"1 IDENTIFIER x", "1 $undefined.", "1 IF If", "1 LINE_TERMINATOR", "1 $"}},
      {"a'b", {"1 IDENTIFIER a", "1 COMMENT b", "1 LINE_TERMINATOR", "1 $"}},
      {"b_\n", {"1 IDENTIFIER b_", "2 LINE_TERMINATOR", "2 LINE_TERMINATOR", "2 $"}},
      {"s = \"a\"\"b\" & \"\"\"\"c & \"x\"C",
       {"1 IDENTIFIER s", "1 '='", "1 STRING_LITERAL \"a\"\"b\"", "1 '&'", "1 CHARACTER_LITERAL \"", "1 '&'",
        "1 CHARACTER_LITERAL x", "1 LINE_TERMINATOR", "1 $"}},
      {"\"open\nx",
       {"1 UNKNOWN_TOKEN \"", "1 IDENTIFIER open", "2 LINE_TERMINATOR", "2 IDENTIFIER x", "2 LINE_TERMINATOR",
        "2 $"}},
      {"\xC3\xA9 \"\xC3\xA9\"",
       {"1 UNKNOWN_TOKEN \xC3", "1 UNKNOWN_TOKEN \xA9", "1 STRING_LITERAL \"\xC3\xA9\"", "1 LINE_TERMINATOR",
        "1 $"}},
      {"\"tab\there\"", {"1 STRING_LITERAL \"tab\\there\"", "1 LINE_TERMINATOR", "1 $"}},
  });
}

TEST(Dump, RemComments) {
  check_all({
      {"REM\n", {"1 IDENTIFIER REM", "2 LINE_TERMINATOR", "2 LINE_TERMINATOR", "2 $"}},
      {"Rem x", {"1 COMMENT  x", "1 LINE_TERMINATOR", "1 $"}},
      {"REM_x = 5", {"1 COMMENT _x = 5", "1 LINE_TERMINATOR", "1 $"}},
      {"rem\tx\\y", {"1 COMMENT \\tx\\\\y", "1 LINE_TERMINATOR", "1 $"}},
      {"Rem!x", {"1 COMMENT !x", "1 LINE_TERMINATOR", "1 $"}},
      {"Rem'x", {"1 COMMENT 'x", "1 LINE_TERMINATOR", "1 $"}},
      {"rem _\nnext", {"2 COMMENT  _\\nnext", "2 LINE_TERMINATOR", "2 $"}},
      {"REM(x)", {"1 IDENTIFIER REM", "1 '('", "1 IDENTIFIER x", "1 ')'", "1 LINE_TERMINATOR", "1 $"}},
      {"Rem-x", {"1 IDENTIFIER Rem", "1 '-'", "1 IDENTIFIER x", "1 LINE_TERMINATOR", "1 $"}},
      {"Remark", {"1 IDENTIFIER Remark", "1 LINE_TERMINATOR", "1 $"}},
      {"x = 1 ' note", {"1 IDENTIFIER x", "1 '='", "1 INTEGRAL_LITERAL |1||", "1 COMMENT  note",
                        "1 LINE_TERMINATOR", "1 $"}},
  });
}

TEST(Dump, BangAccess) {
  check_all({
      {"a!b", {"1 IDENTIFIER a", "1 '!'", "1 IDENTIFIER b", "1 LINE_TERMINATOR", "1 $"}},
      {"x!y!z",
       {"1 IDENTIFIER x", "1 '!'", "1 IDENTIFIER y", "1 '!'", "1 IDENTIFIER z", "1 LINE_TERMINATOR", "1 $"}},
      {"Me!b", {"1 ME Me", "1 '!'", "1 IDENTIFIER b", "1 LINE_TERMINATOR", "1 $"}},
      {"MyBase!x", {"1 IDENTIFIER MyBase", "1 '!'", "1 IDENTIFIER x", "1 LINE_TERMINATOR", "1 $"}},
      {"me!!x", {"1 IDENTIFIER me!", "1 '!'", "1 IDENTIFIER x", "1 LINE_TERMINATOR", "1 $"}},
      {"Me!", {"1 IDENTIFIER Me!", "1 LINE_TERMINATOR", "1 $"}},
      {"Me.x", {"1 ME Me", "1 '.'", "1 IDENTIFIER x", "1 LINE_TERMINATOR", "1 $"}},
  });
}

TEST(Dump, CompoundKeywords) {
  check_all({
      {"End If", {"1 END_IF End If", "1 LINE_TERMINATOR", "1 $"}},
      {"end   if", {"1 END_IF end   if", "1 LINE_TERMINATOR", "1 $"}},
      {"EndIf", {"1 IDENTIFIER EndIf", "1 LINE_TERMINATOR", "1 $"}},
      {"End Ifx", {"1 END_IF End If", "1 IDENTIFIER x", "1 LINE_TERMINATOR", "1 $"}},
      {"End Settings", {"1 END_SET End Set", "1 IDENTIFIER tings", "1 LINE_TERMINATOR", "1 $"}},
      {"End _\n If", {"2 END_IF End _\\n If", "2 LINE_TERMINATOR", "2 $"}},
      {"End\tNamespace", {"1 END_NAMESPACE End\\tNamespace", "1 LINE_TERMINATOR", "1 $"}},
      {"End", {"1 END End", "1 LINE_TERMINATOR", "1 $"}},
      {"End AddHandler End RemoveHandler End RaiseEvent End Event End Operator",
       {"1 END_ADDHANDLER End AddHandler", "1 END_REMOVEHANDLER End RemoveHandler",
        "1 END_RAISEEVENT End RaiseEvent", "1 END_EVENT End Event", "1 END_OPERATOR End Operator",
        "1 LINE_TERMINATOR", "1 $"}},
      {"On Error GoTo 0",
       {"1 ON_ERROR On Error", "1 GOTO GoTo", "1 INTEGRAL_LITERAL |0||", "1 LINE_TERMINATOR", "1 $"}},
      {"OnError", {"1 IDENTIFIER OnError", "1 LINE_TERMINATOR", "1 $"}},
      {"Protected  Friend Sub",
       {"1 PROTECTED_FRIEND Protected  Friend", "1 SUB Sub", "1 LINE_TERMINATOR", "1 $"}},
      {"a _\n  b", {"1 IDENTIFIER a", "2 IDENTIFIER b", "2 LINE_TERMINATOR", "2 $"}},
  });
}

TEST(Dump, DirectivesOnlyAtLineStart) {
  check_all({
      {"#If DEBUG Then",
       {"1 IF_DIRECTIVE #If", "1 IDENTIFIER DEBUG", "1 THEN Then", "1 LINE_TERMINATOR", "1 $"}},
      {"  # If", {"1 IF_DIRECTIVE   # If", "1 LINE_TERMINATOR", "1 $"}},
      {"#Iffy", {"1 IF_DIRECTIVE #If", "1 IDENTIFIER fy", "1 LINE_TERMINATOR", "1 $"}},
      {"#Else If\n#ElseIf\n#Else\n#End If\n#EndIf\n#Region \"r\"\n#End Region\n#EndRegion\n#Const A = 1",
       {"1 ELSE_IF_DIRECTIVE #Else If", "2 LINE_TERMINATOR", "2 ELSE_IF_DIRECTIVE #ElseIf",
        "3 LINE_TERMINATOR", "3 ELSE_DIRECTIVE #Else", "4 LINE_TERMINATOR", "4 END_IF_DIRECTIVE #End If",
        "5 LINE_TERMINATOR", "5 END_IF_DIRECTIVE #EndIf", "6 LINE_TERMINATOR", "6 REGION_DIRECTIVE #Region",
        "6 STRING_LITERAL \"r\"", "7 LINE_TERMINATOR", "7 END_REGION_DIRECTIVE #End Region",
        "8 LINE_TERMINATOR", "8 END_REGION_DIRECTIVE #EndRegion", "9 LINE_TERMINATOR",
        "9 CONST_DIRECTIVE #Const", "9 IDENTIFIER A", "9 '='", "9 INTEGRAL_LITERAL |1||",
        "9 LINE_TERMINATOR", "9 $"}},
      // A lone carriage return ends a line and starts one, as CR LF does.
      {"x\r#If", {"1 IDENTIFIER x", "2 LINE_TERMINATOR", "2 IF_DIRECTIVE #If", "2 LINE_TERMINATOR", "2 $"}},
      {"x\n #End  Region",
       {"1 IDENTIFIER x", "2 LINE_TERMINATOR", "2 END_REGION_DIRECTIVE  #End  Region", "2 LINE_TERMINATOR",
        "2 $"}},
  });
}

TEST(Dump, LiteralFallbacks) {
  check_all({
      {"1.", {"1 INTEGRAL_LITERAL |1||", "1 '.'", "1 LINE_TERMINATOR", "1 $"}},
      {"10US", {"1 INTEGRAL_LITERAL |10||", "1 IDENTIFIER US", "1 LINE_TERMINATOR", "1 $"}},
      {"1_000", {"1 INTEGRAL_LITERAL |1||", "1 IDENTIFIER _000", "1 LINE_TERMINATOR", "1 $"}},
      {"&O8", {"1 '&'", "1 IDENTIFIER O8", "1 LINE_TERMINATOR", "1 $"}},
      {"&H", {"1 '&'", "1 IDENTIFIER H", "1 LINE_TERMINATOR", "1 $"}},
      {"#12#", {"1 $undefined.", "1 FLOATING_POINT_LITERAL |12||#", "1 LINE_TERMINATOR", "1 $"}},
      {"#1/2/2003",
       {"1 $undefined.", "1 INTEGRAL_LITERAL |1||", "1 '/'", "1 INTEGRAL_LITERAL |2||", "1 '/'",
        "1 INTEGRAL_LITERAL |2003||", "1 LINE_TERMINATOR", "1 $"}},
  });
}

TEST(Dump, SignAfterAnOperandIsAnOperator) {
  check_all({
      {"x-1", {"1 IDENTIFIER x", "1 '-'", "1 INTEGRAL_LITERAL |1||", "1 LINE_TERMINATOR", "1 $"}},
      {"x +1", {"1 IDENTIFIER x", "1 '+'", "1 INTEGRAL_LITERAL |1||", "1 LINE_TERMINATOR", "1 $"}},
      {"x _\n-1", {"1 IDENTIFIER x", "2 '-'", "2 INTEGRAL_LITERAL |1||", "2 LINE_TERMINATOR", "2 $"}},
      {"1-2.5-&H1F-&O7-.5",
       {"1 INTEGRAL_LITERAL |1||", "1 '-'", "1 FLOATING_POINT_LITERAL |2.5||", "1 '-'",
        "1 HEXADECIMAL_LITERAL |1F||", "1 '-'", "1 OCTAL_LITERAL |7||", "1 '-'",
        "1 FLOATING_POINT_LITERAL |.5||", "1 LINE_TERMINATOR", "1 $"}},
      {"\"a\"+1 \"b\"c-1 #1/2/2003#-1",
       {"1 STRING_LITERAL \"a\"", "1 '+'", "1 INTEGRAL_LITERAL |1||", "1 CHARACTER_LITERAL b", "1 '-'",
        "1 INTEGRAL_LITERAL |1||", "1 DATE_LITERAL 1 2 2003 0 0 0", "1 '-'", "1 INTEGRAL_LITERAL |1||",
        "1 LINE_TERMINATOR", "1 $"}},
      {"f(1)-1 {2}+2",
       {"1 IDENTIFIER f", "1 '('", "1 INTEGRAL_LITERAL |1||", "1 ')'", "1 '-'", "1 INTEGRAL_LITERAL |1||",
        "1 '{'", "1 INTEGRAL_LITERAL |2||", "1 '}'", "1 '+'", "1 INTEGRAL_LITERAL |2||", "1 LINE_TERMINATOR",
        "1 $"}},
      {"Me-1 MyBase-1 MyClass-1 Nothing-1 True-1 False-1",
       {"1 ME Me", "1 '-'", "1 INTEGRAL_LITERAL |1||", "1 MYBASE MyBase", "1 '-'", "1 INTEGRAL_LITERAL |1||",
        "1 MYCLASS MyClass", "1 '-'", "1 INTEGRAL_LITERAL |1||", "1 NOTHING Nothing", "1 '-'",
        "1 INTEGRAL_LITERAL |1||", "1 TRUE True", "1 '-'", "1 INTEGRAL_LITERAL |1||", "1 FALSE False", "1 '-'",
        "1 INTEGRAL_LITERAL |1||", "1 LINE_TERMINATOR", "1 $"}},
      {"x--1", {"1 IDENTIFIER x", "1 '-'", "1 INTEGRAL_LITERAL -|1||", "1 LINE_TERMINATOR", "1 $"}},
      // A keyword after '.' or '!' is a member name.
      {"a.Class-1 b!Step+2",
       {"1 IDENTIFIER a", "1 '.'", "1 CLASS Class", "1 '-'", "1 INTEGRAL_LITERAL |1||", "1 IDENTIFIER b",
        "1 '!'", "1 STEP Step", "1 '+'", "1 INTEGRAL_LITERAL |2||", "1 LINE_TERMINATOR", "1 $"}},
  });
}

TEST(Dump, SignElsewhereBelongsToTheNumber) {
  check_all({
      {"-1", {"1 INTEGRAL_LITERAL -|1||", "1 LINE_TERMINATOR", "1 $"}},
      {"+&H1\n-.5",
       {"1 HEXADECIMAL_LITERAL +|1||", "2 LINE_TERMINATOR", "2 FLOATING_POINT_LITERAL -|.5||",
        "2 LINE_TERMINATOR", "2 $"}},
      {"x = -1", {"1 IDENTIFIER x", "1 '='", "1 INTEGRAL_LITERAL -|1||", "1 LINE_TERMINATOR", "1 $"}},
      {"f(-1, +2) * -3",
       {"1 IDENTIFIER f", "1 '('", "1 INTEGRAL_LITERAL -|1||", "1 ','", "1 INTEGRAL_LITERAL +|2||", "1 ')'",
        "1 '*'", "1 INTEGRAL_LITERAL -|3||", "1 LINE_TERMINATOR", "1 $"}},
      {"x = a.b Step -1", {"1 IDENTIFIER x", "1 '='", "1 IDENTIFIER a", "1 '.'", "1 IDENTIFIER b",
                           "1 STEP Step", "1 INTEGRAL_LITERAL -|1||", "1 LINE_TERMINATOR", "1 $"}},
      {"Return -1 Step -2 Case -3 To -4 GoTo -5",
       {"1 RETURN Return", "1 INTEGRAL_LITERAL -|1||", "1 STEP Step", "1 INTEGRAL_LITERAL -|2||",
        "1 CASE Case", "1 INTEGRAL_LITERAL -|3||", "1 TO To", "1 INTEGRAL_LITERAL -|4||", "1 GOTO GoTo",
        "1 INTEGRAL_LITERAL -|5||", "1 LINE_TERMINATOR", "1 $"}},
      {"x ' c\n-1",
       {"1 IDENTIFIER x", "1 COMMENT  c", "2 LINE_TERMINATOR", "2 INTEGRAL_LITERAL -|1||",
        "2 LINE_TERMINATOR", "2 $"}},
      {"a = b >= -1 Or c <> -1E5",
       {"1 IDENTIFIER a", "1 '='", "1 IDENTIFIER b", "1 GREATER_THAN_EQUAL", "1 INTEGRAL_LITERAL -|1||",
        "1 OR Or", "1 IDENTIFIER c", "1 NOT_EQUAL", "1 FLOATING_POINT_LITERAL -|1|5|", "1 LINE_TERMINATOR",
        "1 $"}},
  });
}

TEST(Dump, LinesAndEndOfInput) {
  check_all({
      {"", {"1 LINE_TERMINATOR", "1 $"}},
      {"a\nb", {"1 IDENTIFIER a", "2 LINE_TERMINATOR", "2 IDENTIFIER b", "2 LINE_TERMINATOR", "2 $"}},
      {"a\n", {"1 IDENTIFIER a", "2 LINE_TERMINATOR", "2 LINE_TERMINATOR", "2 $"}},
      {"a\r\nb\r\n",
       {"1 IDENTIFIER a", "2 LINE_TERMINATOR", "2 IDENTIFIER b", "3 LINE_TERMINATOR", "3 LINE_TERMINATOR",
        "3 $"}},
      {"a\rb", {"1 IDENTIFIER a", "2 LINE_TERMINATOR", "2 IDENTIFIER b", "2 LINE_TERMINATOR", "2 $"}},
      {"\r\r\n\n", {"2 LINE_TERMINATOR", "3 LINE_TERMINATOR", "4 LINE_TERMINATOR", "4 LINE_TERMINATOR", "4 $"}},
      {"a\r", {"1 IDENTIFIER a", "2 LINE_TERMINATOR", "2 LINE_TERMINATOR", "2 $"}},
      // A continuation ended by a lone CR counts its line too.
      {"a _\rb", {"1 IDENTIFIER a", "2 IDENTIFIER b", "2 LINE_TERMINATOR", "2 $"}},
      {"'c\r\n", {"1 COMMENT c", "2 LINE_TERMINATOR", "2 LINE_TERMINATOR", "2 $"}},
  });
}

// A NUL is a byte of the text like any other: nothing after it is lost.
TEST(Dump, NulBytes) {
  using namespace std::string_literals;
  check_all({
      {"'a\0b\nx"s, {"1 COMMENT a\\0b", "2 LINE_TERMINATOR", "2 IDENTIFIER x", "2 LINE_TERMINATOR", "2 $"}},
      {"a\0b"s, {"1 IDENTIFIER a", "1 UNKNOWN_TOKEN \\0", "1 IDENTIFIER b", "1 LINE_TERMINATOR", "1 $"}},
      {"\"a\0b\" c"s, {"1 STRING_LITERAL \"a\\0b\"", "1 IDENTIFIER c", "1 LINE_TERMINATOR", "1 $"}},
      // The character literal's text is escaped as the string's is.
      {"\"\0\"c"s, {"1 CHARACTER_LITERAL \\0", "1 LINE_TERMINATOR", "1 $"}},
  });
}

// Every token text goes through one escaping: a character literal of a tab,
// a backslash or a NUL reads as the same character inside a string does.
TEST(Dump, CharacterLiteralsAreEscapedLikeStrings) {
  using namespace std::string_literals;
  check_all({
      {"\"\t\"c \"\t\""s, {"1 CHARACTER_LITERAL \\t", "1 STRING_LITERAL \"\\t\"", "1 LINE_TERMINATOR", "1 $"}},
      {"\"\\\"c \"\\\""s, {"1 CHARACTER_LITERAL \\\\", "1 STRING_LITERAL \"\\\\\"", "1 LINE_TERMINATOR", "1 $"}},
      {"\"\0\"c \"\0\""s, {"1 CHARACTER_LITERAL \\0", "1 STRING_LITERAL \"\\0\"", "1 LINE_TERMINATOR", "1 $"}},
  });
}

}  // namespace
}  // namespace qv::test
