// A readable listing of the tokens of an input, one line per token.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

#include "scanner/scanner.h"

namespace qv {

// Writes "line<TAB>token<TAB>value" for every token up to and including the
// end code, by the extended language's rules when extended is set; returns
// 0, or 1 if the input could not be read.
int dump_tokens(Input& in, std::FILE* out, bool extended = false);
// The same lines, each handed to write as it is made; a false from write ends
// the listing.
int dump_tokens(Input& in, const std::function<bool(std::string_view)>& write, bool extended = false);

}  // namespace qv
