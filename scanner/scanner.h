// The scanner: bytes of a source file in, tokens out, one per call.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/text.h"
#include "scanner/code_page.h"
#include "scanner/semantic_value.h"
#include "scanner/source_text.h"

namespace qv {

// A line of an inactive conditional branch, its text as written: a code of
// the scanner's own, which no grammar knows (the parser is handed the line
// as a COMMENT); scanner.cpp checks that no token takes it.
inline constexpr int INACTIVE_LINE = 477;

// Raw bytes before any decoding; implement it to feed the scanner from
// somewhere new (Input::from_source adds the decoding).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to max bytes into buf; 0 at end of input or after an error.
  virtual std::size_t read(char* buf, std::size_t max) = 0;
  virtual bool interactive() const { return false; }
  virtual bool failed() const { return false; }
  // All the bytes, when they are in memory that outlives the source; then
  // the input keeps no copy of its own.
  virtual bool whole(std::string_view* bytes) const {
    (void)bytes;
    return false;
  }
};

// Where the scanner's bytes come from.  Reduces CR LF to LF (also across two
// reads), skips a UTF-8 byte-order mark, transcodes UTF-16 input to UTF-8,
// and records a read error instead of ending the process.
class Input {
 public:
  virtual ~Input() = default;
  // Null when the file cannot be opened.
  static std::unique_ptr<Input> open_file(const std::string& path);
  // Reads from a stream the caller keeps open (standard input, say).
  static std::unique_ptr<Input> from_stream(std::FILE* stream);
  static std::unique_ptr<Input> from_string(std::string bytes);
  // Reads the caller's bytes in place; they must outlive the input.
  static std::unique_ptr<Input> from_view(std::string_view bytes);
  // Decodes the bytes of any source as described above.
  static std::unique_ptr<Input> from_source(std::unique_ptr<ByteSource> source);

  // Up to max bytes into buf; 0 at end of input or after an error.  An
  // interactive input returns at most one line per call.
  virtual std::size_t read(char* buf, std::size_t max) = 0;
  virtual bool interactive() const = 0;
  virtual bool failed() const = 0;
  // The input's own bytes read so far, as read; valid until the next read.
  virtual std::string_view raw() const { return {}; }
  // From offsets of the bytes read() gave to offsets in raw().
  virtual const SourceMap* source_map() const { return nullptr; }

  // The code page of input that has no byte-order mark and is not valid
  // UTF-8 (any name iconv knows); such input is then read whole before the
  // first byte is handed over.  Empty, the default: its bytes pass as they
  // are.  Set before the first read; false for a name iconv does not know.
  virtual bool set_code_page(const std::string& name) { return name.empty(); }
  // What the code page could not decode.
  virtual Undecodable undecodable() const { return {}; }
};

struct ScannerState;

class Scanner {
 public:
  Scanner(TextPool& pool, SemanticValue& token_value);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Starts over on a new input (at line start); the input must outlive the scan.
  void restart(Input* input);
  // The end of the next input gives the final LINE_TERMINATOR again, even
  // after a scan that stopped between it and the end code.
  void reset_end_of_input();
  // The code of the next token, its slots written to the token value; 0 once
  // at every end of input, after one final LINE_TERMINATOR.
  int lex();

  // Switches the extended language's rules on or off from the next token.
  void set_extended(bool on);
  // From the next line on, lines are read as INACTIVE_LINE tokens up to the
  // next #If, #ElseIf, #Else or #End If line.
  void set_inactive(bool on);

  int lineno() const;
  void set_lineno(int n);
  // The text of the token just matched, NUL-terminated in the scanner's buffer.
  const char* token_text() const;
  std::size_t token_length() const;
  // The whole text of the token just matched, NUL bytes included.
  std::string_view token() const { return {token_text(), token_length()}; }
  // True once a read of the input has failed.
  bool input_failed() const;

  // The token just returned in the scanned text: [token_begin, token_end).
  std::uint64_t token_begin() const;
  std::uint64_t token_end() const;
  // The input offset of a scanned offset; fastest for offsets that grow.
  std::uint64_t input_offset(std::uint64_t scanned);
  // The token just returned in the input's offsets: one look-up for both.
  void token_in_input(std::uint64_t* begin, std::uint64_t* end);
  // The input's own bytes read so far.
  std::string_view raw() const;

 private:
  std::unique_ptr<ScannerState> state_;
};

}  // namespace qv
