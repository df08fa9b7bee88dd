// The text builders that rule actions share.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parser/actions.h"
#include "scanner/scanner.h"

namespace qv {
namespace {

class TestActions final : public Actions {
 public:
  using Actions::Actions;
  void run(int, SemanticValue*, SemanticValue&) override {}
};

class ActionsTest : public ::testing::Test {
 protected:
  // Scans the first `tokens` tokens of source.
  void scan(std::string source, int tokens) {
    input_ = Input::from_string(std::move(source));
    ctx_.read_from(*input_);
    for (int i = 0; i < tokens; ++i) ctx_.scanner.lex();
  }
  std::string str(Text t) { return t == nullptr ? "<null>" : ctx_.pool.flatten(t); }
  Text text(const char* s) { return s == nullptr ? nullptr : ctx_.pool.copy(s); }

  Context ctx_;
  TestActions actions_{ctx_};
  std::unique_ptr<Input> input_;
};

TEST_F(ActionsTest, InternalErrorCountsAndQuotesTheTokenText) {
  // Two line terminators, then the string literal: line 3, LN 2.
  scan("\n\n\"a]]>b\"\n", 3);
  EXPECT_EQ(str(actions_.internal_error_element("With", "end with")),
            "<InternalError LineNumber='2'><![CDATA[error parsing With (skip to end with) : "
            "\"a]]]]><![CDATA[>b\"]]></InternalError>");
  scan("Loop\n", 1);
  EXPECT_EQ(str(actions_.internal_error_element("Do", "Loop")),
            "<InternalError LineNumber='0'><![CDATA[error parsing Do (skip to Loop) : Loop]]></InternalError>");
  EXPECT_EQ(ctx_.error_count, 2);
}

// The elements of a line share its attribute; another line, or the same
// line after the pool was freed, gets its own.
TEST_F(ActionsTest, LineNumberAttributeIsMadeOncePerLine) {
  scan("a\nb\n", 2);
  const Text first = actions_.line_number();
  EXPECT_EQ(str(first), " LineNumber='1'");
  EXPECT_EQ(actions_.line_number(), first);
  scan("a\nb\nc\n", 4);
  EXPECT_EQ(str(actions_.line_number()), " LineNumber='2'");
  ctx_.clear();
  scan("a\nb\nc\n", 4);
  const Text again = actions_.line_number();
  EXPECT_EQ(str(again), " LineNumber='2'");
  ctx_.pool.copy(std::string(64, 'x'));  // whatever the freed arena held is gone
  EXPECT_EQ(str(actions_.line_number()), " LineNumber='2'");
}

TEST_F(ActionsTest, NumericLiteralParts) {
  SemanticValue full;
  full.sign() = text("-");
  full.value() = text("12");
  full.exponent() = text("E3");
  full.type_char() = text("&");
  EXPECT_EQ(str(actions_.literal_sign(full)), "<LiteralSign>-</LiteralSign>");
  EXPECT_EQ(str(actions_.literal_value(full)), "<LiteralValue>12</LiteralValue>");
  EXPECT_EQ(str(actions_.literal_exponent(full)), "<LiteralExponent>E3</LiteralExponent>");
  EXPECT_EQ(str(actions_.literal_type(full)), "<LiteralType>&amp;</LiteralType>");
  EXPECT_EQ(str(actions_.signed_label(full)), "-12");

  SemanticValue bare;
  bare.value() = text("7");
  for (Text part : {actions_.literal_sign(bare), actions_.literal_exponent(bare), actions_.literal_type(bare)}) {
    EXPECT_EQ(str(part), "");  // empty, never null: a null would end a join
  }
  EXPECT_EQ(str(actions_.signed_label(bare)), "7");
  bare.type_char() = text("UL");
  EXPECT_EQ(str(actions_.literal_type(bare)), "<LiteralType>UL</LiteralType>");
}

TEST_F(ActionsTest, DateLiteral) {
  SemanticValue date;
  date.month() = 12;
  date.day() = 31;
  date.year() = 1999;
  date.hour() = 23;
  date.minute() = 0;
  date.second() = 5;
  EXPECT_EQ(str(actions_.date_literal(date)),
            "<DateLiteral><Month>12</Month><Day>31</Day><Year>1999</Year><Hour>23</Hour><Minute>0</Minute>"
            "<Second>5</Second></DateLiteral>");
}

TEST_F(ActionsTest, OmittedArgumentsBecomeEmptyElements) {
  EXPECT_EQ(str(actions_.argument_or_empty(text(""))), "<Argument></Argument>");
  EXPECT_EQ(str(actions_.argument_or_empty(nullptr)), "<Argument></Argument>");
  EXPECT_EQ(str(actions_.argument_or_empty(text("<Argument>x</Argument>"))), "<Argument>x</Argument>");
}

TEST_F(ActionsTest, JoinStopsAtTheFirstNull) {
  Text a = text("a");
  EXPECT_EQ(str(actions_.J("<", a, ">")), "<a>");
  EXPECT_EQ(str(actions_.J({"<", a, nullptr, ">"})), "<a");
  EXPECT_EQ(actions_.J(nullptr, a), nullptr);
}

}  // namespace
}  // namespace qv
