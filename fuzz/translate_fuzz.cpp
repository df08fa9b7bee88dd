// Fuzz target: the whole translation of one file.  Every document must be
// well-formed, and two fresh translators (one of them streaming the document
// as the tool does) must give the same bytes, reports and outcome.  The
// extended language gives a document for every input, unless the input is
// too deep for the parser's stack or memory runs out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <quilvane/quilvane.h>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "translate_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void check(std::string_view source, const quilvane::Options& options, bool document_for_every_input = false) {
  quilvane::Translator first;
  quilvane::Translator second;
  const quilvane::Translation a = first.translate(source, "fuzz.vb", options);
  // The second streams its document, as the tool writes a file.
  std::string streamed;
  const quilvane::Translation b = second.translate(source, "fuzz.vb", options, [&](std::string_view bytes) {
    streamed.append(bytes);
    return true;
  });
  if (a.outcome != b.outcome) fail("outcomes differ", a.reason + " / " + b.reason);
  if (a.document != streamed) fail("documents differ", "");
  if (a.reports != b.reports) fail("reports differ", "");
  if (a.ok()) {
    if (a.document.empty()) fail("a document outcome without a document", "");
    const std::string problem = quilvane::check_document(a.document);
    if (!problem.empty()) fail("malformed document", problem);
  } else {
    if (!a.document.empty()) fail("a document with a failed outcome", a.reason);
    if (a.reason.empty()) fail("a failed outcome without a reason", "");
    if (document_for_every_input && a.outcome != quilvane::Outcome::StackOverflow &&
        a.outcome != quilvane::Outcome::OutOfMemory) {
      fail("no document in the extended language", a.reason);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  check(source, quilvane::Options{});
  quilvane::Options extended;
  extended.language = quilvane::Language::Extended;
  check(source, extended, true);
  // The other ways to translate, one per input, chosen by its length.
  quilvane::Options other;
  other.conditional = true;
  if (size % 2 == 1) {
    other.language = quilvane::Language::Extended;
    other.defines.push_back({"DEBUG", ""});
  }
  check(source, other, other.language == quilvane::Language::Extended);
  return 0;
}
