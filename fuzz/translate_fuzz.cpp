// Fuzz target: the whole translation of one file.  Every document must be
// well-formed, and two fresh translators (one of them streaming the document
// as the tool does) must give the same bytes, reports and outcome.  The
// extended language gives a document for every input, unless the input is
// too deep for the parser's stack or memory runs out.  With positions (in
// the extended language and the other way) the invariants of every span
// must hold, and the document less its position attributes must be the
// plain one.  A third of the inputs are also read
// through a legacy code page.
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

// The document without its position attributes and their namespace
// declaration: they are read only inside start tags.
std::string without_positions(std::string_view doc) {
  std::string out;
  out.reserve(doc.size());
  std::size_t i = 0;
  while (i < doc.size()) {
    if (doc.compare(i, 9, "<![CDATA[") == 0) {
      const std::size_t end = doc.find("]]>", i);
      const std::size_t stop = end == std::string_view::npos ? doc.size() : end + 3;
      out.append(doc.substr(i, stop - i));
      i = stop;
    } else if (doc[i] == '<') {
      // A tag: its quoted values are copied whole; a position attribute or
      // the declaration is left out with the blank before it.
      char quote = 0;
      for (; i < doc.size(); ++i) {
        const char c = doc[i];
        if (quote == 0 && c == ' ' && (doc.compare(i, 3, " p:") == 0 || doc.compare(i, 9, " xmlns:p=") == 0)) {
          const std::size_t open = doc.find('"', i);
          const std::size_t close = open == std::string_view::npos ? open : doc.find('"', open + 1);
          if (close == std::string_view::npos) fail("an unterminated position attribute", "");
          i = close;
          continue;
        }
        out += c;
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
          quote = c;
        } else if (c == '>') {
          ++i;
          break;
        }
      }
    } else {
      out += doc[i++];
    }
  }
  return out;
}

void check_positions(quilvane::Translator& translator, std::string_view source, quilvane::Options options,
                     const quilvane::Translation& plain) {
  options.positions = true;
  const quilvane::Translation t = translator.translate(source, "fuzz.vb", options);
  if (t.outcome != plain.outcome) fail("outcomes differ with positions", t.reason + " / " + plain.reason);
  if (t.reports != plain.reports) fail("reports differ with positions", "");
  if (!t.ok()) return;
  if (without_positions(t.document) != plain.document) fail("positions change the document", "");
  const quilvane::Check held = quilvane::positions_hold(t.document, source, options);
  if (!held.ok()) fail("positions do not hold", held.reason);
}

// with_positions: also translate with positions, on the first translator.
void check(std::string_view source, const quilvane::Options& options, bool document_for_every_input,
           bool with_positions) {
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
    const quilvane::Check formed = quilvane::well_formed(a.document);
    if (!formed.ok()) fail("malformed document", formed.reason);
  } else {
    if (!a.document.empty()) fail("a document with a failed outcome", a.reason);
    if (a.reason.empty()) fail("a failed outcome without a reason", "");
    if (document_for_every_input && a.outcome != quilvane::Outcome::StackOverflow &&
        a.outcome != quilvane::Outcome::OutOfMemory) {
      fail("no document in the extended language", a.reason);
    }
  }
  if (with_positions) check_positions(first, source, options, a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  // Positions with the extended language and the other way (the default
  // language's documents are the extended one's but for its mends): the
  // check costs about a translation and a half.
  check(source, quilvane::Options{}, false, false);
  quilvane::Options extended;
  extended.language = quilvane::Language::Extended;
  check(source, extended, true, true);
  // The other ways to translate, one per input, chosen by its length.
  quilvane::Options other;
  other.conditional = true;
  if (size % 2 == 1) {
    other.language = quilvane::Language::Extended;
    other.defines.push_back({"DEBUG", ""});
  }
  // A multibyte code page for what is not UTF-8: its decoding and its map
  // back to the input's bytes.
  if (size % 3 == 0) other.encoding = size % 2 == 1 ? "gb18030" : "cp932";
  check(source, other, other.language == quilvane::Language::Extended, true);
  return 0;
}
