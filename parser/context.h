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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Spans kept as where each ends, a step from the one before in one signed
// byte, and its length in a Length, in groups of kEvery: a group keeps its
// first end whole, and an end too far from the one before (flagged in the
// group's bits), or a longer length, is kept apart and found by a search.
// The positions' records are large, and their ends mostly go forward a few
// bytes at a time; one group is one look-up.
template <typename Length>
class CompactSpans {
 public:
  static constexpr Length kLong = static_cast<Length>(~Length{0});
  static constexpr std::size_t kEvery = 16;  // one bit each in a group's flags

  std::size_t size() const { return size_; }
  // In line for a span inside its group, of a short length and a short step
  // (nearly every one); the rest out of line.
  __attribute__((always_inline)) void push_back(Span s) {
    // Counted modulo 2^32, so that every span (none included) comes back.
    const std::uint32_t length = s.end - s.begin;
    const std::uint32_t k = static_cast<std::uint32_t>(size_ % kEvery);
    const auto step = static_cast<std::int32_t>(s.end - last_end_);
    if (k != 0 && length < kLong && step >= INT8_MIN && step <= INT8_MAX) [[likely]] {
      current_->lengths[k] = static_cast<Length>(length);
      current_->steps[k] = static_cast<std::int8_t>(step);
      ++size_;
      last_end_ = s.end;
      return;
    }
    push_back_slow(s);
  }
  [[gnu::noinline]] void push_back_slow(Span s) {
    const std::uint32_t length = s.end - s.begin;
    const auto i = static_cast<std::uint32_t>(size_++);
    const std::uint32_t k = i % kEvery;
    if (length >= kLong) long_.emplace_back(i, length);
    if (k == 0) {
      groups_.push_back(Group{s.end, 0, {}, {}});
      current_ = &groups_.back();
    }
    Group& g = *current_;
    g.lengths[k] = static_cast<Length>(length < kLong ? length : kLong);
    const auto step = static_cast<std::int32_t>(s.end - last_end_);
    if (k != 0 && step >= INT8_MIN && step <= INT8_MAX) {
      g.steps[k] = static_cast<std::int8_t>(step);
    } else if (k != 0) {
      g.steps[k] = 0;
      g.fars = static_cast<std::uint16_t>(g.fars | (1u << k));
      far_.emplace_back(i, s.end);
    }
    last_end_ = s.end;
  }
  Span operator[](std::size_t i) const {
    const Group& g = groups_[i / kEvery];
    const auto k = static_cast<std::uint32_t>(i % kEvery);
    // From the last whole end at or before i (the group's first, or one
    // kept apart), the steps after it.
    const std::uint32_t fars = g.fars & ((2u << k) - 1);
    const std::uint32_t from = fars == 0 ? 0 : 31 - static_cast<std::uint32_t>(__builtin_clz(fars));
    std::uint32_t end = fars == 0 ? g.end : find(far_, i - k + from);
    end += static_cast<std::uint32_t>(sum_of_steps(g.steps, from, k));
    std::uint32_t length = g.lengths[k];
    if (length == kLong) length = find(long_, i);
    return Span{end - length, end};
  }
  // Where span i is kept, for a prefetch.
  const void* address(std::size_t i) const { return &groups_[i / kEvery]; }
  void clear() {
    groups_.clear();
    far_.clear();
    long_.clear();
    size_ = 0;
    last_end_ = 0;
    current_ = nullptr;
  }
  void release() {
    groups_.release();
    far_ = {};
    long_ = {};
    size_ = 0;
    last_end_ = 0;
    current_ = nullptr;
  }

 private:
  struct Group {
    std::uint32_t end;   // of its first span
    std::uint16_t fars;  // which ends are kept apart
    std::int8_t steps[kEvery];
    Length lengths[kEvery];
  };
  // The steps after from, up to and with to: one sweep of the group's.
  static std::int32_t sum_of_steps(const std::int8_t* steps, std::uint32_t from, std::uint32_t to) {
#if defined(__SSE2__)
    static_assert(kEvery == 16);
    const __m128i at = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i in = _mm_and_si128(_mm_cmpgt_epi8(at, _mm_set1_epi8(static_cast<char>(from))),
                                     _mm_cmplt_epi8(at, _mm_set1_epi8(static_cast<char>(to + 1))));
    // Offset by 128 to add them unsigned; a step left out counts as 0.
    const __m128i chosen = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(steps)), in);
    const __m128i sums = _mm_sad_epu8(_mm_xor_si128(chosen, _mm_set1_epi8(static_cast<char>(0x80))), _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4) - 128 * static_cast<std::int32_t>(kEvery);
#else
    std::int32_t sum = 0;
    for (std::uint32_t j = from + 1; j <= to; ++j) sum += steps[j];
    return sum;
#endif
  }
  using Apart = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // (index, value) by index
  static std::uint32_t find(const Apart& apart, std::size_t i) {
    return std::lower_bound(apart.begin(), apart.end(),
                            std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(i), 0})
        ->second;
  }

  Blocks<Group> groups_;
  Group* current_ = nullptr;  // the last group (blocks stay where they are)
  Apart far_;
  Apart long_;
  std::size_t size_ = 0;
  std::uint32_t last_end_ = 0;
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
