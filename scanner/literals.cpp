#include "scanner/literals.h"

namespace qv {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The sets are case-sensitive on purpose: a small letter that the scanner
// accepted as a suffix stays part of the value.
constexpr std::string_view kHexEnd = "R!#@SsIL%&";
constexpr std::string_view kHexTypes = "R!#@SsIL%&";
constexpr std::string_view kOtherEnd = "EFRD!#@SIL%&";
constexpr std::string_view kOtherTypes = "FRD!#@SIL%&";

bool in(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

}  // namespace

std::int32_t parse_digits(std::string_view text, std::size_t* count) {
  std::uint32_t v = 0;
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) {
    v = v * 10u + static_cast<std::uint32_t>(text[n] - '0');
    ++n;
  }
  if (count) *count = n;
  return static_cast<std::int32_t>(v);
}

void split_numeric_literal(TextPool& pool, std::string_view text, SemanticValue& value) {
  const bool hex = text.find("&H") != std::string_view::npos || text.find("&h") != std::string_view::npos;
  const std::string_view value_end = hex ? kHexEnd : kOtherEnd;
  const std::string_view types = hex ? kHexTypes : kOtherTypes;

  value.type_char() = !text.empty() && in(types, text.back()) ? pool.copy(text.substr(text.size() - 1)) : nullptr;

  std::size_t i = 0;
  value.sign() = nullptr;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    value.sign() = pool.copy(text.substr(0, 1));
    i = 1;
  }
  if (i < text.size() && text[i] == '&') i += 2;
  if (i > text.size()) i = text.size();

  const std::size_t end = text.find_first_of(value_end, i);
  value.value() = pool.copy(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));

  value.exponent() = nullptr;
  if (end == std::string_view::npos) return;
  std::size_t k = end + 1;
  while (k < text.size() && in(types, text[k])) ++k;
  if (k >= text.size()) return;
  const std::size_t stop = text.find_first_of(types, k);
  value.exponent() = pool.copy(text.substr(k, stop == std::string_view::npos ? std::string_view::npos : stop - k));
}

void split_unsigned_literal(TextPool& pool, std::string_view text, SemanticValue& value) {
  const std::size_t digits_end = text.size() >= 2 ? text.size() - 2 : 0;
  split_numeric_literal(pool, text.substr(0, digits_end), value);
  value.type_char() = pool.copy(text.substr(digits_end));
}

void parse_date_literal(SemanticValue& value, std::string_view text) {
  value.month() = 1;
  value.day() = 1;
  value.year() = 1;
  value.hour() = 0;
  value.minute() = 0;
  value.second() = 0;

  std::size_t p = 0;
  std::size_t n = 0;
  auto skip = [&](std::size_t k) { p = p + k < text.size() ? p + k : text.size(); };
  auto read = [&]() {
    const std::int32_t v = parse_digits(text.substr(p), &n);
    p += n;
    return v;
  };

  if (text.find_first_of("-/") != std::string_view::npos) {
    while (p < text.size() && !is_digit(text[p])) ++p;
    value.month() = read();
    skip(1);
    value.day() = read();
    skip(1);
    value.year() = read();
    skip(1);
  }

  while (p < text.size() && !is_digit(text[p])) ++p;
  if (p == text.size()) return;
  std::int32_t hour = read();
  if (p < text.size() && text[p] == ':') {
    skip(1);
    value.minute() = read();
    if (p < text.size() && text[p] == ':') {
      skip(1);
      value.second() = read();
    }
  }
  if (text.find_first_of("Pp", p) != std::string_view::npos) {
    hour = static_cast<std::int32_t>(static_cast<std::uint32_t>(hour) + 12u);
  }
  value.hour() = hour;
}

}  // namespace qv
