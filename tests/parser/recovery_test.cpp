// The extended language's recovery: blocks closed where their End is
// missing, Next j, i, stray End lines, and a document for every input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/parser/parse_helpers.h"

namespace qv {
namespace {

test::Parsed parse_extended(std::string source) {
  test::Parsed p;
  p.ctx = std::make_unique<Context>();
  p.ctx->settings.language = Language::Extended;
  auto input = Input::from_string(std::move(source));
  p.ctx->file_name.set("r.vb");
  p.ctx->read_from(*input);
  p.result = parse(*p.ctx);
  if (p.ctx->output_text != nullptr) p.output = p.ctx->pool.flatten(p.ctx->output_text);
  return p;
}

TEST(Recovery, EveryInputGivesADocumentThatKeepsItsStatements) {
  const struct {
    const char* name;
    const char* source;
    std::vector<std::string> kept;      // parts the document must hold
    std::vector<std::string> messages;  // the reports, in order ("" for any message)
  } cases[] = {
      {"end inside nested blocks",
       "Module M\nSub S()\nIf a Then\nWhile b\nx = 1\n",
       {"<Child>x</Child>", "<MissingEnd Block='While' OpeningLine='4'/>", "<MissingEnd Block='If' OpeningLine='3'/>",
        "<MissingEnd Block='Sub' OpeningLine='2'/>", "<MissingEnd Block='Module' OpeningLine='1'/>"},
       {"'While' opened on line 4 is not closed", "'If' opened on line 3 is not closed",
        "'Sub' opened on line 2 is not closed", "'Module' opened on line 1 is not closed"}},
      {"End Sub inside an open If and For",
       "Module M\nSub S()\nIf a Then\nFor i = 1 To 2\ny = 1\nEnd Sub\nSub T()\nz = 2\nEnd Sub\nEnd Module\n",
       {"<Child>y</Child>", "<Child>z</Child>", "<MissingEnd Block='For' OpeningLine='4'/>",
        "<MissingEnd Block='If' OpeningLine='3'/>"},
       {"'For' opened on line 4 is not closed", "'If' opened on line 3 is not closed"}},
      {"Finally inside an open If",
       "Module M\nSub S()\nTry\nx = 1\nCatch\nIf a Then\ny = 1\nFinally\nz = 1\nEnd Try\nEnd Sub\nEnd Module\n",
       {"<Child>x</Child>", "<Child>y</Child>", "<Child>z</Child>", "<MissingEnd Block='If' OpeningLine='6'/>"},
       {"'If' opened on line 6 is not closed"}},
      {"Case inside an open Do",
       "Module M\nSub S()\nSelect Case k\nCase 1\nDo\nx = 1\nCase 2\ny = 2\nEnd Select\nEnd Sub\nEnd Module\n",
       {"<Child>x</Child>", "<Child>y</Child>", "<MissingEnd Block='Do' OpeningLine='5'/>"},
       {"'Do' opened on line 5 is not closed"}},
      {"For Each named as such",
       "Module M\nSub S()\nFor Each c In cs\nx = c\n",
       {"<MissingEnd Block='For Each' OpeningLine='3'/>"},
       {"'For Each' opened on line 3 is not closed", "", ""}},
      {"End line of no open block",
       "Module M\nSub S()\nx = 1\nEnd Select\ny = 2\nNext i\nz = 3\nEnd Sub\nEnd Module\n",
       {"<Child>x</Child>", "<Child>y</Child>", "<Child>z</Child>",
        "error parsing block line without its block (skip to end of line) : End Select"},
       {"'End Select' closes no open 'Select'", "'Next' closes no open 'For'"}},
      {"Else and Case lines of no open block",
       "Module M\nSub S()\nx = 1\nElse\ny = 2\nCase 3\nz = 3\nEnd Sub\nEnd Module\n",
       {"<Child>x</Child>", "<Child>y</Child>", "<Child>z</Child>"},
       {"'Else' stands in no open 'If'", "'Case' stands in no open 'Select'"}},
      {"Next j, i ends both loops",
       "Module M\nSub S()\nFor i = 1 To 2\nFor j = 1 To 2\nx = 1\nNext j, i\ny = 2\nEnd Sub\nEnd Module\n",
       {"<Child>x</Child>", "</ForStatement>\n</StatementLine>\n</StatementCollection>\n</ForStatement>\n</StatementLine>\n"
                            "<StatementLine LineNumber='7'>"},
       {}},
      {"end inside a parameter list", "Module M\nSub S(ByVal a As", {"<Name>S</Name>"}, {"", "", ""}},
      {"end inside an expression", "Module M\nSub S()\nx = (1 +", {"<Name>S</Name>"}, {"", "", ""}},
      {"end inside an array initializer", "Module M\nSub S()\nDim a = {1, 2", {"<Name>S</Name>"}, {"", "", ""}},
      {"end inside an attribute", "<Assembly: A(1", {"<SourceFile"}, {""}},
      {"end inside a custom event", "Class C\nCustom Event E As H\nAddHandler(ByVal v As H)\n",
       {"<Name>C</Name>", "<Name>E</Name>", "<AddHandlerDeclaration>"},
       {"'AddHandler' opened on line 3 is not closed", "'Event' opened on line 2 is not closed",
        "'Custom Event' lacks its RemoveHandler and RaiseEvent", "'Class' opened on line 1 is not closed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = parse_extended(c.source);
    ASSERT_EQ(p.result, ParseResult::Accepted);
    for (const std::string& part : c.kept) EXPECT_NE(p.output.find(part), std::string::npos) << part << "\n" << p.output;
    std::vector<std::string> messages;
    for (const std::string& r : p.reports()) messages.push_back(test::message_of(r));
    ASSERT_EQ(messages.size(), c.messages.size()) << ::testing::PrintToString(messages);
    for (std::size_t i = 0; i < messages.size(); ++i) {
      if (!c.messages[i].empty()) {
        EXPECT_EQ(messages[i], c.messages[i]);
      }
    }
  }
}

// The default language keeps its outcome for the same inputs.
TEST(Recovery, TheDefaultLanguageStillAbandonsAnOpenBlock) {
  auto p = test::parse_text("Module M\nSub S()\nx = 1\n");
  EXPECT_EQ(p.result, ParseResult::Abandoned);
  EXPECT_TRUE(p.output.empty());
  auto e = parse_extended("Module M\nSub S()\nx = 1\n");
  EXPECT_EQ(e.result, ParseResult::Accepted);
}

}  // namespace
}  // namespace qv
