// The name characters beyond ASCII, read from the table made at build time,
// against ICU's own classes for every code point: a range cut one short or
// merged one too far shows here.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

#include "runtime/utf8.h"
#include "scanner/unicode.h"

namespace {

bool IcuLetter(UChar32 c) {
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER: case U_OTHER_LETTER: case U_LETTER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool IcuPart(UChar32 c) {
  if (IcuLetter(c)) return true;
  switch (u_charType(c)) {
    case U_NON_SPACING_MARK: case U_COMBINING_SPACING_MARK: case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
      return true;
    default:
      return false;
  }
}

TEST(UnicodeClasses, EveryCodePointAsIcuClassesIt) {
  int wrong_start = 0, wrong_part = 0;
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // no UTF-8 form
    std::string ch;
    qv::append_utf8(ch, static_cast<std::uint32_t>(c));
    // Alone: a name only when c starts one.
    const bool starts = qv::wide_identifier_length(ch) == ch.size();
    if (starts != IcuLetter(c) && ++wrong_start <= 5) ADD_FAILURE() << std::hex << "U+" << c << " as a start";
    // After a letter: a name of both when c continues one.
    const std::string word = "a" + ch;
    const bool continues = qv::wide_identifier_length(word) == word.size();
    if (continues != IcuPart(c) && ++wrong_part <= 5) ADD_FAILURE() << std::hex << "U+" << c << " as a part";
  }
  EXPECT_EQ(wrong_start, 0);
  EXPECT_EQ(wrong_part, 0);
}

}  // namespace
