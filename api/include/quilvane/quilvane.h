// The in-memory interface: Visual Basic source bytes in, the XML document of
// their syntax tree out.  Nothing here touches the file system.
//
// Every call is independent: any number of threads may translate at once,
// each with its own Translator (a Translator itself is used by one thread at
// a time).  A Translator reused across calls keeps its arena and buffers.
// A Translator that was moved from is still usable: its next translate()
// starts with a fresh state of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Language, Define, Options and SyntaxError.
#include <quilvane/options.h>

namespace quilvane {

// "MAJOR.MINOR.PATCH" of this library.
const char* version();

// The namespace of the position attributes (prefix p) of a document made
// with Options::positions.
inline constexpr std::string_view kPositionsNamespace = "urn:quilvane:positions";

// Sets up libxml2 for the process, once, whichever thread comes first; the
// library's own checks call it.  A program that also uses libxml2 itself
// calls it before its threads do: libxml2's lazy set-up is not safe when
// threads start at once (two each register a type table and one leaks).
void initialise_libxml();
// The same, and every message libxml2 gives that no caller captures (its
// process-wide handlers, on every thread) passed to tell a line at a time,
// trailing white space removed; a null tell gives them back to libxml2.
void tell_libxml_messages(void (*tell)(std::string_view line));

// True when Options::encoding may name this code page.
bool encoding_known(std::string_view name);

enum class Outcome {
  Document,       // a document was made
  Abandoned,      // the parse could not go on to the end (reason names what was open): no document;
                  // the extended language closes what is open instead
  StackOverflow,  // the input nests deeper than the parser's stack: no document
  ReadError,      // the input could not be read: no document
  OutOfMemory,    // memory ran out: no document
  Failed,         // an internal failure, told in reason: no document
};

struct Translation {
  Outcome outcome = Outcome::Document;
  bool ok() const { return outcome == Outcome::Document; }
  // The document text (UTF-8), exactly the bytes the tool writes; empty when
  // no document was made or when the document went to a sink.
  std::string document;
  // The syntax errors, and the same as the report blocks the tool prints.
  std::vector<SyntaxError> errors;
  std::vector<std::string> reports;
  // What is not a syntax error but was not read as written: the first byte
  // the code page could not decode, with its offset and how many there were.
  std::vector<std::string> warnings;
  // Lines read, as the tool's summary counts them.
  std::int32_t lines = 0;
  // InternalError elements in the document.
  std::int32_t error_elements = 0;
  // When no document was made: why, in a few words.
  std::string reason;
  // The translation needed more than Options::memory_limit.
  bool memory_limit_reached = false;
};

// Receives the document in order, a run of bytes at a time; returning false
// stops the translation's output (the outcome is unchanged, the caller
// knows its sink failed).
using Sink = std::function<bool(std::string_view)>;

// Told, once the parse has made a document and before its first byte goes
// to the sink, all that the translation will say but the document itself.
using ParsedHook = std::function<void(const Translation&)>;

class Translator {
 public:
  Translator();
  ~Translator();
  Translator(Translator&&) noexcept;
  Translator& operator=(Translator&&) noexcept;
  Translator(const Translator&) = delete;
  Translator& operator=(const Translator&) = delete;

  // name is what syntax-error reports call the input.  Memory running out
  // ends the call with Outcome::OutOfMemory and leaves the Translator fit
  // for the next call.
  Translation translate(std::string_view source, std::string_view name, const Options& options = {});
  // The same, with the document sent to sink instead of Translation::document.
  Translation translate(std::string_view source, std::string_view name, const Options& options,
                        const Sink& sink);
  // The same, with parsed told the reports first: a caller that shows them
  // can do so before the document, as it would after a held translation.
  Translation translate(std::string_view source, std::string_view name, const Options& options,
                        const Sink& sink, const ParsedHook& parsed);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What a check of a document found: ok(), or else the first problem in
// reason.  The checks below return one; each has an older form that returns
// the reason alone ("" when it passed).
struct Check {
  bool passed = true;
  std::string reason;
  bool ok() const { return passed; }
  // Passed when problem is "", otherwise failed for it.
  static Check of(std::string problem) {
    const bool none = problem.empty();
    return Check{none, std::move(problem)};
  }
};

// Whether document is a well-formed XML document; the first problem as
// "line N: message".  Reads it as a stream: builds no tree.
Check well_formed(std::string_view document);
std::string check_document(std::string_view document);  // well_formed(document).reason

// Whether every position of document (made with Options::positions from
// source with options) holds; the first violation as
// "line N: element E: message": a span outside its parent's, siblings that
// overlap or leave source order (but where the document reorders them), an
// end before its start, a line or column that disagrees with the offset, a
// token-level element whose source slice is not its token, or a token of
// the input that lies in no element's span.
Check positions_hold(std::string_view document, std::string_view source, const Options& options = {});
std::string check_positions(std::string_view document, std::string_view source,
                            const Options& options = {});  // positions_hold(...).reason

// The schema of the documents (RELAX NG): quilvane.rng in the folder of the
// library itself (the Python package), else share/quilvane/quilvane.rng in
// the installation that holds the running program or this library, else the
// one in the source tree the library was built from.  "" when none is there.
std::string default_schema_path();

// Checks documents against a schema with libxml2, reading each as a stream.
// Like a Translator, one Validator is used by one thread at a time; any
// number of Validators may work at once.
class Validator {
 public:
  // Loads the schema at schema_path, or the default one when it is empty.
  explicit Validator(std::string_view schema_path = {});
  ~Validator();
  Validator(Validator&&) noexcept;
  Validator& operator=(Validator&&) noexcept;
  Validator(const Validator&) = delete;
  Validator& operator=(const Validator&) = delete;

  // "" when the schema loaded, otherwise why it did not.
  const std::string& schema_error() const;
  // Whether document is valid; its first problem as
  // "line N: element E: message" when it lies in an element.
  Check check(std::string_view document);
  std::string validate(std::string_view document);  // check(document).reason

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One check with a Validator of its own.
Check matches_schema(std::string_view document, std::string_view schema_path = {});
std::string validate_document(std::string_view document,
                              std::string_view schema_path = {});  // matches_schema(...).reason

// The input bytes [offset, offset + length) as UTF-8, decoded as the
// translation decodes source (UTF-16 by its byte-order mark; through the
// code page encoding names when it applies, as Options::encoding; otherwise
// each valid UTF-8 sequence as it is and each other byte as Windows-1252).
// Line ends are kept as written.  offset and length are clamped to the
// source.  With an encoding, each call reads the whole source once to see
// whether it is UTF-8.
std::string source_slice(std::string_view source, std::uint64_t offset, std::uint64_t length,
                         std::string_view encoding = {});

// The line and column (both from 1) of a byte offset of source, counted as
// the position attributes count them.
struct SourcePosition {
  std::int64_t line = 1;
  std::int64_t column = 1;
};
SourcePosition source_position(std::string_view source, std::uint64_t offset, std::string_view encoding = {});

// Source bytes as syntax errors and reports carry them (each valid UTF-8
// sequence kept, each other byte read as Windows-1252), as UTF-8: the
// reading the document itself gives them.
std::string text_to_utf8(std::string_view bytes);

// The scanner's tokens of source, as the tool's --dump-tokens lists them:
// one line "LINE\tTOKEN\tVALUE\n" per token up to and including the end
// code, by the rules of options.language, read through options.encoding
// (the other options play no part).  Each line goes to sink as it is made;
// a false from sink ends the listing.  False when the input could not be
// read whole or the code page is not known.
bool dump_tokens(std::string_view source, const Options& options, const Sink& sink);

// Bytes as a terminal may be shown them: each C0 control but tab, and DEL,
// written as \xNN (the escaping of the syntax-error reports' token text,
// where line feeds pass as well).
std::string visible_text(std::string_view bytes);

// One translation with a Translator of its own; memory running out, even
// for making the Translator, is Outcome::OutOfMemory.
Translation translate(std::string_view source, std::string_view name, const Options& options = {});

}  // namespace quilvane
