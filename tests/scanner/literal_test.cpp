// Numeric and date literals as the scanner takes them apart, and token names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dump_helpers.h"
#include "scanner/literals.h"
#include "scanner/tokens.h"

namespace qv::test {
namespace {

std::string single_token(const std::string& token, const std::string& value) {
  return lines({"1 " + token + " " + value, "1 LINE_TERMINATOR", "1 $"});
}

TEST(Literals, NumericParts) {
  struct Row {
    const char* text;
    const char* token;
    const char* parts;  // sign|value|exponent|type_char
  };
  const Row rows[] = {
      {"42", "INTEGRAL_LITERAL", "|42||"},
      {"-42", "INTEGRAL_LITERAL", "-|42||"},
      {"10L", "INTEGRAL_LITERAL", "|10||L"},
      {"10&", "INTEGRAL_LITERAL", "|10||&"},
      {"10l", "INTEGRAL_LITERAL", "|10l||"},
      {"10%", "INTEGRAL_LITERAL", "|10||%"},
      {"1.5", "FLOATING_POINT_LITERAL", "|1.5||"},
      {"1.5E+10R", "FLOATING_POINT_LITERAL", "|1.5|+10|R"},
      {"-1.5E-10", "FLOATING_POINT_LITERAL", "-|1.5|-10|"},
      {"1.5e10", "FLOATING_POINT_LITERAL", "|1.5e10||"},
      {"1.5E10f", "FLOATING_POINT_LITERAL", "|1.5|10f|"},
      {".5F", "FLOATING_POINT_LITERAL", "|.5||F"},
      {"1D", "FLOATING_POINT_LITERAL", "|1||D"},
      {"3E5", "FLOATING_POINT_LITERAL", "|3|5|"},
      {"1e5", "FLOATING_POINT_LITERAL", "|1e5||"},
      {"12#", "FLOATING_POINT_LITERAL", "|12||#"},
      {"&H1F", "HEXADECIMAL_LITERAL", "|1F||"},
      {"&HE5", "HEXADECIMAL_LITERAL", "|E5||"},
      {"&HFF&", "HEXADECIMAL_LITERAL", "|FF||&"},
      {"+&H1S", "HEXADECIMAL_LITERAL", "+|1||S"},
      {"&h1s", "HEXADECIMAL_LITERAL", "|1||s"},
      {"&H1l", "HEXADECIMAL_LITERAL", "|1l||"},
      {"&O17L", "OCTAL_LITERAL", "|17||L"},
      {"-&O7", "OCTAL_LITERAL", "-|7||"},
      {"&o17l", "OCTAL_LITERAL", "|17l||"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(dump(r.text), single_token(r.token, r.parts));
  }
}

TEST(Literals, DateParts) {
  struct Row {
    const char* text;
    const char* parts;  // month day year hour minute second
  };
  const Row rows[] = {
      {"#1/2/2003#", "1 2 2003 0 0 0"},
      {"#2003-01-02#", "2003 1 2 0 0 0"},
      {"#1-2-3#", "1 2 3 0 0 0"},
      {"#12:30 PM#", "1 1 1 24 30 0"},
      {"#12:00 AM#", "1 1 1 12 0 0"},
      {"#5 PM#", "1 1 1 17 0 0"},
      {"#5:30#", "1 1 1 5 30 0"},
      {"#13:05#", "1 1 1 13 5 0"},
      {"#1/2/2003 12:30:45 AM#", "1 2 2003 12 30 45"},
      {"#1/2/2003 5:07:09 pm#", "1 2 2003 17 7 9"},
      {"#  1/2/2003   5pm  #", "1 2 2003 17 0 0"},
      // Digit runs wrap in 32 bits.
      {"#4294967297:00#", "1 1 1 1 0 0"},
      {"#2147483648:00#", "1 1 1 -2147483648 0 0"},
      {"#2147483647 PM#", "1 1 1 -2147483637 0 0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(dump(r.text), single_token("DATE_LITERAL", r.parts));
  }
  EXPECT_EQ(dump("#1/2/2003 _\n 12:30 PM#"),
            lines({"2 DATE_LITERAL 1 2 2003 24 30 0", "2 LINE_TERMINATOR", "2 $"}));
  // Longer than any fixed working area: read in place.
  const std::string wide = "#1/2/2003" + std::string(200, ' ') + "7:08 PM#";
  EXPECT_EQ(dump(wide), single_token("DATE_LITERAL", "1 2 2003 19 8 0"));
}

TEST(Literals, ParseDigits) {
  struct Row {
    const char* text;
    std::int32_t value;
    std::size_t count;
  };
  const Row rows[] = {
      {"", 0, 0},         {"x1", 0, 0},
      {"0042:", 42, 4},   {"2147483647", 2147483647, 10},
      {"2147483648", INT32_MIN, 10},
      {"99999999999", 1215752191, 11},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::size_t n = 99;
    EXPECT_EQ(parse_digits(r.text, &n), r.value);
    EXPECT_EQ(n, r.count);
  }
}

TEST(Tokens, DisplayNames) {
  struct Row {
    int code;
    const char* name;
  };
  const Row rows[] = {
      {0, "$"},
      {'=', "'='"},
      {'(', "'('"},
      {'!', "'!'"},
      {'}', "'}'"},
      {'\\', "'\\\\'"},
      {'#', "$undefined."},
      {';', "$undefined."},
      {'a', "$undefined."},
      {255, "$undefined."},
      {256, "error"},
      {257, "INTEGRAL_LITERAL"},
      {272, "IDENTIFIER"},
      {300, "STAR_EQUAL"},
      {307, "LINE_TERMINATOR"},
      {421, "REM"},
      {460, "NARROWING"},
      {469, "LOWER_THAN_ELSE"},
      {470, "\"IsFalse\""},
      {471, "\"IsTrue\""},
      {472, "$undefined."},
      {-1, "$undefined."},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(token_display_name(r.code), r.name) << r.code;
  }
  EXPECT_EQ(END_IF, 281);
  EXPECT_EQ(PROTECTED_FRIEND, 298);
  EXPECT_EQ(ADDHANDLER, 308);
  EXPECT_EQ(NARROWING, 460);
}

}  // namespace
}  // namespace qv::test
