// --dump-tokens: the scanner's tokens of one input, one a line.
#pragma once

#include <cstdint>
#include <string>

namespace qv::cli {

// Lists path's tokens on standard output (by the extended language's rules
// when extended is set, decoded from encoding when that is set); returns
// the exit status.
int DumpTokens(const std::string& path, std::uint64_t max_input_size, bool extended,
               const std::string& encoding);

}  // namespace qv::cli
