// A readable listing of the tokens of an input, one line per token.
#pragma once

#include <cstdio>

#include "scanner/scanner.h"

namespace qv {

// Writes "line<TAB>token<TAB>value" for every token up to and including the
// end code, by the extended language's rules when extended is set; returns
// 0, or 1 if the input could not be read.
int dump_tokens(Input& in, std::FILE* out, bool extended = false);

}  // namespace qv
