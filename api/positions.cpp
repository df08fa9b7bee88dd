// The document with source positions.  The first read of the rope follows
// the XML elements of the text and the marks of the reductions that made it,
// and gives each element its span; a second read writes the text with the
// position attributes in the elements' start tags.  A held document of plain
// text needs no second read: the first put its bytes in place.  Both read
// the rope a chunk at a time, which costs less than a walk that hands over
// each run; for a long document, helper threads read the chunks ahead, and
// in the first read one more follows their markup while the frames are
// followed here.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <quilvane/quilvane.h>

#include "api/translation.h"
#include "api/read_ahead.h"
#include "api/write_behind.h"
#include "runtime/short_copy.h"
#include "runtime/utf8.h"
#include "scanner/source_text.h"

namespace qv {

namespace {

constexpr std::size_t kSinkChunk = 64 * 1024;

// The elements in document order: each one's span, and where its start tag
// ends (the '>' or the "/>") counted from where the one before has its start
// tag end.  Nearly every gap takes one byte, and nearly every span a begin
// and two bytes of length; a larger one is kept apart.
class Elements {
 public:
  static constexpr std::uint8_t kLarge = 255;
  static constexpr std::uint16_t kLong = 0xFFFF;

  std::size_t size() const { return begins_.size(); }
  bool empty() const { return begins_.empty(); }
  void push() {
    begins_.push_back(Span::kNoSpan);
    lengths_.push_back(static_cast<std::uint16_t>(0u - Span::kNoSpan));
    gaps_.push_back(0);
  }
  // The gap of the last element pushed, once.
  void set_last_gap(std::uint32_t gap) {
    if (gap < kLarge) {
      gaps_.back() = static_cast<std::uint8_t>(gap);
    } else {
      gaps_.back() = kLarge;
      large_.push_back(gap);
    }
  }
  // Sets span i once; after seal() also again.
  void set_span(std::size_t i, Span s) {
    // Counted modulo 2^32, as the marks' spans: none comes back as none.
    const std::uint32_t length = s.end - s.begin;
    begins_[i] = s.begin;
    if (lengths_[i] == kLong) {
      const Long key{static_cast<std::uint32_t>(i), 0};
      long_.erase(sealed_ ? std::lower_bound(long_.begin(), long_.end(), key)
                          : std::find_if(long_.begin(), long_.end(), [&](const Long& l) { return l.element == key.element; }));
    }
    if (length < kLong) {
      lengths_[i] = static_cast<std::uint16_t>(length);
      return;
    }
    lengths_[i] = kLong;
    const Long entry{static_cast<std::uint32_t>(i), length};
    if (sealed_) {
      long_.insert(std::lower_bound(long_.begin(), long_.end(), entry), entry);
    } else {
      long_.push_back(entry);
    }
  }
  // Once every span is set: the long ones put in order for look-ups.
  void seal() {
    std::sort(long_.begin(), long_.end());
    sealed_ = true;
  }
  Span span(std::size_t i) const {
    const std::uint32_t begin = begins_[i];
    std::uint32_t length = lengths_[i];
    if (length == kLong) {
      length = std::lower_bound(long_.begin(), long_.end(), Long{static_cast<std::uint32_t>(i), 0})->length;
    }
    return Span{begin, begin + length};
  }

  // Reads the gaps in order, from the front or from the back.
  class Gaps {
   public:
    Gaps(const Elements& e, bool from_back) : e_(e), large_at_(from_back ? e.large_.size() : 0) {}
    std::uint32_t next(std::size_t i) {
      const std::uint8_t g = e_.gaps_[i];
      return g != kLarge ? g : e_.large_[large_at_++];
    }
    std::uint32_t previous(std::size_t i) {
      const std::uint8_t g = e_.gaps_[i];
      return g != kLarge ? g : e_.large_[--large_at_];
    }

   private:
    const Elements& e_;
    std::size_t large_at_;
  };

 private:
  struct Long {
    std::uint32_t element;
    std::uint32_t length;
    bool operator<(const Long& o) const { return element < o.element; }
  };
  Blocks<std::uint32_t> begins_;
  Blocks<std::uint16_t> lengths_;
  Blocks<std::uint8_t> gaps_;
  std::vector<std::uint32_t> large_;
  std::vector<Long> long_;  // by element
  bool sealed_ = false;
};

// The bytes that end the unquoted part of a start tag.
constexpr auto kTagStop = [] {
  std::array<bool, 256> stop{};
  stop['>'] = stop['\''] = stop['"'] = true;
  return stop;
}();

// The first of '>', '\'' and '"' in [p, end), or end: sixteen bytes at a
// time where SSE2 is there, since names and unquoted attribute parts are
// most of the markup.
inline const char* find_tag_stop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i quote = _mm_set1_epi8('"');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, apostrophe)), _mm_cmpeq_epi8(v, quote));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && !kTagStop[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// What the frames follow, in the order of the text: a mark that begins or
// ends, and the tags of the markup.  value is a mark's id, or where a start
// tag's '>' is, counted from its batch's base.
struct FinderEvent {
  enum Kind : std::uint32_t { kBegin, kEnd, kOpen, kTagEnd, kEmptyTagEnd, kClose };
  std::uint32_t kind;
  std::uint32_t value;
};

// A batch of events, added to in line: a vector's push_back was left out
// of line in the scanner and took half its time.
class FinderEvents {
 public:
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  void reserve(std::size_t n) {
    if (n > capacity_) grow(n);
  }
  __attribute__((always_inline)) void push(std::uint32_t kind, std::uint32_t value) {
    if (size_ == capacity_) [[unlikely]] grow(capacity_ * 2 + 64);
    data_[size_++] = FinderEvent{kind, value};
  }
  const FinderEvent* begin() const { return data_.get(); }
  const FinderEvent* end() const { return data_.get() + size_; }

 private:
  [[gnu::noinline]] void grow(std::size_t n) {
    auto more = std::make_unique_for_overwrite<FinderEvent[]>(n);
    std::copy(data_.get(), data_.get() + size_, more.get());
    data_ = std::move(more);
    capacity_ = n;
  }
  std::unique_ptr<FinderEvent[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Follows our own markup a byte at a time between runs: text, start and end
// tags (with quoted attribute values), CDATA sections, processing
// instructions and the XML declaration.  The tags go out as events, so that
// the bytes may be followed on one thread and the frames on another.
class MarkupScanner {
 public:
  // The bytes [p, end) of a text whose batch starts at base.
  void bytes(const char* base, const char* p, const char* end, FinderEvents& out) {
    while (p < end) {
      switch (state_) {
        case State::kText: {
          // Markup mostly follows markup: a tag right away needs no search.
          const void* lt = *p == '<' ? p : std::memchr(p, '<', static_cast<std::size_t>(end - p));
          if (lt == nullptr) {
            p = end;
            break;
          }
          p = static_cast<const char*>(lt) + 1;
          state_ = State::kOpen;
          break;
        }
        case State::kOpen: {
          const char c = *p++;
          if (c == '/') {
            state_ = State::kEndTag;
          } else if (c == '!') {
            state_ = State::kCdata;
            match_ = 0;
          } else if (c == '?') {
            state_ = State::kPi;
            match_ = 0;
          } else {
            out.push(FinderEvent::kOpen, 0);
            state_ = State::kStartTag;
            last_ = c;
          }
          break;
        }
        case State::kStartTag: {
          // The name and unquoted parts of a tag, up to a quote or its end;
          // of the bytes passed, only the last one is kept (a '/' before '>').
          const char* const from = p;
          p = find_tag_stop(p, end);
          if (p != from) last_ = p[-1];
          if (p == end) break;
          const char c = *p;
          if (c == '\'' || c == '"') {
            quote_ = c;
            state_ = State::kQuoted;
            ++p;
            break;
          }
          if (c == '>') {
            out.push(last_ == '/' ? FinderEvent::kEmptyTagEnd : FinderEvent::kTagEnd, static_cast<std::uint32_t>(p - base));
            state_ = State::kText;
          }
          last_ = c;
          ++p;
          break;
        }
        case State::kQuoted: {
          const void* q = std::memchr(p, quote_, static_cast<std::size_t>(end - p));
          if (q == nullptr) {
            p = end;
            break;
          }
          p = static_cast<const char*>(q) + 1;
          last_ = quote_;
          state_ = State::kStartTag;
          break;
        }
        case State::kEndTag: {
          const void* gt = std::memchr(p, '>', static_cast<std::size_t>(end - p));
          if (gt == nullptr) {
            p = end;
            break;
          }
          p = static_cast<const char*>(gt) + 1;
          out.push(FinderEvent::kClose, 0);
          state_ = State::kText;
          break;
        }
        case State::kCdata:
        case State::kPi: {
          // A CDATA section ends at "]]>", a processing instruction at "?>";
          // until the first bracket or question mark, nothing can end it.
          if (match_ == 0) {
            const void* hit = std::memchr(p, state_ == State::kCdata ? ']' : '?', static_cast<std::size_t>(end - p));
            if (hit == nullptr) {
              p = end;
              break;
            }
            p = static_cast<const char*>(hit);
          }
          const char c = *p++;
          if (state_ == State::kCdata) {
            match_ = c == ']' ? std::min(match_ + 1, 2) : (c == '>' && match_ == 2 ? 3 : 0);
          } else {
            match_ = c == '?' ? 1 : (c == '>' && match_ == 1 ? 3 : 0);
          }
          if (match_ == 3) state_ = State::kText;
          break;
        }
      }
    }
  }

 private:
  enum class State { kText, kOpen, kStartTag, kQuoted, kEndTag, kCdata, kPi };
  State state_ = State::kText;
  char quote_ = 0;
  char last_ = 0;
  int match_ = 0;
};

// The events of a chunk of the text and the marks among its bytes (at
// counted from from), its tags counted from its first byte; between marks,
// once *out holds a batch, flush(*out) takes it and gives the next.
template <typename Marks, typename Flush>
void scan_chunk(MarkupScanner& scanner, const char* chunk, std::size_t n, const Marks& marks, std::uint64_t from,
                FinderEvents* out, std::size_t batch, Flush&& flush) {
  std::size_t done = 0;
  for (const auto& e : marks) {
    const auto at = static_cast<std::size_t>(e.at - from);
    if (at > done) scanner.bytes(chunk, chunk + done, chunk + at, *out);
    done = std::max(done, at);
    out->push(e.begin ? FinderEvent::kBegin : FinderEvent::kEnd, static_cast<std::uint32_t>(e.id));
    if (out->size() >= batch) out = &flush(*out);
  }
  if (n > done) scanner.bytes(chunk, chunk + done, chunk + n, *out);
}

// Events in batches of about this many (64 KB).
constexpr std::size_t kFinderBatch = 8192;

// The markup of a document read ahead, followed on a thread of its own
// while the caller follows the frames: the first read's two halves then
// take their time side by side.
class ScanAhead {
 public:
  static constexpr std::size_t kBatches = 4;
  struct Batch {
    FinderEvents events;
    std::uint64_t base = 0;  // the offset of its slice's first byte
  };

  // held: where the text's bytes go as they come, or null.  Throws what
  // starting the thread throws.
  ScanAhead(ReadAhead& ahead, char* held) : ahead_(ahead), held_(held) {
    for (Batch& b : batches_) b.events.reserve(kFinderBatch + 64);
    thread_ = std::thread([this] { run(); });
  }
  ~ScanAhead() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  // The next batch in order, or null after the last; the one before is
  // given back by this call.  Rethrows what the thread threw.
  const Batch* next() {
    std::unique_lock lock(mutex_);
    if (taken_ > given_back_) {
      ++given_back_;
      changed_.notify_all();
    }
    changed_.wait(lock, [&] { return published_ > taken_ || done_; });
    if (published_ > taken_) return &batches_[taken_++ % kBatches];
    if (thrown_) std::rethrow_exception(thrown_);
    return nullptr;
  }
  // After the last batch: whether every byte was plain text.
  bool plain() const { return plain_; }

 private:
  struct Stopped {};

  // The batch to fill next, once the caller has given it back.
  Batch& acquire(std::uint64_t base) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return published_ - given_back_ < kBatches || stopping_; });
    if (stopping_) throw Stopped{};
    Batch& b = batches_[published_ % kBatches];
    b.events.clear();
    b.base = base;
    return b;
  }
  void publish() {
    {
      std::lock_guard lock(mutex_);
      ++published_;
    }
    changed_.notify_all();
  }

  void run() {
    try {
      std::uint64_t offset = 0;
      while (const ReadAhead::Slice s = ahead_.next()) {
        if (held_ != nullptr) std::memcpy(held_ + offset, s.data, s.size);
        if (!s.plain) plain_ = false;
        Batch* b = &acquire(offset);
        scan_chunk(scanner_, s.data, s.size, *s.marks, 0, &b->events, kFinderBatch,
                   [&](FinderEvents&) -> FinderEvents& {
                     publish();
                     b = &acquire(offset);
                     return b->events;
                   });
        publish();
        offset += s.size;
      }
    } catch (const Stopped&) {
    } catch (...) {
      std::lock_guard lock(mutex_);
      thrown_ = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
  }

  ReadAhead& ahead_;
  char* const held_;
  MarkupScanner scanner_;
  Batch batches_[kBatches];
  bool plain_ = true;
  std::uint64_t published_ = 0;   // batches filled so far
  std::uint64_t taken_ = 0;       // ... handed to the caller
  std::uint64_t given_back_ = 0;  // ... and given back
  bool stopping_ = false;
  bool done_ = false;
  std::exception_ptr thrown_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

// A ScanAhead, or none when its thread or memory cannot be had: the caller
// then follows the markup itself.
std::unique_ptr<ScanAhead> start_scan_ahead(ReadAhead& ahead, char* held) {
  try {
    return std::make_unique<ScanAhead>(ahead, held);
  } catch (...) {
    return nullptr;
  }
}

// Follows the marks and the tags and gives each element its span.
class SpanFinder {
 public:
  SpanFinder(const PositionRecord& record, Span whole) : record_(record), seen_(record.marks.size(), false) {
    frames_.push_back(Frame{whole, 0, false});
  }

  Elements& elements() { return elements_; }

  void begin(std::uint32_t id) {
    const bool repeat = id < seen_.size() && seen_[id];
    if (id < seen_.size()) seen_[id] = true;
    const bool suppressed = repeat || frames_.back().suppressed;
    // The mark's span is read when the frame closes, asked for now: the
    // marks are numbered in the order the parser made them, not this one.
    const bool known = id < record_.marks.size();
    if (known) __builtin_prefetch(record_.marks.address(id));
    // Made in place, field by field: a frame built aside and copied in was
    // read back before its narrow stores were done (a stall per mark).
    Frame& f = frames_.emplace_back();
    f.children_begin = static_cast<std::uint32_t>(children_.size());
    f.suppressed = suppressed;
    f.own_begin = static_cast<std::uint32_t>(own_.size());
    f.mark = known ? id : 0;
  }

  void end(std::uint32_t) { close_frame(); }

  // The events of a batch whose base lies at offset base of the text.
  void apply(const FinderEvents& events, std::uint64_t base) {
    for (const FinderEvent& e : events) {
      switch (e.kind) {
        case FinderEvent::kBegin: begin(e.value); break;
        case FinderEvent::kEnd: end(e.value); break;
        case FinderEvent::kOpen: open_element(); break;
        case FinderEvent::kTagEnd: start_tag_end(base + e.value, false); break;
        case FinderEvent::kEmptyTagEnd: start_tag_end(base + e.value, true); break;
        case FinderEvent::kClose: close_element(); break;
      }
    }
  }

  // Finishes what is open (nothing in a well-formed document).
  void finish() {
    while (frames_.size() > 1) close_frame();
    close_frame();
  }

 private:
  struct Frame {
    Span span;
    std::uint32_t children_begin;
    bool suppressed;
    std::uint32_t own_begin = 0;
    std::uint32_t top_level = 0;  // own elements not inside another own element
    std::uint32_t mark = 0;       // whose span the frame takes when it closes
  };
  // An element whose tags are its frame's own text.
  struct Own {
    std::uint32_t element;
    std::uint32_t first_child;  // children_ index at its start tag
    std::uint32_t last_child;   // ... at its end tag
    bool top_level;
    bool crossed;  // its tags lie in different frames
    bool has_elements = false;
  };
  struct Open {
    std::uint32_t own;    // index in own_
    std::size_t frame;    // depth of its frame
  };

  void open_element() {
    Frame& f = frames_.back();
    const std::size_t depth = frames_.size() - 1;
    const bool top = open_.empty() || open_.back().frame != depth;
    if (top) ++f.top_level;
    if (!open_.empty()) own_[open_.back().own].has_elements = true;
    own_.push_back(Own{static_cast<std::uint32_t>(elements_.size()), static_cast<std::uint32_t>(children_.size()), 0,
                       top, false});
    elements_.push();
    open_.push_back(Open{static_cast<std::uint32_t>(own_.size() - 1), depth});
  }

  // position: of the '>'.
  void start_tag_end(std::uint64_t position, bool empty) {
    if (open_.empty()) return;
    // The '>' just read, or the '/' before it.
    const std::uint64_t at = position - (empty ? 1 : 0);
    if (at - last_insert_ > ~std::uint32_t{0}) throw std::runtime_error("a document too large for source positions");
    elements_.set_last_gap(static_cast<std::uint32_t>(at - last_insert_));
    last_insert_ = at;
    if (empty) close_element();
  }

  void close_element() {
    if (open_.empty()) return;
    const Open e = open_.back();
    open_.pop_back();
    Own& o = own_[e.own];
    o.last_child = static_cast<std::uint32_t>(children_.size());
    if (e.frame != frames_.size() - 1) o.crossed = true;
  }

  Span first_token_at_or_after(std::uint32_t at) const {
    const auto& t = record_.tokens;
    std::size_t lo = 0, hi = t.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (t[mid].begin < at) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo == t.size() ? Span{} : t[lo];
  }

  Span last_token_ending_by(std::uint32_t at) const {
    const auto& t = record_.tokens;
    std::size_t lo = 0, hi = t.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (t[mid].end <= at) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo == 0 ? Span{} : t[lo - 1];
  }

  // In two scalars: a span built up in memory half by half and then read
  // whole waited for its halves' stores.
  Span hull_of_children(std::uint32_t from, std::uint32_t to) const {
    std::uint32_t lo = Span::kNoSpan;
    std::uint32_t hi = 0;
    for (std::uint32_t i = from; i < to; ++i) {
      const Span& c = children_[i];
      if (c.none()) continue;
      lo = std::min(lo, c.begin);
      hi = std::max(hi, c.end);
    }
    return lo == Span::kNoSpan ? Span{} : Span{lo, hi};
  }

  // The one top-level element of a frame stands for the frame's core span,
  // keywords included, less what the frame's other texts stand for beside
  // it; an element of text alone (a name, a literal) only for its text.
  Span principal_span(const Frame& f, Span frame_span, const Own& o) const {
    const Span inside = hull_of_children(o.first_child, o.last_child);
    if (frame_span.none()) return inside;
    if (!o.has_elements && !inside.none()) return inside;
    std::uint32_t lo = frame_span.begin;
    std::uint32_t hi = frame_span.end;
    bool clipped_lo = false;
    bool clipped_hi = false;
    auto clip = [&](const Span& c, bool before) {
      if (c.none()) return;
      const bool is_before = inside.none() ? before : c.end <= inside.begin;
      const bool is_after = inside.none() ? !before : c.begin >= inside.end;
      if (is_before && c.end > lo && c.end <= hi) {
        lo = c.end;
        clipped_lo = true;
      } else if (is_after && c.begin < hi && c.begin >= lo) {
        hi = c.begin;
        clipped_hi = true;
      }
    };
    for (std::uint32_t i = f.children_begin; i < o.first_child; ++i) clip(children_[i], true);
    for (std::uint32_t i = o.last_child; i < children_.size(); ++i) clip(children_[i], false);
    if (!inside.none()) {
      // What the element holds decides a side cut by a sibling's text.
      lo = clipped_lo ? inside.begin : std::min(lo, inside.begin);
      hi = clipped_hi ? inside.end : std::max(hi, inside.end);
      return Span{lo, hi};
    }
    // A cut lands between tokens: move it onto the nearest token edge.
    if (clipped_lo) {
      const Span t = first_token_at_or_after(lo);
      lo = t.none() ? hi : std::min(t.begin, hi);
    }
    if (clipped_hi) {
      const Span t = last_token_ending_by(hi);
      hi = t.none() || t.end < lo ? lo : t.end;
    }
    if (lo > hi || ((clipped_lo || clipped_hi) && lo == hi)) return Span{};
    return Span{lo, hi};
  }

  void close_frame() {
    if (frames_.empty()) return;
    const Frame f = frames_.back();
    // A suppressed frame's span is never read.  Kept apart from the frame's
    // copy: written into it, it was read back whole before its halves were.
    const Span frame_span = f.mark != 0 && !f.suppressed ? record_.marks[f.mark] : f.span;
    for (std::uint32_t i = f.own_begin; i < own_.size(); ++i) {
      const Own& o = own_[i];
      Span span;
      if (!f.suppressed && !o.crossed) {
        span = o.top_level && f.top_level == 1 ? principal_span(f, frame_span, o)
                                               : hull_of_children(o.first_child, o.last_child);
      }
      elements_.set_span(o.element, span);
    }
    // The frame's text stands for its core and all its texts hold.
    const Span held = hull_of_children(f.children_begin, static_cast<std::uint32_t>(children_.size()));
    const Span full = frame_span.none() ? held
                      : held.none()     ? frame_span
                                        : Span{std::min(frame_span.begin, held.begin), std::max(frame_span.end, held.end)};
    own_.resize(f.own_begin);
    children_.resize(f.children_begin);
    frames_.pop_back();
    if (!frames_.empty() && !f.suppressed && !full.none()) children_.push_back(full);
  }

  const PositionRecord& record_;
  std::vector<bool> seen_;
  std::vector<Frame> frames_;
  std::vector<Span> children_;
  std::vector<Own> own_;
  std::vector<Open> open_;
  Elements elements_;
  std::uint64_t last_insert_ = 0;
};

// The decimal digits of v at p (at most 20); returns their end.  Two digits
// at a time from a table; lines, columns and lengths are mostly short.
char* digits(char* p, std::uint64_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  if (v < 10) {
    *p = static_cast<char>('0' + v);
    return p + 1;
  }
  if (v < 100) {
    std::memcpy(p, kPairs + 2 * v, 2);
    return p + 2;
  }
  if (v < 10000) {
    const std::uint64_t hi = v / 100;
    const std::uint64_t lo = v % 100;
    if (hi < 10) {
      *p = static_cast<char>('0' + hi);
      std::memcpy(p + 1, kPairs + 2 * lo, 2);
      return p + 3;
    }
    std::memcpy(p, kPairs + 2 * hi, 2);
    std::memcpy(p + 2, kPairs + 2 * lo, 2);
    return p + 4;
  }
  int n = 5;
  for (std::uint64_t limit = 100000; n < 20 && v >= limit; limit *= 10) ++n;
  char* const end = p + n;
  char* q = end;
  while (v >= 100) {
    const std::uint64_t r = v % 100;
    v /= 100;
    q -= 2;
    std::memcpy(q, kPairs + 2 * r, 2);
  }
  if (v >= 10) {
    std::memcpy(q - 2, kPairs + 2 * v, 2);
  } else {
    q[-1] = static_cast<char>('0' + v);
  }
  return end;
}

// The most bytes of one element's attributes.
constexpr std::size_t kAttributesMax = 192;
constexpr std::string_view kDeclaration = " xmlns:p=\"urn:quilvane:positions\"";

// Formats the attributes of elements, remembering the last ones: nested
// elements often share their span or where it starts or ends.
class AttributeFormatter {
 public:
  AttributeFormatter(std::string_view raw, const std::string& code_page) { index_.build(raw, code_page); }

  // The attributes of an element with span (and, for the root, the
  // prefix's declaration) at p; returns their end.
  char* format(char* p, Span span, bool declare) {
    if (!span.none()) {
      if (span == last_span_ && last_size_ > 0) {
        std::memcpy(p, last_, last_size_);
        p += last_size_;
      } else {
        char* const from = p;
        p = put(p, " p:start=\"");
        p = position(p, span.begin, start_);
        p = put(p, "\" p:end=\"");
        p = position(p, span.end, end_);
        p = put(p, "\" p:offset=\"");
        p = digits(p, span.begin);
        p = put(p, "\" p:length=\"");
        p = digits(p, span.end - span.begin);
        *p++ = '"';
        last_span_ = span;
        last_size_ = static_cast<std::size_t>(p - from);
        std::memcpy(last_, from, last_size_);
      }
    }
    // The root element declares the prefix, as its last attribute.
    if (declare) p = put(p, kDeclaration);
    return p;
  }

 private:
  // "line:column" of an offset, and where its lookup left the line index.
  struct Position {
    std::uint32_t offset = Span::kNoSpan;
    std::size_t hint = 0;
    std::size_t size = 0;
    char text[48];
  };

  static char* put(char* p, std::string_view t) {
    std::memcpy(p, t.data(), t.size());
    return p + t.size();
  }

  char* position(char* p, std::uint32_t offset, Position& last) {
    if (offset != last.offset) {
      const LineColumn at = index_.at(offset, &last.hint);
      char* q = digits(last.text, static_cast<std::uint64_t>(at.line));
      *q++ = ':';
      q = digits(q, static_cast<std::uint64_t>(at.column));
      last.size = static_cast<std::size_t>(q - last.text);
      last.offset = offset;
    }
    copy_short(p, last.text, last.size);
    return p + last.size;
  }

  SourceIndex index_;
  Position start_;
  Position end_;
  Span last_span_;
  std::size_t last_size_ = 0;
  char last_[kAttributesMax];
};

// The text with the attributes inserted, through the document encoder: the
// rope's bytes as read, staged with the attributes in one buffer.
class PositionWriter {
 public:
  // plain: every byte of the text is plain text, as the first read found.
  // behind: the sink's thread, whose buffers are the stage.
  PositionWriter(const Elements& elements, std::string_view raw, const std::string& code_page,
                 DocumentOut out, bool plain, WriteBehind* behind)
      : elements_(elements), gaps_(elements, false), out_(out), formatter_(raw, code_page), encoder_(true),
        behind_(behind), plain_(plain) {
    static_assert(WriteBehind::kBuffer == kSinkChunk);
    if (behind_ != nullptr) {
      next_stage();
    } else {
      own_stage_ = std::make_unique_for_overwrite<char[]>(kSinkChunk);
      stage_ = own_stage_.get();
    }
    stop_ = next_stop();
  }

  void bytes(const char* data, std::size_t size) {
    // Most runs are short markup that lies before the next start tag's end.
    while (offset_ + size >= stop_) {
      const auto n = static_cast<std::size_t>(stop_ - offset_);
      put(data, n);
      data += n;
      size -= n;
      offset_ += n;
      insert();
    }
    put(data, size);
    offset_ += size;
  }

  bool finish() {
    flush();
    if (ok_ && behind_ != nullptr) ok_ = behind_->drain();
    if (!ok_) return false;
    encoded_.clear();
    encoder_.finish(encoded_);
    return encoded_.empty() || emit(encoded_.data(), encoded_.size());
  }

 private:
  // Where the start tag of element next_ ends (its gap read once).
  std::uint64_t next_stop() {
    return next_ < elements_.size() ? at_ + gaps_.next(next_) : ~std::uint64_t{0};
  }

  void insert() {
    while (next_ < elements_.size() && stop_ == offset_) {
      at_ = stop_;
      if (used_ + kAttributesMax > kSinkChunk) flush();
      char* const at = stage_ + used_;
      used_ += static_cast<std::size_t>(formatter_.format(at, elements_.span(next_), !declared_) - at);
      declared_ = true;
      ++next_;
      stop_ = next_stop();
    }
  }

  void put(const char* data, std::size_t size) {
    if (size <= kSinkChunk - used_) {
      copy_short(stage_ + used_, data, size);
      used_ += size;
      return;
    }
    while (size > 0) {
      const std::size_t n = std::min(size, kSinkChunk - used_);
      std::memcpy(stage_ + used_, data, n);
      used_ += n;
      data += n;
      size -= n;
      if (used_ == kSinkChunk) flush();
    }
  }

  // The attributes staged are plain text, so the stage as a whole is checked.
  void flush() {
    if (used_ == 0 || !ok_) {
      used_ = 0;
      return;
    }
    const char* const data = stage_;
    if (plain_ || (!encoder_.holding() && is_plain_xml_text(std::string_view(data, used_)))) {
      if (behind_ != nullptr) {
        behind_->hand(used_);
        next_stage();
      } else {
        ok_ = emit(data, used_);
      }
    } else {
      // What the encoder changes goes out here, after what was handed.
      if (behind_ != nullptr) ok_ = behind_->drain();
      encoded_.clear();
      encoder_.feed(data, used_, encoded_);
      if (ok_ && !encoded_.empty()) ok_ = emit(encoded_.data(), encoded_.size());
    }
    used_ = 0;
  }

  // The sink's thread's next buffer; once the sink has refused, a stage of
  // our own that the rest of the text passes through unsent.
  void next_stage() {
    stage_ = behind_->next();
    if (stage_ != nullptr) return;
    (void)behind_->drain();  // rethrows what the sink threw
    ok_ = false;
    if (!own_stage_) own_stage_ = std::make_unique_for_overwrite<char[]>(kSinkChunk);
    stage_ = own_stage_.get();
  }

  bool emit(const char* data, std::size_t size) {
    if (out_.text != nullptr) {
      out_.text->append(data, size);
      return true;
    }
    return (*out_.sink)(std::string_view(data, size));
  }

  const Elements& elements_;
  Elements::Gaps gaps_;
  DocumentOut out_;
  AttributeFormatter formatter_;
  DocumentEncoder encoder_;
  WriteBehind* behind_;
  std::unique_ptr<char[]> own_stage_;
  char* stage_ = nullptr;
  std::size_t used_ = 0;
  std::string encoded_;
  std::size_t next_ = 0;
  std::uint64_t at_ = 0;  // where the last element's start tag ended
  std::uint64_t stop_ = 0;  // where the next one's ends
  std::uint64_t offset_ = 0;
  bool plain_;
  bool declared_ = false;
  bool ok_ = true;
};


// A held document of plain text: its bytes were read into out once, and the
// attributes go in from the back, each run of text moved once to its place.
void expand_in_place(std::string& out, std::size_t base, std::size_t length, const Elements& elements,
                     std::string_view raw, const std::string& code_page) {
  AttributeFormatter formatter(raw, code_page);
  char buf[kAttributesMax];
  std::size_t added = 0;
  std::uint64_t last = 0;
  const std::size_t n = elements.size();
  Elements::Gaps forward(elements, false);
  for (std::size_t k = 0; k < n; ++k) {
    last += forward.next(k);
    added += static_cast<std::size_t>(formatter.format(buf, elements.span(k), k == 0) - buf);
  }
  // An element past the text (none in a document the reader gave whole).
  if (last > length) throw std::logic_error("a start tag past the document's end");
  out.resize(base + length + added);
  char* const text = out.data() + base;
  std::size_t src_end = length;
  std::size_t dst_end = length + added;
  std::uint64_t at = last;
  Elements::Gaps back(elements, true);
  for (std::size_t k = n; k-- > 0;) {
    const std::size_t run = src_end - static_cast<std::size_t>(at);
    std::memmove(text + dst_end - run, text + at, run);
    dst_end -= run;
    const char* e = formatter.format(buf, elements.span(k), k == 0);
    const auto size = static_cast<std::size_t>(e - buf);
    dst_end -= size;
    std::memcpy(text + dst_end, buf, size);
    src_end = static_cast<std::size_t>(at);
    at -= back.previous(k);
  }
}

bool write_positions(Context& ctx, std::string_view raw, Text t, DocumentOut out) {
  std::size_t bom = 0;
  detect_encoding(raw, &bom);
  const Span whole{static_cast<std::uint32_t>(std::min(bom, raw.size())), static_cast<std::uint32_t>(raw.size())};
  Elements elements;
  // A held document takes the bytes as they are read, as long as they are
  // plain text that the encoder would pass as it is.
  const bool holding = out.text != nullptr;
  const std::size_t base = holding ? out.text->size() : 0;
  const std::size_t length = ctx.pool.length(t);
  if (holding) out.text->resize(base + length);
  // Whether every byte read is plain text: a held document then takes them
  // as they are, and the writer passes its stage on unchecked.
  bool plain = true;
  // A streamed document read on this thread goes through a buffer of its own.
  std::unique_ptr<char[]> scratch;
  auto buffer = [&] {
    if (!scratch) scratch = std::make_unique_for_overwrite<char[]>(kSinkChunk);
    return scratch.get();
  };
  {
    // First the spans: the bytes (a held document's read into place) and
    // the marks between them.
    SpanFinder finder(ctx.positions, whole);
    std::uint64_t base_offset = 0;
    // A long document is read for a good part of a second: the caller's
    // keep_going is asked here too, after each megabyte.
    std::uint64_t asked_at = 0;
    auto ask = [&] {
      if (!ctx.settings.keep_going || base_offset - asked_at < 1024 * 1024) return;
      asked_at = base_offset;
      if (!ctx.settings.keep_going()) throw std::runtime_error("the translation was stopped");
    };
    // A long document's rope read ahead by helper threads, marks and all,
    // and its markup followed by another; without that thread, all of it
    // here (the pool is the readers' while they live).
    auto ahead =
        ctx.settings.write_behind && length >= ReadAhead::kWorthFrom ? start_read_ahead(ctx.pool, t, true, true) : nullptr;
    const auto follow = ahead ? start_scan_ahead(*ahead, holding ? out.text->data() + base : nullptr) : nullptr;
    if (!follow) ahead.reset();
    if (follow) {
      while (const ScanAhead::Batch* b = follow->next()) {
        base_offset = b->base;
        ask();
        finder.apply(b->events, b->base);
      }
      plain = follow->plain();
    } else {
      char* chunk = holding ? nullptr : buffer();
      std::vector<TextPool::Reader::MarkEvent> events;
      TextPool::Reader reader(ctx.pool, t);
      MarkupScanner scanner;
      FinderEvents batch;
      for (;;) {
        ask();
        events.clear();
        std::size_t max = kSinkChunk;
        if (holding) {
          chunk = out.text->data() + base + base_offset;
          max = std::min<std::size_t>(kSinkChunk, length - base_offset);
        }
        const std::size_t n = max == 0 ? 0 : reader.read_marked(chunk, max, events);
        if (plain && !is_plain_xml_text(std::string_view(chunk, n))) plain = false;
        // Followed on this thread, a batch of events at a time.
        batch.clear();
        scan_chunk(scanner, chunk, n, events, base_offset, &batch, kFinderBatch,
                   [&](FinderEvents& full) -> FinderEvents& {
                     finder.apply(full, base_offset);
                     full.clear();
                     return full;
                   });
        finder.apply(batch, base_offset);
        base_offset += n;
        if (n == 0) break;
      }
    }
    finder.finish();
    elements = std::move(finder.elements());
    elements.seal();
  }
  // The marks and tokens have served: their memory goes before the writer's.
  ctx.positions.marks.release();
  ctx.positions.tokens.release();
  // Only the root's declaration without a span of its own still goes in.
  if (!elements.empty() && elements.span(0).none()) elements.set_span(0, whole);
  if (holding && plain) {
    expand_in_place(*out.text, base, length, elements, raw, ctx.settings.encoding);
    return true;
  }
  if (holding) {
    // Bytes for the encoder: the text is read again.
    out.text->resize(base);
    // Room for the whole document at once: the attributes of an element take
    // under 128 bytes, and pages reserved but not written cost no memory.
    out.text->reserve(base + length + elements.size() * 128);
  }
  // Then the text again, the attributes put in.
  // A long streamed document's sink may run on a thread of its own.
  std::unique_ptr<WriteBehind> behind;
  if (!holding && ctx.settings.write_behind && length >= WriteBehind::kWorthFrom) {
    behind = start_write_behind(*out.sink);
  }
  PositionWriter writer(elements, raw, ctx.settings.encoding, out, plain, behind.get());
  // ... and its rope read ahead by helper threads (the writer checks its
  // stage for plain text itself).
  const auto ahead = behind ? start_read_ahead(ctx.pool, t, false) : nullptr;
  if (ahead) {
    while (const ReadAhead::Slice s = ahead->next()) writer.bytes(s.data, s.size);
  } else {
    char* const chunk = buffer();
    TextPool::Reader reader(ctx.pool, t);
    while (const std::size_t n = reader.read(chunk, kSinkChunk)) writer.bytes(chunk, n);
  }
  return writer.finish();
}

}  // namespace

bool write_document_with_positions(Context& ctx, std::string_view raw, Text t, DocumentOut out) {
  const std::size_t base = out.text != nullptr ? out.text->size() : 0;
  try {
    return write_positions(ctx, raw, t, out);
  } catch (...) {
    // No half-written document: what was held before stays as it was.
    if (out.text != nullptr && out.text->size() > base) out.text->resize(base);
    throw;
  }
}

}  // namespace qv
