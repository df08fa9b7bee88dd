// Conditional compilation: directive expressions and the branches they pick.

#include <gtest/gtest.h>

#include <string>

#include "parser/conditional.h"
#include "tests/parser/parse_helpers.h"

namespace qv {
namespace {

// Translates source with conditional compilation and the given defines.
test::Parsed parse_conditional(std::string source, std::vector<std::pair<std::string, std::string>> defines = {}) {
  test::Parsed p;
  p.ctx = std::make_unique<Context>();
  p.ctx->settings.conditional = true;
  p.ctx->settings.defines = std::move(defines);
  auto input = Input::from_string(std::move(source));
  p.ctx->file_name.set("cc.vb");
  p.ctx->read_from(*input);
  p.result = parse(*p.ctx);
  if (p.ctx->output_text != nullptr) p.output = p.ctx->pool.flatten(p.ctx->output_text);
  return p;
}

// "#If <expression> Then" picks the first branch exactly when the
// expression is true; LEVEL is 2, NAME is "x86", FLAG is True.
TEST(Conditional, ExpressionsPickTheirBranch) {
  const struct {
    const char* expression;
    bool active;
  } cases[] = {
      {"FLAG", true},
      {"Not FLAG", false},
      {"UNDEFINED", false},
      {"UNDEFINED = Nothing", true},
      {"LEVEL = 2", true},
      {"LEVEL + 1 * 2 = 4", true},
      {"(LEVEL + 1) * 2 = 6", true},
      {"7 \\ 2 = 3 And 7 Mod 2 = 1", true},
      {"LEVEL / 4 = 0.5", true},
      {"LEVEL >= 3 OrElse NAME = \"x86\"", true},
      {"NAME & \"-\" & LEVEL = \"x86-2\"", true},
      {"NAME <> \"x86\"", false},
      {"True Xor FLAG", false},
      {"Not LEVEL = 2 Or FLAG And False", false},
      {"-LEVEL < 0 AndAlso &H10 = 16", true},
  };
  for (const auto& c : cases) {
    const std::string source = std::string("#If ") + c.expression +
                               " Then\nModule Yes\nEnd Module\n#Else\nModule No\nEnd Module\n#End If\n";
    auto p = parse_conditional(source, {{"LEVEL", "2"}, {"NAME", "\"x86\""}, {"FLAG", ""}});
    EXPECT_TRUE(p.reports().empty()) << c.expression;
    const bool yes = p.output.find("<Name>Yes</Name>") != std::string::npos;
    const bool no = p.output.find("<Name>No</Name>") != std::string::npos;
    EXPECT_EQ(yes, c.active) << c.expression;
    EXPECT_EQ(no, !c.active) << c.expression;
  }
}

TEST(Conditional, UnevaluableDirectivesAreReportedAndInactive) {
  for (const char* expression : {"1 / 0", "\"text\"", "\"a\" * 2", "0 Mod 0", "Me"}) {
    auto p = parse_conditional(std::string("#If ") + expression + " Then\nModule Lost\nEnd Module\n#End If\n");
    ASSERT_EQ(p.reports().size(), 1u) << expression;
    EXPECT_NE(p.reports()[0].find("cc.vb line 1"), std::string::npos) << p.reports()[0];
    EXPECT_EQ(p.output.find("<Name>Lost</Name>"), std::string::npos) << expression;
    EXPECT_EQ(test::count_of(p.output, "<InactiveLine"), 2) << expression;
  }
}

TEST(Conditional, ConstCountsFromItsLineAndNotInInactiveBranches) {
  auto p = parse_conditional(
      "#If A Then\nModule Early\nEnd Module\n#End If\n"
      "#Const A = True\n"
      "#If False Then\n#Const A = False\n#End If\n"
      "#If A Then\nModule Late\nEnd Module\n#End If\n");
  EXPECT_TRUE(p.reports().empty());
  EXPECT_EQ(p.output.find("<Name>Early</Name>"), std::string::npos);
  EXPECT_NE(p.output.find("<Name>Late</Name>"), std::string::npos);
  EXPECT_NE(p.output.find("<![CDATA[#Const A = False]]>"), std::string::npos);
}

TEST(Conditional, OnlyOneBranchOfABlockIsActive) {
  auto p = parse_conditional(
      "#If A Then\nModule One\nEnd Module\n#ElseIf B Then\nModule Two\nEnd Module\n"
      "#ElseIf True Then\nModule Three\nEnd Module\n#Else\nModule Four\nEnd Module\n#End If\n",
      {{"B", ""}});
  EXPECT_EQ(p.output.find("<Name>One</Name>"), std::string::npos);
  EXPECT_NE(p.output.find("<Name>Two</Name>"), std::string::npos);
  EXPECT_EQ(p.output.find("<Name>Three</Name>"), std::string::npos);
  EXPECT_EQ(p.output.find("<Name>Four</Name>"), std::string::npos);
}

TEST(Conditional, AnInactiveLineLeavesALaterCommentOfTheSameTextAlone) {
  // The inactive line " x" and the comment text " x" are the same text.
  auto p = parse_conditional("#If False Then\n x\n#End If\n' x\nModule M\nEnd Module\n");
  EXPECT_EQ(test::count_of(p.output, "<InactiveLine"), 1);
  EXPECT_EQ(test::count_of(p.output, "<CommentLine"), 1);
}

TEST(Conditional, WithoutTheSettingEveryBranchIsCode) {
  auto p = test::parse_text("#If False Then\nModule One\nEnd Module\n#End If\n");
  EXPECT_NE(p.output.find("<Name>One</Name>"), std::string::npos);
  EXPECT_EQ(p.output.find("<InactiveLine"), std::string::npos);
}

}  // namespace
}  // namespace qv
