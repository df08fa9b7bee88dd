// The parse engine on the translator's grammar: acceptance, syntax error
// messages and recovery, the stack limit, and when actions run.

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/parser/parse_helpers.h"

namespace qv::test {
namespace {

std::string in_sub(const std::string& body) { return "Module M\nSub S()\n" + body + "End Sub\nEnd Module\n"; }

std::vector<std::string> messages(const Parsed& p) {
  std::vector<std::string> out;
  for (const auto& r : p.reports()) out.push_back(message_of(r));
  return out;
}

TEST(Engine, AcceptsInputWithoutCode) {
  for (const char* source : {"", "\n\n", "' only a comment\n\n"}) {
    Parsed p = parse_text(source);
    EXPECT_EQ(p.result, ParseResult::Accepted) << source;
    EXPECT_TRUE(p.reports().empty()) << source;
    EXPECT_EQ(p.output.rfind("<SourceFile", 0), 0u) << p.output;
    EXPECT_TRUE(p.output.ends_with("</SourceFile>\n")) << p.output;
  }
}

constexpr ParseResult kAccepted = ParseResult::Accepted;
constexpr ParseResult kAbandoned = ParseResult::Abandoned;

struct ErrorCase {
  const char* name;
  std::string source;
  ParseResult result;
  std::vector<std::string> messages;
  int errors;  // InternalError elements built
  int kept;    // of those, the ones still in the document
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, ReportAndRecover) {
  const ErrorCase& c = GetParam();
  Parsed p = parse_text(c.source);
  EXPECT_EQ(p.result, c.result);
  EXPECT_EQ(messages(p), c.messages);
  EXPECT_EQ(p.ctx->error_count, c.errors);
  EXPECT_EQ(count_of(p.output, "<InternalError"), c.kept);
  if (c.result != ParseResult::Accepted) {
    EXPECT_EQ(p.ctx->output_text, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Errors,
    ::testing::Values(
        // Five or more expected terminals: no list.
        ErrorCase{"ManyExpected", in_sub("x = = 1\n"), kAccepted, {"parse error, unexpected '='"}, 1, 1},
        ErrorCase{"FiveExpected", "Namespace N )\nEnd Namespace\n", kAccepted, {"parse error, unexpected ')'"}, 1, 1},
        ErrorCase{"ErrorTokenListed", "Module M\nSub =\nEnd Sub\nEnd Module\n", kAccepted,
                  {"parse error, unexpected '=', expecting error or IDENTIFIER or NEW"}, 1, 1},
        ErrorCase{"LineEndExpected", in_sub("Try =\nEnd Try\n"), kAccepted,
                  {"parse error, unexpected '=', expecting error or COMMENT or LINE_TERMINATOR or ':'"}, 1, 1},
        // The second error comes before three tokens were shifted: no message.
        ErrorCase{"TwoBadLinesInARow", in_sub("x = =\n=\ny = 2\n"), kAccepted, {"parse error, unexpected '='"}, 2, 2},
        // The second error drops the block so far, the first InternalError with it.
        ErrorCase{"ErrorsFarApart", in_sub("x = =\ny = 2\nz = =\n"), kAccepted,
                  {"parse error, unexpected '='", "parse error, unexpected '='"}, 2, 1},
        // Recovery lasts until three tokens have been shifted.
        ErrorCase{"TwoTokensAfterAnError", in_sub("x = =\na )\n"), kAccepted, {"parse error, unexpected '='"}, 2, 1},
        ErrorCase{"ThreeTokensAfterAnError", in_sub("x = =\na = )\n"), kAccepted,
                  {"parse error, unexpected '='", "parse error, unexpected ')'"}, 2, 1},
        ErrorCase{"UndefinedToken", in_sub("x = # 1\n"), kAccepted, {"parse error, unexpected $undefined."}, 1, 1},
        // End of input during recovery abandons the parse.
        ErrorCase{"UnclosedSub", "Module M\nSub S()\nx = 1\n", kAbandoned, {"parse error, unexpected $, expecting END_SUB"},
                  0, 0},
        ErrorCase{"EndOfInputInsideRecovery", "Module M\nSub S()\nWith =\n", kAbandoned, {"parse error, unexpected '='"}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Engine, RecoveryKeepsTheLinesAfterTheBadOne) {
  Parsed p = parse_text(in_sub("a = 1\nx = = 1\nb = 2\n"));
  ASSERT_EQ(p.result, ParseResult::Accepted);
  // The bad line's block so far is dropped; the InternalError leads the
  // collection, then b's line follows.
  std::regex shape(
      "<StatementCollection><InternalError LineNumber='4'><!\\[CDATA\\[error parsing preprocessor directive or "
      "comment line \\(skip to end of line\\) : \n\\]\\]></InternalError><StatementLine LineNumber='5'>"
      "<AssignmentStatement><AssignTo><InvocationTargetExpression><Child>b</Child>");
  EXPECT_TRUE(std::regex_search(p.output, shape)) << p.output;
  EXPECT_EQ(p.output.find("<Child>a</Child>"), std::string::npos);
}

TEST(Engine, ReportNamesFileLineAndTokenText) {
  Parsed p = parse_text(in_sub("x = = 1\n"), "dir/file.vb");
  ASSERT_EQ(p.reports().size(), 1u);
  EXPECT_EQ(p.reports()[0], "ERROR DETECTED(dir/file.vb line 3): \n  parse error, unexpected '=' \nYYTEXT: =\n");
  // An unexpected line end is reported on the line after it.
  Parsed q = parse_text(in_sub("x =\n"));
  ASSERT_EQ(q.reports().size(), 1u);
  EXPECT_EQ(q.reports()[0].substr(0, q.reports()[0].find(':')), "ERROR DETECTED(test.vb line 4)");
}

TEST(Engine, ReportsReachTheHandler) {
  Context ctx;
  std::vector<std::string> handed;
  ctx.on_report = [&](const std::string& r) { handed.push_back(r); };
  auto input = Input::from_string(in_sub("x = = 1\ny = = 2\n"));
  ctx.read_from(*input);
  EXPECT_EQ(parse(ctx), ParseResult::Accepted);
  EXPECT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed, ctx.reports);
}

std::string nested(int depth) {
  return in_sub("x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + "\n");
}

TEST(Engine, StackGrowsToItsLimit) {
  // Each parenthesis holds one stack entry; the statement around them a few.
  Parsed deep = parse_text(nested(9900));
  EXPECT_EQ(deep.result, ParseResult::Accepted);
  EXPECT_TRUE(deep.reports().empty());
  EXPECT_EQ(count_of(deep.output, "<ParenthesizedExpression>"), 9900);

  Parsed too_deep = parse_text(nested(10000));
  EXPECT_EQ(too_deep.result, ParseResult::StackOverflow);
  EXPECT_EQ(messages(too_deep), std::vector<std::string>{"parser stack overflow"});
  EXPECT_EQ(too_deep.ctx->output_text, nullptr);
}

std::vector<std::string> line_numbers(const std::string& output, const std::string& element) {
  std::vector<std::string> out;
  std::regex attribute("<" + element + " LineNumber='([0-9]+)'");
  for (std::sregex_iterator it(output.begin(), output.end(), attribute), end; it != end; ++it) {
    out.push_back((*it)[1]);
  }
  return out;
}

TEST(Engine, ActionsSeeTheLineOfTheLastTokenRead) {
  // A statement line is reduced once the next line's first token is read:
  // b, followed by a blank and a comment line, takes the comment's line.
  Parsed p = parse_text(in_sub("a = 1\nb = 2\n\n' note\nc = 3\n"));
  ASSERT_EQ(p.result, ParseResult::Accepted);
  EXPECT_EQ(line_numbers(p.output, "StatementLine"), (std::vector<std::string>{"3", "6", "7"}));
  // A comment line is reduced on its own terminator, without look-ahead.
  EXPECT_EQ(line_numbers(p.output, "CommentLine"), std::vector<std::string>{"6"});
}

// Operators as a bracketed tree: (Op left right), leaves by name.
std::string grouping(const std::string& expression) {
  Parsed p = parse_text(in_sub("x = " + expression + "\n"));
  if (p.result != ParseResult::Accepted) return "no document";
  auto from = p.output.find("<AssignFrom>") + 12;
  std::string tree = p.output.substr(from, p.output.find("</AssignFrom>") - from);
  tree = std::regex_replace(tree, std::regex("<(Binary|Unary)OperatorExpression +Operator=\"(\\w+)\">"), "($2 ");
  tree = std::regex_replace(tree, std::regex("</(Binary|Unary)OperatorExpression>"), ")");
  tree = std::regex_replace(tree, std::regex("<Child>(\\w+)</Child>"), " $1 ");
  tree = std::regex_replace(tree, std::regex("<[^>]*>|\n"), "");
  tree = std::regex_replace(tree, std::regex(" +"), " ");
  tree = std::regex_replace(tree, std::regex("\\( "), "(");
  tree = std::regex_replace(tree, std::regex(" \\)"), ")");
  return tree;
}

TEST(Engine, OperatorsGroupByTheirPrecedence) {
  const std::pair<const char*, const char*> cases[] = {
      {"a + b * c", "(Add a (Multiply b c))"},
      {"a - b - c", "(Subtract (Subtract a b) c)"},
      {"a ^ b ^ c", "(Exponent (Exponent a b) c)"},
      {"-a ^ b", "(Minus (Exponent a b))"},
      {"-a * b", "(Multiply (Minus a) b)"},
      {"a \\ b * c", "(IntegerDivide a (Multiply b c))"},
      {"a Mod b \\ c", "(Modulus a (IntegerDivide b c))"},
      {"a & b + c", "(StringConcatenation a (Add b c))"},
      {"a + b << c", "(ShiftLeft (Add a b) c)"},
      {"a = b = c", "(Equal (Equal a b) c)"},
      {"Not a = b", "(Not (Equal a b))"},
      {"Not a And b", "(And (Not a) b)"},
      {"a ^ Not b * c", "(Exponent a (Not (Multiply b c)))"},
      {"a Or b Xor c", "(Xor (Or a b) c)"},
      {"a Xor b Or c", "(Xor a (Or b c))"},
      {"a OrElse b AndAlso c", "(OrElse a (AndAlso b c))"},
  };
  for (const auto& [expression, tree] : cases) EXPECT_EQ(grouping(expression), tree) << expression;
}

// The positions' records keep a span in a step from the end before and a
// short length; every span comes back as pushed, the steps and lengths at
// and past their short bounds too, whichever of a group of ends is asked.
TEST(PositionRecord, SpansComeBackAsPushed) {
  std::vector<Span> spans = {
      Span{},                   // none
      Span{7, 7},               // empty
      Span{3, 10},              // short
      Span{0, 254},             // the longest one-byte length
      Span{0, 255},             // the first kept apart in one byte
      Span{100, 100 + 65534},   // the longest two-byte length
      Span{100, 100 + 65535},   // the first kept apart in two bytes
      Span{5, 4'000'000'000u},  // very long
      Span{9, 2},               // ends before it begins
      Span{},                   // none after a far end
      Span{0, 127},             // the longest step forward from 0
      Span{0, 255},             // the first forward step kept apart
      Span{0, 127},             // the longest step back
      Span{0, 255},             // ... forward again
      Span{0, 126},             // the first backward step kept apart
      Span{0, 0xFFFFFFFFu},     // a step back past 0
  };
  // Then runs of short forward and backward steps, over several groups.
  for (std::uint32_t k = 0; k < 100; ++k) spans.push_back(Span{k * 5 + k % 7, k * 5 + 20 - (k % 3) * 11});
  PositionRecord record;
  for (int round = 0; round < 2; ++round) {
    record.clear();
    for (const Span& s : spans) {
      record.marks.push_back(s);
      record.tokens.push_back(s);
    }
    ASSERT_EQ(record.marks.size(), 1 + spans.size());  // mark 0 is none
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(record.marks[i + 1], spans[i]) << "mark " << i;
      EXPECT_EQ(record.tokens[i], spans[i]) << "token " << i;
    }
    // Given back, then used again.
    record.marks.release();
    record.tokens.release();
  }
}

}  // namespace
}  // namespace qv::test
