// UTF-8 encoding of code points, shared by input decoding and document repair.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Appends code point cp (at most U+10FFFF) to out as UTF-8.
void append_utf8(std::string& out, std::uint32_t cp);

}  // namespace qv
