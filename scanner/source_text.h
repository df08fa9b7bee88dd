// The input's own bytes and where the scanned text came from in them: the
// map from offsets of the scanned text back to input offsets, lines and
// columns of input offsets, and slices of the input decoded for display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class SourceEncoding { Utf8, Utf16Le, Utf16Be };

// The encoding a source's first bytes announce, and the length of its
// byte-order mark (0 without one).
SourceEncoding detect_encoding(std::string_view raw, std::size_t* bom_length);

// From offsets of the scanned text (decoded, line ends reduced to LF) to
// offsets of the input as read.  Anchors in increasing order: from an
// anchor on, each scanned byte stands for step input bytes (0: the bytes of
// one character, all at the character's start).
class SourceMap {
 public:
  struct Anchor {
    std::uint64_t scanned;
    std::uint64_t input;
    std::uint32_t step;
  };
  void clear() { anchors_.clear(); }
  // Adds an anchor unless the last one already implies it.
  void add(std::uint64_t scanned, std::uint64_t input, std::uint32_t step);
  std::uint64_t to_input(std::uint64_t scanned) const;
  // The same for offsets that only grow, from the anchor at *hint on.
  std::uint64_t to_input(std::uint64_t scanned, std::size_t* hint) const;
  std::size_t size() const { return anchors_.size(); }

 private:
  std::vector<Anchor> anchors_;
};

struct LineColumn {
  std::int64_t line = 1;
  std::int64_t column = 1;
};

// Lines and columns of input offsets (an input under 4 GiB).  Lines end at
// LF, CR LF or a lone CR;
// a column counts the characters before the offset on its line, plus one:
// each valid UTF-8 sequence, each other byte (read as Windows-1252), each
// UTF-16 character (a surrogate pair is one), or each character of the code
// page the source is read through.  A tab is one character.
class SourceIndex {
 public:
  SourceIndex() = default;
  void build(std::string_view raw, const std::string& code_page = {});
  LineColumn at(std::uint64_t offset) const { return at(offset, &last_); }
  // The same, starting the search from the entry at *hint, where the last
  // lookup of its kind left it.
  LineColumn at(std::uint64_t offset, std::size_t* hint) const;
  SourceEncoding encoding() const { return encoding_; }

 private:
  // Offsets, lines and columns in 32 bits: inputs with positions are
  // smaller than 4 GiB.
  struct Entry {
    std::uint32_t offset;
    std::uint32_t line;
    std::uint32_t column : 31;
    // Every character from here to the next entry is one unit long.
    std::uint32_t simple : 1;
  };
  std::int64_t count(std::uint64_t from, std::uint64_t to) const;
  std::string_view raw_;
  SourceEncoding encoding_ = SourceEncoding::Utf8;
  std::size_t bom_ = 0;
  std::vector<Entry> entries_;
  mutable std::size_t last_ = 0;
};

// Lines and columns for offsets that mostly grow (syntax errors in order):
// counts on from the last answer, from the start when asked for less.
class SourceCursor {
 public:
  LineColumn at(std::string_view raw, std::uint64_t offset);
  void reset() { *this = SourceCursor(); }
  // The code page the source is read through when it applies (input read
  // whole before its first token, so the first question sees all of it).
  void set_code_page(std::string name) { code_page_ = std::move(name); }

 private:
  std::string code_page_;
  std::shared_ptr<SourceIndex> index_;  // for a source read through code_page_
  bool started_ = false;
  SourceEncoding encoding_ = SourceEncoding::Utf8;
  std::uint64_t offset_ = 0;
  LineColumn here_;
};

// The input bytes [offset, offset + length) decoded as the document reads
// the input: UTF-16 to UTF-8, through code_page when one is given (the
// caller has found that it applies: code_page_applies), else in UTF-8 each
// invalid byte as Windows-1252.  Line ends are kept as written.
std::string decode_slice(std::string_view raw, std::uint64_t offset, std::uint64_t length,
                         const std::string& code_page = {});

}  // namespace qv
