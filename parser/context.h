// Everything one translation owns: texts, scanner, parser results, reports.
// Translations on different threads each have their own context.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <quilvane/options.h>

#include "parser/conditional.h"
#include "runtime/text.h"
#include "scanner/scanner.h"
#include "scanner/semantic_value.h"

namespace qv {

// The language and the options of a translation are the library's public
// ones: one definition for every layer.
using Language = quilvane::Language;

// A range of input offsets, [begin, end); begin == kNoSpan for none.
struct Span {
  static constexpr std::uint32_t kNoSpan = ~std::uint32_t{0};
  std::uint32_t begin = kNoSpan;
  std::uint32_t end = 0;
  bool none() const { return begin == kNoSpan; }
  bool operator==(const Span&) const = default;
};

// A sequence that grows a block at a time: never copied, never twice its
// size.  clear() keeps the blocks for the next translation.
template <typename T>
class Blocks {
 public:
  static constexpr std::size_t kShift = 15;
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  void push_back(const T& v) {
    if ((size_ >> kShift) == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<Slot[]>(kBlock));
    ::new (static_cast<void*>(&blocks_[size_ >> kShift][size_ & (kBlock - 1)])) T(v);
    ++size_;
  }
  T& operator[](std::size_t i) { return *std::launder(reinterpret_cast<T*>(&blocks_[i >> kShift][i & (kBlock - 1)])); }
  const T& operator[](std::size_t i) const {
    return *std::launder(reinterpret_cast<const T*>(&blocks_[i >> kShift][i & (kBlock - 1)]));
  }
  T& back() { return (*this)[size_ - 1]; }
  // Gives the blocks back (clear() keeps them).
  void release() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  // Raw room, an element made as it is pushed: a block touches no page it
  // does not use (a T with member initialisers would have them all written
  // at once, 256 KiB for the one mark of every translation).
  struct Slot {
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  static_assert(std::is_trivially_destructible_v<T>);
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::size_t size_ = 0;
};

// Spans kept as where each begins and its length in a Length (a longer one
// is kept apart, found by a search): the positions' records are large.
template <typename Length>
class CompactSpans {
 public:
  static constexpr Length kLong = static_cast<Length>(~Length{0});
  std::size_t size() const { return begins_.size(); }
  void push_back(Span s) {
    // Counted modulo 2^32, so that every span (none included) comes back.
    const std::uint32_t length = s.end - s.begin;
    if (length >= kLong) long_.emplace_back(static_cast<std::uint32_t>(begins_.size()), length);
    begins_.push_back(s.begin);
    lengths_.push_back(static_cast<Length>(length < kLong ? length : kLong));
  }
  Span operator[](std::size_t i) const {
    const std::uint32_t begin = begins_[i];
    std::uint32_t length = lengths_[i];
    if (length == kLong) {
      const auto it = std::lower_bound(long_.begin(), long_.end(),
                                       std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(i), 0});
      length = it->second;
    }
    return Span{begin, begin + length};
  }
  // Where span i is begun, for a prefetch.
  const void* address(std::size_t i) const { return &begins_[i]; }
  void clear() {
    begins_.clear();
    lengths_.clear();
    long_.clear();
  }
  void release() {
    begins_.release();
    lengths_.release();
    long_ = {};
  }

 private:
  Blocks<std::uint32_t> begins_;
  Blocks<Length> lengths_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> long_;  // (index, length)
};

// What a translation with positions records: the span of each mark of the
// texts (mark 0 is none), and every token but the line ends, in input order.
struct PositionRecord {
  CompactSpans<std::uint16_t> marks;
  CompactSpans<std::uint8_t> tokens;
  // The input the parser gave up without an InternalError in its place:
  // what the blocks still open at the end of the input held.
  std::vector<Span> given_up;
  PositionRecord() { clear(); }
  void clear() {
    marks.clear();
    marks.push_back(Span{});
    tokens.clear();
    given_up.clear();
  }
};

struct Context {
  // How the translation reads its input (memory_limit is the pool's, set
  // apart); kept across clear().  With positions, where each text came from
  // is recorded; the encoding decodes the input and positions count by it.
  quilvane::Options settings;
  TextPool pool;
  FileName file_name;
  SemanticValue token_value;
  Scanner scanner{pool, token_value};
  ConditionalState conditional;

  // The finished document; set only when the start rule is reduced.
  Text output_text = nullptr;
  // InternalError elements built by this translation.
  std::int32_t error_count = 0;
  std::int32_t warning_count = 0;
  // When the parse was abandoned: what was left open, in a few words.
  std::string abandoned;
  // Lines to add to the scanner's line while the parser looks at a token it
  // inserted in place of a line end (the recovery of the extended language).
  int line_bias = 0;

  // Every syntax-error report of this translation, in order; each report is
  // also passed to on_report when it is set (the command-line tool prints it).
  std::vector<std::string> reports;
  std::function<void(const std::string&)> on_report;
  // The same errors as records: the line, the message, the token's text,
  // and where that token starts in the input.
  using SyntaxError = quilvane::SyntaxError;
  std::vector<SyntaxError> syntax_errors;
  // Lines and columns of the errors' tokens, counted on as they come.
  SourceCursor error_cursor;

  // With settings.positions: the marks' spans and the tokens.
  PositionRecord positions;

  // Forgets the last translation's texts, counts and reports, keeping the
  // capacity for the next one.
  void clear() {
    pool.free_all();
    output_text = nullptr;
    error_count = 0;
    warning_count = 0;
    abandoned.clear();
    line_bias = 0;
    reports.clear();
    syntax_errors.clear();
    error_cursor.reset();
    positions.clear();
    conditional.clear();
  }

  // Points the scanner at the start of input, line 1; the input must outlive
  // the parse.
  void read_from(Input& input) {
    scanner.set_extended(settings.language == Language::Extended);
    scanner.set_lineno(1);
    scanner.restart(&input);
    error_cursor.set_code_page(settings.encoding);
    // Each translation stands alone: one cut short (memory ran out, the
    // stack overflowed) leaves the next its final line end.
    scanner.reset_end_of_input();
    start_conditional(*this);
  }
};

// How a parse ended.
enum class ParseResult {
  Accepted,       // the start rule was reduced
  Abandoned,      // the input ended during error recovery (Context::abandoned says what was open)
  StackOverflow,  // the input nests deeper than the parse stack may grow
};

// Parses the scanner's input.
ParseResult parse(Context& ctx);

}  // namespace qv
