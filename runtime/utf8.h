// UTF-8: encoding code points, checking text, and the Windows-1252 fallback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Appends code point cp (at most U+10FFFF) to out as UTF-8.
void append_utf8(std::string& out, std::uint32_t cp);

// True for well-formed UTF-8 whose characters XML can carry apart from C0
// controls (those are the repair loop's business): no surrogates, no
// U+FFFE or U+FFFF, nothing past U+10FFFF, no overlong forms.
bool IsXmlUtf8(std::string_view bytes);

// Each byte read as Windows-1252; the five bytes that code page leaves
// undefined become the code points of the same value.
std::string Windows1252ToUtf8(std::string_view bytes);

// Each sequence that IsXmlUtf8 accepts kept as it is, each other byte read
// as Windows-1252; C0 controls are kept.
std::string DocumentTextToUtf8(std::string_view bytes);

// The bytes of the character that starts at p as the document reads it:
// a valid UTF-8 sequence whole, any other byte alone.
std::size_t document_char_length(const char* p, const char* end);

// True when every byte is printable ASCII, tab, line feed or carriage
// return: text that the document encoder passes on unchanged.
bool is_plain_xml_text(std::string_view bytes);

// The same decoding fed a run of bytes at a time (a sequence may straddle
// two runs), appending to out; with drop_controls the C0 controls other
// than tab, line feed and carriage return are left out as well.
class DocumentEncoder {
 public:
  explicit DocumentEncoder(bool drop_controls) : drop_controls_(drop_controls) {}
  void feed(const char* data, std::size_t size, std::string& out);
  // Decodes what a cut-short sequence at the very end left pending.
  void finish(std::string& out);
  // True while the start of a sequence waits for the next run.
  bool holding() const { return pending_size_ > 0; }

 private:
  const unsigned char* encode(const unsigned char* p, const unsigned char* end, bool final, std::string& out);

  bool drop_controls_;
  unsigned char pending_[3] = {};
  std::size_t pending_size_ = 0;
};

}  // namespace qv
