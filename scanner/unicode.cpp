#include "scanner/unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace qv {

namespace {

bool is_letter(UChar32 c) {
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_LETTER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool is_part(UChar32 c) {
  if (is_letter(c)) return true;
  switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
      return true;
    default:
      return false;
  }
}

bool is_ascii_letter(UChar32 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::size_t wide_identifier_length(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  std::int32_t end = 0;  // the end of the identifier so far
  bool wide = false;
  bool first = true;
  while (at < length) {
    const std::int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(s, at, length, c);
    if (c < 0) break;  // not UTF-8
    bool ok = false;
    if (first) {
      ok = c == '_' || is_ascii_letter(c) || (c >= 0x80 && is_letter(c));
      first = false;
    } else if (c < 0x80) {
      ok = is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_';
    } else {
      ok = is_part(c);
    }
    if (!ok) {
      at = start;
      break;
    }
    if (c >= 0x80) wide = true;
    end = at;
  }
  return wide ? static_cast<std::size_t>(end) : 0;
}

}  // namespace qv
