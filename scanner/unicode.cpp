#include "scanner/unicode.h"

// ICU's header alone, for its inline UTF-8 decoding; nothing of ICU is linked.
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace qv {

namespace {

// ICU's classes, written into the build tree by unicode_classes.cpp.
struct Range {
  std::uint32_t first, last;
  std::uint8_t kind;  // 1: a letter (Lu Ll Lt Lm Lo Nl), 2: Mn Mc Nd Pc
};

constexpr Range kRanges[] = {
#include "unicode_classes.inc"
};

int kind_of(std::uint32_t c) {
  const Range* r = std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                                    [](std::uint32_t v, const Range& x) { return v < x.first; });
  if (r == std::begin(kRanges)) return 0;
  --r;
  return c <= r->last ? r->kind : 0;
}

bool is_letter(std::uint32_t c) { return kind_of(c) == 1; }

bool is_part(std::uint32_t c) { return kind_of(c) != 0; }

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
