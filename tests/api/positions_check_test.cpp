// The positions checker on documents written by hand: one that holds, and
// the same broken in each way the checker must catch.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <quilvane/quilvane.h>

#include "api/positions.h"

namespace {

// "Module M\n  Dim a, b As Integer ' two\nEnd Module\n": 48 bytes; line 2
// starts at offset 9, line 3 at 37.
const std::string kSource = "Module M\n  Dim a, b As Integer ' two\nEnd Module\n";

std::string P(const char* start, const char* end, int offset, int length) {
  return std::string(" p:start=\"") + start + "\" p:end=\"" + end + "\" p:offset=\"" + std::to_string(offset) +
         "\" p:length=\"" + std::to_string(length) + "\"";
}

// The document of kSource with every position right.  The group's type
// stands before its declarators, as the document writes it.
std::string Document() {
  return "<SourceFile  LineNumber='3'" + P("1:1", "4:1", 0, 48) +
         " xmlns:p=\"urn:quilvane:positions\"><ImportsDirectiveCollection></ImportsDirectiveCollection>\n"
         "<RootNamespaceDeclaration" + P("1:1", "3:11", 0, 47) + "><MemberCollection" + P("1:1", "3:11", 0, 47) +
         "><ModuleTypeDeclaration" + P("1:1", "3:11", 0, 47) + "><Name" + P("1:8", "1:9", 7, 1) +
         ">M</Name><MemberCollection" + P("2:3", "2:28", 11, 25) + "><VariableDeclaration LineNumber='2'" +
         P("2:3", "2:28", 11, 25) + "><GroupTypeNameOverride" + P("2:7", "2:22", 15, 15) + "><TypeName" +
         P("2:15", "2:22", 23, 7) + "><SimpleType" + P("2:15", "2:22", 23, 7) +
         ">Integer</SimpleType></TypeName><Declarator Create='false'" + P("2:7", "2:8", 15, 1) + "><Name" +
         P("2:7", "2:8", 15, 1) +
         ">a</Name><TypeName><SimpleType>Integer</SimpleType></TypeName></Declarator>\n"
         "<Declarator Create='false'" + P("2:10", "2:11", 18, 1) + "><Name" + P("2:10", "2:11", 18, 1) +
         ">b</Name><TypeName><SimpleType>Integer</SimpleType></TypeName></Declarator></GroupTypeNameOverride>\n"
         "<ClosingComment" + P("2:23", "2:28", 31, 5) +
         "><![CDATA[ two]]></ClosingComment></VariableDeclaration>\n"
         "</MemberCollection></ModuleTypeDeclaration><BlankLine LineNumber='3'/>\n\n"
         "</MemberCollection></RootNamespaceDeclaration></SourceFile>\n";
}

// The document with the first occurrence of from replaced by to.
std::string Broken(const std::string& from, const std::string& to) {
  std::string doc = Document();
  const auto at = doc.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) doc.replace(at, from.size(), to);
  return doc;
}

TEST(PositionsCheck, HoldsOnAHandWrittenDocument) { EXPECT_EQ(quilvane::check_positions(Document(), kSource), ""); }

struct BrokenCase {
  const char* what;
  std::string document;
  std::string message;
};

TEST(PositionsCheck, FindsEachKindOfBrokenPosition) {
  const std::vector<BrokenCase> cases = {
      {"a declarator over its sibling's text",
       Broken("<Declarator Create='false'" + P("2:7", "2:8", 15, 1), "<Declarator Create='false'" + P("2:7", "2:11", 15, 4)),
       "line 3: element Declarator: starts at 2:10, before its earlier sibling Declarator ends at 2:11"},
      {"the reordered group type over a declarator",
       Broken("<TypeName" + P("2:15", "2:22", 23, 7), "<TypeName" + P("2:10", "2:22", 18, 12)),
       "line 3: element Declarator: its span 2:10-2:11 overlaps that of its sibling TypeName (2:10-2:22)"},
      {"a statement outside its collection",
       Broken("<MemberCollection" + P("2:3", "2:28", 11, 25), "<MemberCollection" + P("2:3", "2:22", 11, 19)),
       "line 2: element VariableDeclaration: its span 2:3-2:28 lies outside that of its parent MemberCollection "
       "(2:3-2:22)"},
      {"a column one short",
       Broken("<Name" + P("1:8", "1:9", 7, 1), "<Name" + P("1:7", "1:9", 7, 1)),
       "line 2: element Name: p:start is 1:7, but offset 7 is at 1:8"},
      {"an end column one long",
       Broken("<Name" + P("1:8", "1:9", 7, 1), "<Name" + P("1:8", "1:10", 7, 1)),
       "line 2: element Name: p:end is 1:10, but offset 8 is at 1:9"},
      {"an end before the start",
       Broken("<Name" + P("1:8", "1:9", 7, 1), "<Name" + P("1:8", "1:7", 7, 1)),
       "line 2: element Name: ends at 1:7, before its start 1:8"},
      {"a span off by one byte",
       Broken("<Name" + P("1:8", "1:9", 7, 1), "<Name" + P("1:7", "1:8", 6, 1)),
       "line 2: element Name: its span 1:7-1:8 (\" \") is not one token"},
      {"a name that is not its token",
       Broken(">M</Name>", ">N</Name>"),
       "line 2: element Name: not its name as written: the source there is \"M\", the element holds \"N\""},
      {"a comment that is not its token",
       Broken("<![CDATA[ two]]>", "<![CDATA[ too]]>"),
       "line 4: element ClosingComment: not its comment: the source there is \"' two\", the element holds \" too\""},
      {"a name on a keyword",
       Broken("<Name" + P("1:8", "1:9", 7, 1), "<Name" + P("1:1", "1:7", 0, 6)),
       "line 2: element Name: not its name as written: the source there is \"Module\", the element holds \"M\""},
      {"a block without its End line",
       Broken("<RootNamespaceDeclaration" + P("1:1", "3:11", 0, 47) + "><MemberCollection" + P("1:1", "3:11", 0, 47) +
                  "><ModuleTypeDeclaration" + P("1:1", "3:11", 0, 47),
              "<RootNamespaceDeclaration" + P("1:1", "2:28", 0, 36) + "><MemberCollection" + P("1:1", "2:28", 0, 36) +
                  "><ModuleTypeDeclaration" + P("1:1", "2:28", 0, 36)),
       "line 1: element SourceFile: the token END_MODULE \"End Module\" at 3:1 lies in no element's span"},
      {"a span that starts in the blanks before its first token",
       Broken("<GroupTypeNameOverride" + P("2:7", "2:22", 15, 15), "<GroupTypeNameOverride" + P("2:6", "2:22", 14, 16)),
       "line 2: element GroupTypeNameOverride: starts at 2:6, where no token starts"},
      {"a span that takes in the line end",
       Broken("<RootNamespaceDeclaration" + P("1:1", "3:11", 0, 47), "<RootNamespaceDeclaration" + P("1:1", "4:1", 0, 48)),
       "line 2: element RootNamespaceDeclaration: ends at 4:1, where no token ends"},
      {"a span past the input",
       Broken("<Name" + P("1:8", "1:9", 7, 1), "<Name" + P("1:8", "1:9", 7, 100)),
       "line 2: element Name: the span 7+100 passes the end of the input (48 bytes)"},
      {"half a position",
       Broken(" p:offset=\"7\" p:length=\"1\"", ""),
       "line 2: element Name: has only some of p:start, p:end, p:offset and p:length"},
      {"no namespace declaration",
       Broken(" xmlns:p=\"urn:quilvane:positions\"", " xmlns:p=\"urn:other\""),
       "line 1: element SourceFile: the root declares no xmlns:p=\"urn:quilvane:positions\""},
      {"a column that is not a number",
       Broken("<Name" + P("1:8", "1:9", 7, 1), "<Name" + P("1:x", "1:9", 7, 1)),
       "line 2: element Name: p:start is not LINE:COLUMN: \"1:x\""},
      {"a malformed document", Document().substr(0, 200), ""},
  };
  for (const auto& c : cases) {
    const std::string problem = quilvane::check_positions(c.document, kSource);
    if (c.message.empty()) {
      EXPECT_NE(problem, "") << c.what;
    } else {
      EXPECT_EQ(problem, c.message) << c.what;
    }
  }
}

// One comment line in many encodings: the column counts characters of the
// decoded line (a tab one), the offset bytes of the input as read.
struct LineCase {
  const char* what;
  std::string source;
  std::string position;  // of the CommentLine: the whole line
  std::string wrong;     // the same with one column wrong
};

std::string CommentDocument(const std::string& position, const std::string& root_position) {
  return "<SourceFile" + root_position + " xmlns:p=\"urn:quilvane:positions\"><CommentLine" + position +
         "><![CDATA[ \xC3\xA9]]></CommentLine></SourceFile>\n";
}

TEST(PositionsCheck, ColumnsCountCharactersAndOffsetsCountInputBytes) {
  // U+00E9 as UTF-8, as a stray Windows-1252 byte, and in UTF-16 either way.
  const std::vector<LineCase> cases = {
      {"UTF-8", "\t' \xC3\xA9\n", P("1:1", "1:5", 0, 5), P("1:1", "1:6", 0, 5)},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF\t' \xC3\xA9\n", P("1:1", "1:5", 3, 5), P("1:2", "1:5", 3, 5)},
      {"Windows-1252", "\t' \xE9\r\n", P("1:1", "1:5", 0, 4), P("1:1", "1:6", 0, 4)},
      {"UTF-16 LE", std::string("\xFF\xFE\t\0'\0 \0\xE9\0\r\0\n\0", 14), P("1:1", "1:5", 2, 8),
       P("1:1", "1:9", 2, 8)},
      {"UTF-16 BE", std::string("\xFE\xFF\0\t\0'\0 \0\xE9\0\n", 12), P("1:1", "1:5", 2, 8), P("1:2", "1:5", 2, 8)},
  };
  for (const auto& c : cases) {
    const std::string root = P("1:1", "2:1", 0, static_cast<int>(c.source.size()));
    EXPECT_EQ(quilvane::check_positions(CommentDocument(c.position, root), c.source), "") << c.what;
    EXPECT_NE(quilvane::check_positions(CommentDocument(c.wrong, root), c.source), "") << c.what;
  }
  // A code page's character of two bytes is one column.
  quilvane::Options cp932;
  cp932.encoding = "cp932";
  const std::string shift_jis = "' \x82\xA0\n";  // ' and U+3042
  const std::string kana = "<SourceFile" + P("1:1", "2:1", 0, 5) +
                           " xmlns:p=\"urn:quilvane:positions\"><CommentLine" + P("1:1", "1:4", 0, 4) +
                           "><![CDATA[ \xE3\x81\x82]]></CommentLine></SourceFile>\n";
  EXPECT_EQ(quilvane::check_positions(kana, shift_jis, cp932), "");
  EXPECT_EQ(quilvane::check_positions(kana, shift_jis), "line 1: element CommentLine: p:end is 1:4, but offset 4 is at 1:5");
  // An offset inside the two bytes of the é.
  const std::string utf8 = "\t' \xC3\xA9\n";
  EXPECT_EQ(quilvane::check_positions(CommentDocument(P("1:1", "1:5", 0, 4), P("1:1", "2:1", 0, 6)), utf8),
            "line 1: element CommentLine: its end (offset 4) falls inside a character");
}

TEST(PositionsCheck, LineEndsOfEveryKindStartALine) {
  // Two comment lines ended by CR LF, lone CR and LF.
  for (const std::string end : {"\r\n", "\r", "\n"}) {
    const std::string source = "'a" + end + "'b" + end;
    const int second = static_cast<int>(2 + end.size());
    const std::string doc = "<SourceFile" + P("1:1", "3:1", 0, static_cast<int>(source.size())) +
                            " xmlns:p=\"urn:quilvane:positions\"><CommentLine" + P("1:1", "1:3", 0, 2) +
                            "><![CDATA[a]]></CommentLine><CommentLine" + P("2:1", "2:3", second, 2) +
                            "><![CDATA[b]]></CommentLine></SourceFile>\n";
    EXPECT_EQ(quilvane::check_positions(doc, source), "") << end.size();
  }
}

// The backticked names of one cell of a markdown table row, space-separated.
std::string NamesOf(const std::string& cell) {
  std::string names;
  for (std::size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at)) {
    const std::size_t end = cell.find('`', at + 1);
    if (end == std::string::npos) break;
    names += (names.empty() ? "" : " ") + cell.substr(at + 1, end - at - 1);
    at = end + 1;
  }
  return names;
}

TEST(PositionsCheck, TheVocabularyListsTheReorderingsTheCheckerKnows) {
  std::ifstream in(QV_VOCABULARY);
  const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t header = doc.find("| Inside | Written first | Before | Source |");
  ASSERT_NE(header, std::string::npos);
  std::istringstream lines(doc.substr(header));
  std::string line;
  std::getline(lines, line);  // header
  std::getline(lines, line);  // rule
  std::vector<std::string> rows;
  while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
    std::vector<std::string> cells;
    std::size_t from = 1;
    for (std::size_t bar = line.find(" | ", from); bar != std::string::npos; bar = line.find(" | ", from)) {
      cells.push_back(line.substr(from, bar - from));
      from = bar + 3;
    }
    ASSERT_EQ(cells.size(), 3u) << line;
    rows.push_back(NamesOf(cells[0]) + " / " + NamesOf(cells[1]) + " / " + NamesOf(cells[2]));
  }
  std::vector<std::string> known;
  for (const auto& r : qv::position_reorderings()) {
    known.push_back(std::string(r.parents) + " / " + std::string(r.earlier) + " / " + std::string(r.later));
  }
  EXPECT_EQ(rows, known);
}

// The same document passes only with the reordering the list allows.
TEST(PositionsCheck, OnlyTheListedReorderingsPass) {
  const std::string doc = Broken("<GroupTypeNameOverride", "<LocalDeclarationGroup");
  std::string both = doc;
  both.replace(both.find("</GroupTypeNameOverride>"), 24, "</LocalDeclarationGroup>");
  EXPECT_EQ(quilvane::check_positions(both, kSource),
            "line 2: element Declarator: starts at 2:7, before its earlier sibling TypeName ends at 2:22");
}

}  // namespace
