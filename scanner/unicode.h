// The Unicode character classes of identifiers in the extended language.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv {

// The length in bytes of the identifier that starts text (UTF-8): a letter
// (Lu, Ll, Lt, Lm, Lo, Nl), or '_' followed by an identifier character,
// then letters, combining marks (Mn, Mc), digits (Nd) and connectors (Pc).
// 0 unless that identifier holds a character beyond ASCII: plain ASCII
// words are the base rules' to read (keywords among them).
std::size_t wide_identifier_length(std::string_view text);

}  // namespace qv
