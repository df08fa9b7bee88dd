// Conditional compilation: directive expressions and the branches they pick.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "parser/conditional.h"
#include "tests/parser/parse_helpers.h"

namespace qv {
namespace {

// Translates source with conditional compilation and the given defines.
test::Parsed parse_conditional(std::string source, std::vector<quilvane::Define> defines = {},
                               Language language = Language::Default) {
  test::Parsed p;
  p.ctx = std::make_unique<Context>();
  p.ctx->settings.conditional = true;
  p.ctx->settings.language = language;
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

// The extended language's directive expressions: ^, << and >>, dates and
// the conversion functions; the default language reports each of them.
TEST(Conditional, ExtendedExpressionsPickTheirBranch) {
  const struct {
    const char* expression;
    bool active;
  } cases[] = {
      {"2 ^ 10 = 1024", true},
      {"-2 ^ 2 = -4", true},
      {"2 ^ -1 = 0.5", true},
      {"2 ^ 3 ^ 2 = 64", true},
      {"1 << 4 = 16 And 256 >> 4 = 16", true},
      {"1 << 65 = 2", true},
      {"1 + 1 << 2 = 8", true},
      {"#1/2/2003# = #1/2/2003#", true},
      {"#1/2/2003# < #1/3/2003# AndAlso #12/31/2002# < #1/1/2003#", true},
      {"#1/2/2003 10:00 AM# > #1/2/2003 9:30 AM#", true},
      {"CDate(\"1/2/2003\") = #1/2/2003#", true},
      {"CStr(#1/2/2003#) = \"1/2/2003\"", true},
      {"CInt(\"42\") = 42 And CInt(2.5) = 2 And CInt(3.5) = 4", true},
      {"CLng(LEVEL) * CShort(3) = 6", true},
      {"CByte(255) = 255 And CSByte(-128) < 0 And CUShort(65535) > 0", true},
      {"CUInt(1) + CULng(1) = 2", true},
      {"CStr(LEVEL) & CStr(True) = \"2True\"", true},
      {"CBool(LEVEL) And Not CBool(0)", true},
      {"CSng(0.5) + CDbl(0.25) + CDec(0.25) = 1", true},
      {"CChar(\"xyz\") = \"x\" And CObj(LEVEL) = 2", true},
      {"CByte(True) = 255", true},
      {"\xE2\x80\x9Cx86\xE2\x80\x9D = NAME", true},
  };
  for (const auto& c : cases) {
    const std::string source = std::string("#If ") + c.expression +
                               " Then\nModule Yes\nEnd Module\n#Else\nModule No\nEnd Module\n#End If\n";
    auto p = parse_conditional(source, {{"LEVEL", "2"}, {"NAME", "\"x86\""}}, Language::Extended);
    EXPECT_TRUE(p.reports().empty()) << c.expression << ": " << (p.reports().empty() ? "" : p.reports()[0]);
    EXPECT_EQ(p.output.find("<Name>Yes</Name>") != std::string::npos, c.active) << c.expression;
    EXPECT_EQ(p.output.find("<Name>No</Name>") != std::string::npos, !c.active) << c.expression;
    auto base = parse_conditional(source, {{"LEVEL", "2"}, {"NAME", "\"x86\""}});
    EXPECT_FALSE(base.reports().empty()) << c.expression;
  }
  for (const char* expression : {"CByte(256)", "CInt(\"x\")", "CDate(\"soon\")", "#1/2/2003# = 1", "#1/2/2003#",
                                 "CChar(1)", "CUInt(-1)", "CLng(1) << #1/2/2003#"}) {
    auto p = parse_conditional(std::string("#If ") + expression + " Then\nModule Lost\nEnd Module\n#End If\n", {},
                               Language::Extended);
    ASSERT_FALSE(p.reports().empty()) << expression;
    EXPECT_NE(p.reports()[0].find("cannot evaluate the #If expression"), std::string::npos) << p.reports()[0];
    EXPECT_EQ(p.output.find("<Name>Lost</Name>"), std::string::npos) << expression;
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

// Unbalanced directives are syntax errors at their lines; the translation
// goes on, in both languages.
TEST(Conditional, UnbalancedDirectivesAreReportedAtTheirLines) {
  const struct {
    const char* source;
    std::vector<std::pair<int, std::string>> errors;  // line, message
    const char* kept;                                   // a module still in the document
  } cases[] = {
      {"#Else\nModule A\nEnd Module\n", {{1, "#Else without #If"}}, "A"},
      {"Module A\nEnd Module\n#ElseIf X Then\n", {{3, "#ElseIf without #If"}}, "A"},
      {"Module A\nEnd Module\n#End If\nModule B\nEnd Module\n", {{3, "#End If without #If"}}, "B"},
      {"#If True Then\nModule A\nEnd Module\n#Else\n#ElseIf X Then\n#End If\n", {{5, "#ElseIf after #Else"}}, "A"},
      {"Module A\nEnd Module\n#If True Then\n", {{3, "'#If' opened on line 3 is not closed"}}, "A"},
      {"#If True Then\n#If False Then\n#Else\nModule A\nEnd Module\n",
       {{2, "'#If' opened on line 2 is not closed"}, {1, "'#If' opened on line 1 is not closed"}},
       "A"},
      {"#If X Then\n#ElseIf Y Then\n#Else\nModule A\nEnd Module\n#End If\n", {}, "A"},
  };
  for (const Language language : {Language::Default, Language::Extended}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.source);
      auto p = parse_conditional(c.source, {}, language);
      EXPECT_EQ(p.result, ParseResult::Accepted);
      EXPECT_NE(p.output.find(std::string("<Name>") + c.kept + "</Name>"), std::string::npos);
      const auto& errors = p.ctx->syntax_errors;
      ASSERT_EQ(errors.size(), c.errors.size());
      for (std::size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i].line, c.errors[i].first);
        EXPECT_EQ(errors[i].message, c.errors[i].second);
      }
    }
  }
}

// Numbers in directives read alike whatever the locale's decimal separator.
TEST(Conditional, NumbersInDirectivesIgnoreTheLocale) {
  const char* const previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
               std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
#ifdef QV_TEST_LOCALE_DIR
  if (!comma) {
    // The build makes one when the system has none; glibc reads LOCPATH at each call.
    setenv("LOCPATH", QV_TEST_LOCALE_DIR, 1);
    comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
  }
#endif
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
  auto p = parse_conditional("#If LEVEL = 2.5 And 1.5E1 = 15 Then\nModule Yes\nEnd Module\n#End If\n",
                             {{"LEVEL", "2.5"}});
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_TRUE(p.reports().empty());
  EXPECT_NE(p.output.find("<Name>Yes</Name>"), std::string::npos);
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
