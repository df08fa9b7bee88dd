// --dump-tokens: the scanner's tokens of one input, one a line.
#pragma once

#include <cstdint>
#include <string>

namespace qv::cli {

// Lists path's tokens on standard output; returns the exit status.
int DumpTokens(const std::string& path, std::uint64_t max_input_size);

}  // namespace qv::cli
