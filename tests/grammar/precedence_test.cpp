// Operator grouping: each row is a source expression and the grouping the
// document must show for it, read back from the document's XML.
#include <gtest/gtest.h>

#include <string>

#include "tests/grammar/translate.h"

namespace {

using qv::testing::RenderFirstAssignment;
using qv::testing::Translate;

std::string InSub(const std::string& statement) {
  return "Module M\nSub S()\n" + statement + "\nEnd Sub\nEnd Module\n";
}

struct Row {
  const char* source;
  const char* grouping;
};

void PrintTo(const Row& row, std::ostream* os) { *os << "«" << row.source << "»"; }

class Grouping : public ::testing::TestWithParam<Row> {};

TEST_P(Grouping, DocumentShowsTheGrouping) {
  const Row& row = GetParam();
  const auto result = Translate(InSub(std::string("x = ") + row.source));
  ASSERT_TRUE(result.accepted);
  ASSERT_TRUE(result.reports.empty()) << result.reports.front();
  EXPECT_EQ(RenderFirstAssignment(result.document), row.grouping);
}

// The rules that tie the levels together.
INSTANTIATE_TEST_SUITE_P(Consequences, Grouping, ::testing::Values(
    Row{"a + b * c", "(a + (b * c))"},
    Row{"-a ^ b", "(-(a ^ b))"},
    Row{"-a * b", "((-a) * b)"},
    Row{"a ^ -b ^ c", "(a ^ (-(b ^ c)))"},
    Row{"a * -b ^ c", "(a * (-(b ^ c)))"},
    Row{"- - a", "(-(-a))"},
    Row{"Not a = b", "(Not (a = b))"},
    Row{"Not a And b", "((Not a) And b)"},
    Row{"Not a And Not b", "((Not a) And (Not b))"},
    Row{"a ^ Not b * c", "(a ^ (Not (b * c)))"},
    Row{"a * Not b + c Or d", "((a * (Not (b + c))) Or d)"},
    Row{"Not Not a", "(Not (Not a))"},
    Row{"a = Not b = c", "(a = (Not (b = c)))"},
    Row{"a And Not b Or c", "((a And (Not b)) Or c)"},
    Row{"a Or b Xor c", "((a Or b) Xor c)"},
    Row{"a Xor b Or c", "(a Xor (b Or c))"},
    Row{"a OrElse b AndAlso c", "(a OrElse (b AndAlso c))"},
    Row{"a \\ b * c", "(a \\ (b * c))"},
    Row{"a Mod b \\ c", "(a Mod (b \\ c))"},
    Row{"a & b + c", "(a & (b + c))"},
    Row{"a + b << c", "((a + b) << c)"},
    Row{"a = b And c", "((a = b) And c)"},
    Row{"TypeOf a Is T And b", "((TypeOf a Is T) And b)"},
    Row{"TypeOf a IsNot T Or b", "((TypeOf a Is T) Or b)"},
    Row{"-a.b(1)", "(-a.b(1))"},
    Row{"-CInt(a) ^ b", "(-(Cast(a) ^ b))"}));

// Is and IsNot: one operand on the left, levels 1 to 8 on the right.
INSTANTIATE_TEST_SUITE_P(IsAndIsNot, Grouping, ::testing::Values(
    Row{"a Is b + c", "(a Is (b + c))"},
    Row{"a Is b << c", "(a Is (b << c))"},
    Row{"a Is b & c", "(a Is (b & c))"},
    Row{"a Is b = c", "((a Is b) = c)"},
    Row{"a Is b Like c", "((a Is b) Like c)"},
    Row{"a Is b And c", "((a Is b) And c)"},
    Row{"a IsNot b Or c", "((a IsNot b) Or c)"},
    Row{"a + b Is c", "(a + (b Is c))"},
    Row{"a Is b Is c", "(a Is (b Is c))"},
    Row{"a IsNot b IsNot c", "(a IsNot (b IsNot c))"},
    Row{"-a Is b", "(-(a Is b))"},
    Row{"Not a Is b", "(Not (a Is b))"},
    Row{"a = b Is c", "(a = (b Is c))"},
    Row{"(a) Is Nothing", "([a] Is Nothing)"},
    Row{"Me IsNot Nothing And b", "((Me IsNot Nothing) And b)"}));

// Every binary level groups from the left; operators of one level mix freely.
INSTANTIATE_TEST_SUITE_P(LeftToRight, Grouping, ::testing::Values(
    Row{"a ^ b ^ c", "((a ^ b) ^ c)"},
    Row{"a * b / c", "((a * b) / c)"},
    Row{"a / b * c", "((a / b) * c)"},
    Row{"a \\ b \\ c", "((a \\ b) \\ c)"},
    Row{"a Mod b Mod c", "((a Mod b) Mod c)"},
    Row{"a - b - c", "((a - b) - c)"},
    Row{"a - b + c", "((a - b) + c)"},
    Row{"a & b & c", "((a & b) & c)"},
    Row{"a << b >> c", "((a << b) >> c)"},
    Row{"a = b = c", "((a = b) = c)"},
    Row{"a < b <> c", "((a < b) <> c)"},
    Row{"a >= b Like c", "((a >= b) Like c)"},
    Row{"a Like b <= c", "((a Like b) <= c)"},
    Row{"a > b = c", "((a > b) = c)"},
    Row{"a And b AndAlso c", "((a And b) AndAlso c)"},
    Row{"a AndAlso b And c", "((a AndAlso b) And c)"},
    Row{"a OrElse b Or c", "((a OrElse b) Or c)"},
    Row{"a Xor b Xor c", "((a Xor b) Xor c)"}));

// Each level against the next looser one, in both orders.
INSTANTIATE_TEST_SUITE_P(AdjacentLevels, Grouping, ::testing::Values(
    Row{"a ^ b * c", "((a ^ b) * c)"},
    Row{"a * b ^ c", "(a * (b ^ c))"},
    Row{"a * b \\ c", "((a * b) \\ c)"},
    Row{"a \\ b Mod c", "((a \\ b) Mod c)"},
    Row{"a Mod b - c", "((a Mod b) - c)"},
    Row{"a - b Mod c", "(a - (b Mod c))"},
    Row{"a + b & c", "((a + b) & c)"},
    Row{"a & b << c", "((a & b) << c)"},
    Row{"a << b & c", "(a << (b & c))"},
    Row{"a << b = c", "((a << b) = c)"},
    Row{"a = b << c", "(a = (b << c))"},
    Row{"a And b Or c", "((a And b) Or c)"},
    Row{"a Or b And c", "(a Or (b And c))"},
    Row{"a Xor b And c", "(a Xor (b And c))"},
    Row{"a And b Xor c", "((a And b) Xor c)"}));

// A sign written straight after an operand is the binary operator.
INSTANTIATE_TEST_SUITE_P(SignAfterOperand, Grouping, ::testing::Values(
    Row{"a-1", "(a - 1)"},
    Row{"a -1", "(a - 1)"},
    Row{"a+1", "(a + 1)"},
    Row{"a-1*b", "(a - (1 * b))"},
    Row{"a-b-c", "((a - b) - c)"},
    Row{"1-2", "(1 - 2)"},
    Row{"1.5-2", "(1.5 - 2)"},
    Row{"f(x)-1", "(f(x) - 1)"},
    Row{"(a)-1", "([a] - 1)"},
    Row{"\"s\"-1", "(\"s\" - 1)"},
    Row{"True-1", "(True - 1)"},
    Row{"Me.a-1", "(Me.a - 1)"},
    Row{"a.Class-1", "(a.Class - 1)"},
    Row{"a!Step-1", "(a!Step - 1)"},
    Row{"a!b-1", "(a!b - 1)"},
    Row{"a*-1", "(a * -1)"},
    Row{"a - -1", "(a - -1)"},
    Row{"a ^-2", "(a ^ -2)"},
    Row{"-1 - a", "(-1 - a)"}));

// Sources that the expression categories do not accept.
class Rejected : public ::testing::TestWithParam<const char*> {};

TEST_P(Rejected, GivesASyntaxError) {
  const auto result = Translate(InSub(std::string("x = ") + GetParam()));
  EXPECT_FALSE(result.reports.empty());
  EXPECT_GE(result.error_count, 1);
}

INSTANTIATE_TEST_SUITE_P(Categories, Rejected, ::testing::Values(
    "TypeOf a Is T Is b",   // a type test is no operand of Is
    "a.New",                // New is no member name
    "MyBase.New",           // the constructor call is a statement of its own
    "MyBase",               // MyBase stands only before '.'
    "a Is",                 // Is needs its right side
    "New"));

}  // namespace
