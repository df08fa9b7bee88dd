// One translation over a caller's context, for the library's own layers
// (the host framework's translator class) that keep a context of their own.
#pragma once

#include <string>
#include <string_view>

#include <quilvane/quilvane.h>

#include "parser/context.h"

namespace qv {

// Where the document text goes: appended to text, or else sent to sink;
// parsed, when set, is told all but the document before its first byte.
struct DocumentOut {
  std::string* text = nullptr;
  const quilvane::Sink* sink = nullptr;
  const quilvane::ParsedHook* parsed = nullptr;
};

// Parses input with ctx and, when a document was made, writes its text to
// out in one pass over the rope.  Exceptions pass through.  ctx keeps the
// translation's texts (output_text, raw) until its next clear().
quilvane::Translation translate_input(Context& ctx, Input& input, std::string_view name,
                                      const quilvane::Options& options, DocumentOut out);

// The document text for t as the tool writes it: each valid UTF-8 sequence
// kept, each other byte read as Windows-1252, the control characters XML
// forbids left out.  False when the sink refused a run.  behind: a long
// document may be read by helper threads (Options::write_behind).
bool write_document(const TextPool& pool, Text t, DocumentOut out, bool behind = false);

// The same with the position attributes, from the marks ctx recorded while
// parsing an input whose bytes were raw; the record is given back once read.
bool write_document_with_positions(Context& ctx, std::string_view raw, Text t, DocumentOut out);

}  // namespace qv
