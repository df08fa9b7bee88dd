// The library's own view of positions: the token stream with byte ranges,
// and the places where a document writes children out of source order.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <quilvane/quilvane.h>

namespace qv {

// One token as the parser is handed it (the code after conditional
// compilation, so an inactive line is a COMMENT), with its byte range in
// the input as read.
struct SourceToken {
  int code = 0;
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Calls each for every token of source, up to and including the end code,
// read with the options' language and conditional compilation.  Returns
// false when the input could not be read.
bool for_each_source_token(std::string_view source, const quilvane::Options& options,
                           const std::function<void(const SourceToken&)>& each);

// The byte ranges of source that the parser read but gave up without an
// InternalError in their place (the blocks left open at the end of the
// input): tokens there were not consumed.  Runs a parse of its own.
std::vector<std::pair<std::size_t, std::size_t>> given_up_input(std::string_view source,
                                                                 const quilvane::Options& options);

// A place where the document writes children out of source order: inside
// one of parents, a child named in earlier stands before siblings named in
// later, although in the source it follows them.  Names are separated by
// spaces.  docs/vocabulary.md lists the same rows, each with an example (a
// test holds the lists equal).
struct PositionReordering {
  std::string_view parents;
  std::string_view earlier;
  std::string_view later;
};

std::span<const PositionReordering> position_reorderings();

}  // namespace qv
