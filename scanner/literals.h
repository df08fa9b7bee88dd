// Taking apart the text of numeric and date literals into the token's slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/text.h"
#include "scanner/semantic_value.h"

namespace qv {

// Writes sign, value, exponent and type_char (null where the literal has none).
void split_numeric_literal(TextPool& pool, std::string_view text, SemanticValue& value);

// The same for an integer literal that ends in a two-letter unsigned type
// (US, UI, UL): that pair is its type_char.
void split_unsigned_literal(TextPool& pool, std::string_view text, SemanticValue& value);

// Writes month, day, year (1 without a date), hour, minute, second (0 unless
// given); a PM anywhere after the time adds 12 to the hour.
void parse_date_literal(SemanticValue& value, std::string_view text);

// The value of the run of decimal digits at the start of text, wrapping in
// 32-bit two's complement; *count receives the number of digits read.
std::int32_t parse_digits(std::string_view text, std::size_t* count);

}  // namespace qv
