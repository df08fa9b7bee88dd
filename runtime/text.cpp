#include "runtime/text.h"
#include "runtime/short_copy.h"
#include "runtime/text_node.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

using detail::kChild;

namespace detail {
const TextShape kShapeAnchor{nullptr, 0, 0, 0};
}  // namespace detail
using detail::TextPart;

struct TextPool::Reader::Frame {
  const TextNode* node;
  std::uint32_t next;
  std::uint32_t child;  // child slots passed, in a shaped node
};

namespace {

// Maps the pages of large chunks on a thread of its own, a huge page ahead
// of the allocations.  A fresh page costs the kernel a clearing (and a
// virtual machine's host a fault), which was a third of a large file's time;
// done ahead, it overlaps the parse.  MADV_POPULATE_WRITE maps the pages
// without touching their bytes, so it may race the allocations safely.
class Prefaulter {
 public:
  Prefaulter() = default;
  Prefaulter(const Prefaulter&) = delete;
  Prefaulter& operator=(const Prefaulter&) = delete;
  ~Prefaulter() {
    if (!state_ || !state_->thread.joinable()) return;
    // A child forked while the thread lived has no such thread, and its
    // copy of the condition variable may still count the thread as a
    // waiter: the state is left to the process's end.
    if (::getpid() != state_->owner) {
      state_->thread.detach();
      (void)state_.release();
      return;
    }
    {
      std::lock_guard lock(state_->mutex);
      state_->stop = true;
    }
    state_->wake.notify_one();
    state_->thread.join();
  }

  bool working() const { return !failed_.load(std::memory_order_relaxed); }

  // The pages of [at, at + size) mapped soon.  Advice: a failure to ask
  // leaves the faults where the pages are first used.
  void ask(std::byte* at, std::size_t size) {
    try {
      if (!state_) state_ = std::make_unique<State>();
      {
        std::lock_guard lock(state_->mutex);
        state_->queue.push_back(Range{at, size});
      }
      if (!state_->thread.joinable()) {
        state_->thread = std::thread([this] { run(); });
        state_->owner = ::getpid();
      }
      state_->wake.notify_one();
    } catch (...) {
      failed_ = true;
    }
  }

 private:
  struct Range {
    std::byte* at;
    std::size_t size;
  };
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    std::vector<Range> queue;
    pid_t owner = 0;
    bool stop = false;
  };

  void run() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    for (std::size_t next = 0;;) {
      s.wake.wait(lock, [&] { return s.stop || next < s.queue.size(); });
      if (s.stop) return;
      const Range r = s.queue[next++];
      if (next == s.queue.size()) {
        s.queue.clear();
        next = 0;
      }
      lock.unlock();
      const int rc = ::madvise(r.at, r.size, MADV_POPULATE_WRITE);
      lock.lock();
      // An older kernel, or memory short: stop asking.
      if (rc != 0) {
        failed_ = true;
        return;
      }
    }
  }

  std::unique_ptr<State> state_;
  std::atomic<bool> failed_ = false;
};

// Bump allocator over chunks.  reset() forgets every allocation but keeps the
// chunks, so the next translation allocates without asking the heap.
class Arena {
 public:
  void* allocate(std::size_t size, std::size_t align) {
    // The common case inline: room left in the current chunk.
    const std::size_t start = (offset_ + align - 1) & ~(align - 1);
    if (start <= limit_ && size <= limit_ - start) {
      offset_ = start + size;
      return base_ + start;
    }
    return allocate_slow(size, align);
  }

  void* allocate_slow(std::size_t size, std::size_t align) {
    for (;;) {
      if (current_ < chunks_.size()) {
        Chunk& c = chunks_[current_];
        std::size_t start = (offset_ + align - 1) & ~(align - 1);
        if (start <= c.size && size <= c.size - start) {
          offset_ = start + size;
          base_ = c.base;
          std::byte* const at = c.base + start;
          // ahead() may add a chunk, and c with it moves.
          limit_ = c.huge ? ahead(current_) : c.size;
          return at;
        }
        // Chunks kept from an earlier translation may be too small for this
        // request; the rest of this one is left unused until reset().
        if (current_ + 1 < chunks_.size()) {
          used_before_ += offset_;
          ++current_;
          offset_ = 0;
          continue;
        }
      }
      grow(size + align);
    }
  }

  void reset() {
    current_ = 0;
    offset_ = 0;
    used_before_ = 0;
    base_ = chunks_.empty() ? nullptr : chunks_[0].base;
    limit_ = chunks_.empty() ? 0 : chunks_[0].size;
  }

  std::size_t capacity() const {
    std::size_t total = 0;
    for (const Chunk& c : chunks_) total += c.size;
    return total;
  }

  std::size_t used() const { return used_before_ + offset_; }

  // 0: none.  A chunk that would take the arena past the limit is refused.
  void set_limit(std::size_t bytes) {
    limit_bytes_ = bytes;
    limit_reached_ = false;
  }
  bool limit_reached() const { return limit_reached_; }

 private:
  static constexpr std::size_t kFirstChunk = 64 * 1024;
  static constexpr std::size_t kLargestStep = 64 * 1024 * 1024;

  static constexpr std::size_t kHugePage = 2 * 1024 * 1024;
  // How far ahead of the allocations a large chunk's pages are mapped.
  static constexpr std::size_t kAhead = kHugePage;

  struct Chunk {
    std::unique_ptr<std::byte[]> data;
    std::byte* base;  // where its size bytes start, within data
    std::size_t size;
    bool huge;
    std::size_t asked = 0;  // bytes from base the prefaulter was asked to map
  };

  // The end of the inline case's room in large chunk k: a huge page on, so
  // that every huge page allocated asks the prefaulter to stay ahead, into
  // the next chunk (made now) when this one ends within reach.
  std::size_t ahead(std::size_t k) {
    Chunk& c = chunks_[k];
    if (!prefaulter_.working()) return c.size;
    const std::size_t next = (offset_ + kHugePage) & ~(kHugePage - 1);
    const std::size_t room = std::min(c.size, next);
    const std::size_t mapped = c.size & ~(kHugePage - 1);
    const std::size_t want = next + kAhead;
    ask(c, want);
    if (want > mapped) {
      if (k + 1 == chunks_.size()) make_spare();
      if (k + 1 < chunks_.size() && chunks_[k + 1].huge) ask(chunks_[k + 1], want - mapped);
    }
    return room;
  }

  // Up to byte up_to of c mapped, as far as its huge pages go.
  void ask(Chunk& c, std::size_t up_to) {
    up_to = std::min(up_to, c.size & ~(kHugePage - 1));
    if (up_to <= c.asked) return;
    prefaulter_.ask(c.base + c.asked, up_to - c.asked);
    c.asked = up_to;
  }

  // The chunk the current one leads to, made ahead of need; none past the
  // limit or when memory is short.
  void make_spare() {
    const std::size_t size = std::min(chunks_.back().size * 2, kLargestStep);
    if (limit_bytes_ != 0 && capacity() + size > limit_bytes_) return;
    try {
      chunks_.push_back(make_chunk(size));
    } catch (const std::bad_alloc&) {
    }
  }

  static Chunk make_chunk(std::size_t size) {
    // new[] of std::byte leaves the bytes uninitialised (and untouched pages
    // unmapped) and aligns for any fundamental type.  A large chunk gets
    // room to start on a huge-page boundary and asks for huge pages: one
    // fault then maps 2 MB instead of 4 KB, and the faults were a third of
    // a large file's time.
    const bool huge = size >= 2 * kHugePage;
    std::unique_ptr<std::byte[]> data(new std::byte[huge ? size + kHugePage : size]);
    std::byte* base = data.get();
    if (huge) {
      const auto at = reinterpret_cast<std::uintptr_t>(base);
      base += ((at + kHugePage - 1) & ~(kHugePage - 1)) - at;
      // Advice only: without transparent huge pages the chunk works as before.
      (void)::madvise(base, size & ~(kHugePage - 1), MADV_HUGEPAGE);
    }
    return Chunk{std::move(data), base, size, huge};
  }

  void grow(std::size_t at_least) {
    std::size_t size = chunks_.empty() ? kFirstChunk : std::min(chunks_.back().size * 2, kLargestStep);
    size = std::max(size, at_least);
    if (limit_bytes_ != 0) [[unlikely]] size = within_limit(size, at_least);
    if (current_ < chunks_.size()) used_before_ += offset_;
    chunks_.push_back(make_chunk(size));
    current_ = chunks_.size() - 1;
    offset_ = 0;
  }

  // The size of the next chunk under the limit; throws when even at_least
  // would pass it.  Out of line: the allocation path stays as small.
  [[gnu::noinline, gnu::cold]] std::size_t within_limit(std::size_t size, std::size_t at_least) {
    const std::size_t held = capacity();
    if (held >= limit_bytes_ || limit_bytes_ - held < at_least) {
      limit_reached_ = true;
      throw std::bad_alloc();
    }
    return std::min(size, limit_bytes_ - held);
  }

  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;
  std::size_t offset_ = 0;
  std::size_t used_before_ = 0;
  // The current chunk, for the inline case; no room before the first.
  std::byte* base_ = nullptr;
  std::size_t limit_ = 0;
  std::size_t limit_bytes_ = 0;
  bool limit_reached_ = false;
  // Last: stopped before the chunks are freed.
  Prefaulter prefaulter_;
};

// Whether the n bytes at a and b are the same, for the short texts of the
// intern table, without a call.
inline bool same_short(const char* a, const char* b, std::size_t n) {
  auto load = [](const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  if (n >= 8 && n <= 16) return load(a) == load(b) && load(a + n - 8) == load(b + n - 8);
  if (n > 16) return std::memcmp(a, b, n) == 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

using detail::kHoldsMarks;
using detail::kMarkIds;

// A text with its bytes in one run, if it has them, seen through nodes that
// only wrap another text.  A marked wrapper is kept: its mark is its point.
const TextNode* skip_wrappers(const TextNode* t) {
  while (t->count == 1 && t->parts()[0].size == kChild && (t->spare & kMarkIds) == 0) {
    t = static_cast<const TextNode*>(t->parts()[0].ptr);
  }
  return t;
}

// Every byte value as a one-byte run, so that a one-character text needs no copy.
constexpr std::array<char, 256> kBytes = [] {
  std::array<char, 256> a{};
  for (int i = 0; i < 256; ++i) a[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return a;
}();

}  // namespace

// Short copies (names, keywords, numbers) are kept once per translation:
// a source repeats them endlessly.
class InternTable {
 public:
  static constexpr std::size_t kLongest = 32;
  static constexpr std::size_t kMostKept = std::size_t{1} << 16;

  // The text already holding bytes, or null after making room for it at slot.
  const TextNode* find(std::string_view bytes, std::uint32_t hash, std::size_t& slot) const {
    if (slots_.empty()) {
      slot = 0;
      return nullptr;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.generation != generation_) {
        slot = i;
        return nullptr;
      }
      if (s.hash == hash && s.text->length == bytes.size() &&
          same_short(s.text->bytes(), bytes.data(), bytes.size())) {
        return s.text;
      }
    }
  }

  void insert(const TextNode* text, std::uint32_t hash, std::size_t slot) {
    // A table past the caches costs each copy a miss: beyond this many texts
    // the later ones are copied without being kept (the early, common ones
    // are found still).
    if (live_ >= kMostKept) return;
    if ((live_ + 1) * 2 > slots_.size()) {
      grow();
      std::string_view bytes(text->bytes(), text->length);
      find(bytes, hash, slot);
    }
    slots_[slot] = Slot{text, hash, generation_};
    ++live_;
  }

  // Forgets every entry in one step; the slots stay for the next translation.
  void reset() {
    live_ = 0;
    if (++generation_ == 0) {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      generation_ = 1;
    }
  }

  // Over words rather than bytes: every short copy and every merged run of
  // a compact join is hashed.  Each byte counts; the ends overlap for sizes
  // that are not a multiple of eight.
  static std::uint32_t hash(std::string_view bytes) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    auto load64 = [](const char* at) {
      std::uint64_t v;
      std::memcpy(&v, at, 8);
      return v;
    };
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t h = n * k2;
    if (n >= 8) {
      h ^= load64(p) * k1 ^ ((load64(p + n - 8) * k2) >> 7);
      if (n > 16) h ^= (load64(p + 8) * k2) ^ ((load64(p + n - 16) * k1) >> 11);
    } else if (n >= 4) {
      std::uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      h ^= (std::uint64_t{a} << 32 | b) * k1;
    } else if (n > 0) {
      h ^= (std::uint64_t{static_cast<unsigned char>(p[0])} | std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
            std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16) * k1;
    }
    h ^= h >> 31;
    h *= k2;
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h);
  }

 private:
  struct Slot {
    const TextNode* text = nullptr;
    std::uint32_t hash = 0;
    std::uint32_t generation = 0;
  };

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.generation != generation_) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].generation == generation_) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::size_t live_ = 0;
  std::uint32_t generation_ = 1;
};

struct TextPool::Impl {
  Arena arena;
  InternTable interned;
  std::uint64_t copied = 0;
  std::uint64_t frees = 0;
  // Reused by every read of a rope, so that reading does not allocate.
  std::vector<Reader::Frame> stack;
  std::vector<WalkFrame> walk;

  TextNode* header(std::size_t extra) {
    void* mem = arena.allocate(sizeof(TextNode) + extra, alignof(TextNode));
    return static_cast<TextNode*>(mem);
  }
  // A run of length bytes at data: its header, then their address.
  TextNode* new_run(std::size_t length, const char* data, std::uint32_t spare) {
    TextNode* node = header(sizeof(const char*));
    *node = TextNode{length, 0, spare};
    node->set_bytes(data);
    return node;
  }
  // A run of length bytes of its own, which follow its header and their
  // address (with a terminating zero), for the caller to fill at data.
  TextNode* new_copy(std::size_t length, char*& data) {
    TextNode* node = header(sizeof(const char*) + length + 1);
    data = reinterpret_cast<char*>(node + 1) + sizeof(const char*);
    *node = TextNode{length, 0, 0};
    node->set_bytes(data);
    return node;
  }

  // Runs over the same bytes (the grammar's literals, mostly) share a node:
  // a small direct-mapped cache, forgotten at free_all().
  struct CachedRun {
    const char* data = nullptr;
    std::size_t size = 0;
    const TextNode* node = nullptr;
    std::uint32_t generation = 0;
  };
  static constexpr std::size_t kRunCache = 4096;
  std::vector<CachedRun> runs = std::vector<CachedRun>(kRunCache);
  std::uint32_t generation = 1;

  const TextNode* run(const char* data, std::size_t size) {
    CachedRun& c = runs[((reinterpret_cast<std::uintptr_t>(data) >> 3) ^ size) & (kRunCache - 1)];
    if (c.generation == generation && c.data == data && c.size == size) return c.node;
    const TextNode* node = new_run(size, data, 0);
    c = CachedRun{data, size, node, generation};
    return node;
  }

  void forget_runs() {
    if (++generation == 0) {
      std::fill(runs.begin(), runs.end(), CachedRun{});
      generation = 1;
    }
  }

  // Copies t's bytes to out (exactly length(t) bytes).
  void copy_out(const TextNode* t, char* out) {
    Reader reader(stack, t);
    while (const std::size_t n = reader.read(out, t->length)) out += n;
  }
};

TextPool::Reader::Reader(const TextPool& pool, Text t) : Reader(pool.impl_->stack, t) {}

TextPool::Reader::Stack::Stack() = default;
TextPool::Reader::Stack::~Stack() = default;

TextPool::Reader::Reader(Stack& stack, Text t) : Reader(stack.frames_, t) {}

TextPool::Reader::Reader(std::vector<Frame>& stack, Text t) : stack_(stack) {
  stack_.clear();
  if (t != nullptr) stack_.push_back(Frame{t, 0, 0});
}

std::size_t TextPool::Reader::read(char* buf, std::size_t max) { return read_some<false>(buf, max, nullptr); }

std::size_t TextPool::Reader::read_marked(char* buf, std::size_t max, std::vector<MarkEvent>& events) {
  return read_some<true>(buf, max, &events);
}

// A shaped node's parts in one sweep while they fit: the runs from its
// shape, a child that is one run read in place, up to the first child that
// is a rope (pushed) or a run that does not fit (left for the next read).
template <bool kMarks>
void TextPool::Reader::read_shaped(Frame& top, char* buf, std::size_t max, std::size_t& out,
                                   std::vector<MarkEvent>* events) {
  const TextNode* node = top.node;
  const TextShape* shape = node->shape();
  const TextNode* const* kids = node->children();
  std::uint32_t next = top.next;
  std::uint32_t child = top.child;
  if (next == 0) {
    for (std::uint32_t k = 0; k < shape->children; ++k) __builtin_prefetch(kids[k]);
  }
  const TextNode* rope = nullptr;
  while (next < shape->count) {
    const TextPart& part = shape->parts[next];
    const char* data = static_cast<const char*>(part.ptr);
    std::size_t size = part.size;
    if (size == kChild) {
      const TextNode* c = kids[child];
      // A marked run is entered as a node, so that its marks are told.
      if (!c->run() || (kMarks && (c->spare & kMarkIds) != 0)) {
        rope = c;
        ++next;
        ++child;
        break;
      }
      data = c->bytes();
      size = c->length;
      ++child;
    }
    ++next;
    if (size > max - out) {
      run_ = data;
      left_ = size;
      break;
    }
    copy_short(buf + out, data, size);
    out += size;
  }
  top.next = next;
  top.child = child;
  if (rope != nullptr) {
    if (kMarks && (rope->spare & kMarkIds) != 0) events->push_back(MarkEvent{total_ + out, rope->spare & kMarkIds, true});
    stack_.push_back(Frame{rope, 0, 0});  // top is not used after
  } else if (left_ == 0 && next == shape->count) {
    if (kMarks && (node->spare & kMarkIds) != 0) events->push_back(MarkEvent{total_ + out, node->spare & kMarkIds, false});
    stack_.pop_back();
  }
}

template <bool kMarks>
std::size_t TextPool::Reader::read_some(char* buf, std::size_t max, std::vector<MarkEvent>* events) {
  std::size_t out = 0;
  if (kMarks && !started_) {
    started_ = true;
    if (!stack_.empty() && (stack_.back().node->spare & kMarkIds) != 0) {
      events->push_back(MarkEvent{total_, stack_.back().node->spare & kMarkIds, true});
    }
  }
  while (out < max) {
    if (left_ > 0) {
      const std::size_t n = std::min(left_, max - out);
      std::memcpy(buf + out, run_, n);
      out += n;
      run_ += n;
      left_ -= n;
      if (kMarks && left_ == 0 && run_mark_ != 0) {
        events->push_back(MarkEvent{total_ + out, run_mark_, false});
        run_mark_ = 0;
      }
      continue;
    }
    if (stack_.empty()) break;
    Frame& top = stack_.back();
    const TextNode* node = top.node;
    if (node->run()) {
      run_ = node->bytes();
      left_ = node->length;
      // A marked run ends once its last byte is read.
      if (kMarks) run_mark_ = node->spare & kMarkIds;
      stack_.pop_back();
      continue;
    }
    if (node->shaped()) {
      read_shaped<kMarks>(top, buf, max, out, events);
      continue;
    }
    if (top.next == node->count) {
      if (kMarks && (node->spare & kMarkIds) != 0) events->push_back(MarkEvent{total_ + out, node->spare & kMarkIds, false});
      stack_.pop_back();
      continue;
    }
    // The node's parts in one sweep while they fit: most are short markup.
    const TextPart* parts = node->parts();
    std::uint32_t next = top.next;
    if (next == 0) {
      // The children lie apart in the arena: ask for them all at once, so
      // that their cache misses overlap instead of coming one by one.
      for (std::uint32_t k = 0; k < node->count; ++k) {
        if (parts[k].size == kChild) __builtin_prefetch(parts[k].ptr);
      }
    }
    while (next < node->count) {
      const TextPart& part = parts[next];
      const std::uint32_t size = part.size;
      if (size == kChild || size > max - out) break;
      copy_short(buf + out, static_cast<const char*>(part.ptr), size);
      out += size;
      ++next;
    }
    if (next == node->count) {
      top.next = next;
      continue;
    }
    const TextPart& part = parts[next];
    top.next = next + 1;
    if (part.size == kChild) {
      const auto* child = static_cast<const TextNode*>(part.ptr);
      if (kMarks && (child->spare & kMarkIds) != 0) events->push_back(MarkEvent{total_ + out, child->spare & kMarkIds, true});
      stack_.push_back(Frame{child, 0, 0});  // top is not used after
    } else {
      run_ = static_cast<const char*>(part.ptr);
      left_ = part.size;
    }
  }
  total_ += out;
  return out;
}

TextPool::TextPool() : impl_(std::make_unique<Impl>()) {}
TextPool::~TextPool() = default;

Text TextPool::copy_unshared(std::string_view bytes) {
  char* data = nullptr;
  TextNode* node = impl_->new_copy(bytes.size(), data);
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  data[bytes.size()] = '\0';
  impl_->copied += bytes.size();
  return node;
}

Text TextPool::copy(std::string_view bytes) {
  const bool short_text = bytes.size() <= InternTable::kLongest;
  std::uint32_t hash = 0;
  std::size_t slot = 0;
  if (short_text) {
    hash = InternTable::hash(bytes);
    if (const TextNode* known = impl_->interned.find(bytes, hash, slot)) return known;
  }
  char* data = nullptr;
  TextNode* node = impl_->new_copy(bytes.size(), data);
  if (short_text) {
    copy_short(data, bytes.data(), bytes.size());
  } else {
    std::memcpy(data, bytes.data(), bytes.size());
  }
  data[bytes.size()] = '\0';
  impl_->copied += bytes.size();
  if (short_text) impl_->interned.insert(node, hash, slot);
  return node;
}

Text TextPool::literal(std::string_view static_bytes) {
  return impl_->run(static_bytes.data() != nullptr ? static_bytes.data() : "", static_bytes.size());
}

Text TextPool::join(std::initializer_list<Piece> pieces) {
  return join_pieces(std::span<const Piece>(pieces.begin(), pieces.size()));
}

Text TextPool::join_pieces(std::span<const Piece> pieces) {
  // Empty pieces take no part, so count the others first and allocate
  // exactly; a join of one non-empty piece needs no rope node.
  std::size_t k = 0;
  std::uint32_t n = 0;
  std::size_t only = 0;
  for (; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    if (p.text != nullptr) {
      if (p.text->length == 0) continue;
    } else if (p.data == nullptr) {
      assert((p.end || k + 1 == pieces.size()) && "a null text cuts off the rest of a join");
      break;
    } else if (p.size == 0) {
      continue;
    }
    ++n;
    only = k;
  }
  if (k == 0) return nullptr;
  if (k == 1 && pieces[0].text != nullptr) return pieces[0].text;
  if (n == 0) return impl_->run("", 0);
  if (n == 1) {
    const Piece& p = pieces[only];
    return p.text != nullptr ? p.text : impl_->run(p.data, p.size);
  }

  TextNode* node = impl_->header(n * sizeof(TextPart));
  auto* parts = reinterpret_cast<TextPart*>(node + 1);
  std::uint32_t at = 0;
  std::uint64_t length = 0;
  std::uint32_t marks = 0;
  for (std::size_t i = 0; i < k; ++i) {
    const Piece& p = pieces[i];
    if (p.text == nullptr) {
      if (p.size == 0) continue;
      parts[at++] = p.size < kChild ? TextPart{p.data, static_cast<std::uint32_t>(p.size)}
                                    : TextPart{impl_->run(p.data, p.size), kChild};
      length += p.size;
      continue;
    }
    const TextNode* t = skip_wrappers(p.text);
    if (t->length == 0) continue;
    marks |= t->spare;
    // A text already in one run is taken as that run: keeps ropes shallow.
    parts[at++] = t->run() && t->spare == 0 && t->length < kChild
                      ? TextPart{t->bytes(), static_cast<std::uint32_t>(t->length)}
                      : TextPart{t, kChild};
    length += t->length;
  }
  *node = TextNode{length, n, marks != 0 ? kHoldsMarks : 0};
  return node;
}

Text TextPool::join_compact(std::span<const Piece> pieces) {
  // Longer lists than any action writes take the plain join.
  constexpr std::size_t kMost = 32;
  if (pieces.size() > kMost) return join_pieces(pieces);
  // One pass into parts on the stack; the node is allocated at the end,
  // after the short copies, exactly as large as its parts.
  TextPart parts[kMost];
  std::uint32_t n = 0;
  std::uint64_t length = 0;
  std::uint32_t marks = 0;
  // The text that the last part stands for, when it is one.
  Text last = nullptr;
  // The group of short runs being gathered: where its first part is, its bytes.
  char group[kShortRun];
  std::size_t group_size = 0;
  std::uint32_t group_runs = 0, group_at = 0;
  auto close_group = [&] {
    if (group_runs >= 2) {
      last = copy(std::string_view(group, group_size));
      parts[group_at] = TextPart{last->bytes(), static_cast<std::uint32_t>(group_size)};
      n = group_at + 1;
    }
    group_runs = 0;
    group_size = 0;
  };
  std::size_t k = 0;
  for (; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    const char* data = p.data;
    std::size_t size = p.size;
    const TextNode* t = nullptr;
    if (p.text != nullptr) {
      t = skip_wrappers(p.text);
      data = t->run() && t->spare == 0 ? t->bytes() : nullptr;  // a marked run stays a child
      size = t->length;
      marks |= t->spare;
    } else if (data == nullptr) {
      assert((p.end || k + 1 == pieces.size()) && "a null text cuts off the rest of a join");
      break;
    }
    if (size == 0) continue;
    length += size;
    if (data != nullptr && size <= kShortRun) {
      if (size > kShortRun - group_size) close_group();
      if (group_runs == 0) group_at = n;
      copy_short(group + group_size, data, size);
      group_size += size;
      ++group_runs;
      parts[n++] = TextPart{data, static_cast<std::uint32_t>(size)};
      last = p.text;
      continue;
    }
    close_group();
    if (t == nullptr) t = impl_->run(data, size);
    parts[n++] = data != nullptr && size < kChild ? TextPart{data, static_cast<std::uint32_t>(size)} : TextPart{t, kChild};
    last = p.text != nullptr ? p.text : t;
  }
  close_group();
  // The plain join's answers for what makes no rope.
  if (k == 0) return nullptr;
  if (k == 1 && pieces[0].text != nullptr) return pieces[0].text;
  if (n == 0) return impl_->run("", 0);
  if (n == 1) return last != nullptr ? last : impl_->run(static_cast<const char*>(parts[0].ptr), parts[0].size);
  TextNode* node = impl_->header(n * sizeof(TextPart));
  auto* out = reinterpret_cast<TextPart*>(node + 1);
  for (std::uint32_t i = 0; i < n; ++i) out[i] = parts[i];
  *node = TextNode{length, n, marks != 0 ? kHoldsMarks : 0};
  return node;
}

namespace {

// The pieces of a plain join equal to a shaped one, up to the first null
// child (the null then ends them).
std::vector<Piece> shape_pieces(const TextShape& shape, std::span<const Text> children) {
  std::vector<Piece> pieces;
  std::size_t k = 0;
  for (std::uint32_t i = 0; i < shape.count; ++i) {
    const TextPart& part = shape.parts[i];
    if (part.size != kChild) {
      pieces.push_back(Piece::span(std::string_view(static_cast<const char*>(part.ptr), part.size)));
      continue;
    }
    if (children[k] == nullptr) {
      pieces.push_back(nullptr);
      break;
    }
    pieces.push_back(children[k++]);
  }
  return pieces;
}

}  // namespace

Text TextPool::join_shaped(const TextShape& shape, std::span<const Text> children, bool short_copy) {
  std::uint64_t length = shape.literal_length;
  std::uint32_t marks = 0;
  bool runs = true;
  for (const Text c : children) {
    if (c == nullptr) [[unlikely]] {
      // Cut at the null child, as a plain join cuts.
      const std::vector<Piece> pieces = shape_pieces(shape, children);
      return pieces.size() == 1 ? nullptr : join_pieces(pieces);
    }
    length += c->length;
    marks |= c->spare;
    const TextNode* inner = skip_wrappers(c);
    runs = runs && inner->run() && inner->spare == 0;  // a marked run is not copied
  }
  // What needs no node: one child alone, or no child.
  if (shape.literal_length == 0 && children.size() == 1) return children[0];
  if (!short_copy && shape.literal_length == 0) {
    // As a plain join: empty children take no part, and one child alone is
    // itself (with positions, a rule passing one text on adds no element).
    Text only = nullptr;
    std::size_t filled = 0;
    for (const Text c : children) {
      if (c->length > 0) {
        only = c;
        ++filled;
      }
    }
    if (filled == 0) return impl_->run("", 0);
    if (filled == 1) return only;
  }
  if (children.empty()) {
    return shape.count == 1 ? impl_->run(static_cast<const char*>(shape.parts[0].ptr), shape.parts[0].size)
                            : join_pieces(std::span<const Piece>());
  }
  if (short_copy && runs && length <= kShortRun) {
    static_assert(kShortRun <= 32, "each piece of a short result is copied as at most 32 bytes");
    char bytes[kShortRun];
    std::size_t at = 0, k = 0;
    for (std::uint32_t i = 0; i < shape.count; ++i) {
      const TextPart& part = shape.parts[i];
      if (part.size == kChild) {
        const TextNode* c = skip_wrappers(children[k++]);
        copy_upto_32(bytes + at, c->bytes(), c->length);
        at += c->length;
      } else {
        copy_upto_32(bytes + at, static_cast<const char*>(part.ptr), part.size);
        at += part.size;
      }
    }
    return copy(std::string_view(bytes, at));
  }
  std::uint32_t code = 0;
  if (!detail::shape_code(&shape, code)) [[unlikely]] return join_pieces(shape_pieces(shape, children));
  TextNode* node = impl_->header(children.size() * sizeof(Text));
  auto** slots = reinterpret_cast<const TextNode**>(node + 1);
  for (std::size_t i = 0; i < children.size(); ++i) slots[i] = children[i];
  *node = TextNode{length, code, marks != 0 ? kHoldsMarks : 0};
  return node;
}

std::size_t TextPool::length(Text t) const { return t == nullptr ? 0 : t->length; }

std::string_view TextPool::view(Text t) {
  if (t == nullptr) return {};
  const TextNode* inner = t;
  while (inner->count == 1 && inner->parts()[0].size == kChild) {
    inner = static_cast<const TextNode*>(inner->parts()[0].ptr);
  }
  if (!inner->run()) {
    auto* data = static_cast<char*>(impl_->arena.allocate(inner->length + 1, 1));
    impl_->copy_out(inner, data);
    data[inner->length] = '\0';
    impl_->copied += inner->length;
    // A node read as one run would hide the marks inside it.
    if (inner->spare != 0) return {data, inner->length};
    become_run(inner, data);
  }
  if (t->spare == 0 && !t->run()) become_run(t, inner->bytes());
  return {inner->bytes(), inner->length};
}

// A rope read as one run from now on: the address of its bytes takes the
// place of its parts, which hold at least as many bytes.
void TextPool::become_run(Text t, const char* data) {
  auto* node = const_cast<TextNode*>(t);
  node->count = 0;
  node->set_bytes(data);
}

Text TextPool::mark(Text t, std::uint32_t id) {
  if (t == nullptr || t->length == 0) return t;
  if (!t->run() && t->count >= 2 && (t->spare & kMarkIds) == 0) {
    // A rope not marked yet was joined by the action that is being marked.
    const_cast<TextNode*>(t)->spare |= id;
    return t;
  }
  if (t->run() && t->spare == 0) {
    // A run is marked as a run of its own (runs are shared, so not in place).
    return impl_->new_run(t->length, t->bytes(), id);
  }
  TextNode* node = impl_->header(sizeof(TextPart));
  *reinterpret_cast<TextPart*>(node + 1) = TextPart{t, kChild};
  *node = TextNode{t->length, 1, id};
  return node;
}

std::uint32_t TextPool::mark_of(Text t) { return t == nullptr ? 0 : t->spare & kMarkIds; }

bool TextPool::has_marks(Text t) { return t != nullptr && t->spare != 0; }

bool TextPool::only_joins(Text t, std::span<const Text> parts) {
  auto among = [&](const void* p) { return std::find(parts.begin(), parts.end(), p) != parts.end(); };
  if (among(t)) return true;
  if (t->run()) return false;
  if (t->shaped()) {
    if (t->shape()->literal_length != 0) return false;
    for (std::uint32_t i = 0; i < t->shape()->children; ++i) {
      if (!among(t->children()[i])) return false;
    }
    return true;
  }
  for (std::uint32_t i = 0; i < t->count; ++i) {
    const TextPart& part = t->parts()[i];
    if (part.size != kChild || !among(part.ptr)) return false;
  }
  return true;
}

std::vector<TextPool::WalkFrame>& TextPool::walk_stack() const { return impl_->walk; }

Text TextPool::replace(Text t, std::span<const Edit> edits) {
  if (t == nullptr) return nullptr;
  // The bytes and marks of t in order, rebuilt into new ropes: each marked
  // node becomes a new node with the same mark around what is kept of it.
  struct Builder {
    TextPool& pool;
    std::span<const Edit> edits;
    std::size_t next = 0;     // the first edit not wholly passed
    std::uint64_t at = 0;     // offset of the next byte of t
    std::vector<std::vector<Piece>> lists = std::vector<std::vector<Piece>>(1);
    std::vector<std::uint32_t> ids;

    bool placed = false;

    void bytes(const char* data, std::size_t size) {
      const std::uint64_t end = at + size;
      std::uint64_t from = at;
      while (from < end) {
        if (next == edits.size()) {
          lists.back().push_back(Piece::span(std::string_view(data + (from - at), end - from)));
          break;
        }
        const Edit& e = edits[next];
        if (from < e.at) {
          const std::uint64_t stop = std::min<std::uint64_t>(end, e.at);
          lists.back().push_back(Piece::span(std::string_view(data + (from - at), stop - from)));
          from = stop;
          continue;
        }
        if (!placed) {
          if (e.replacement != nullptr) lists.back().push_back(e.replacement);
          placed = true;
        }
        const std::uint64_t edit_end = e.at + e.size;
        if (edit_end > end) {
          from = end;
          break;
        }
        from = std::max<std::uint64_t>(from, edit_end);
        ++next;
        placed = false;
      }
      at = end;
    }
    void begin(std::uint32_t id) {
      lists.emplace_back();
      ids.push_back(id);
    }
    void end(std::uint32_t id) {
      std::vector<Piece> pieces = std::move(lists.back());
      lists.pop_back();
      ids.pop_back();
      Text joined = pieces.empty() ? nullptr : pool.join_pieces(pieces);
      if (joined != nullptr && joined->length > 0) lists.back().push_back(pool.mark(joined, id));
    }
  };
  Builder b{*this, edits, 0, 0, std::vector<std::vector<Piece>>(1), {}, false};
  walk_marked(t, b);
  // Edits at the very end (or past it) still place their replacements.
  for (; b.next < edits.size(); ++b.next, b.placed = false) {
    if (!b.placed && edits[b.next].replacement != nullptr) b.lists.back().push_back(edits[b.next].replacement);
  }
  if (b.lists.back().empty()) return literal("");
  return join_pieces(b.lists.back());
}

void TextPool::append_to(std::string& out, Text t) const {
  if (t == nullptr) return;
  const std::size_t at = out.size();
  out.resize(at + t->length);
  impl_->copy_out(t, out.data() + at);
  impl_->copied += t->length;
}

void TextPool::cut(Text t, std::size_t most, std::vector<Piece>& out, std::vector<CutMark>* marks) const {
  if (t == nullptr || t->length == 0) return;
  most = std::max<std::size_t>(most, 1);
  auto span = [&](const char* data, std::size_t size) {
    for (std::size_t at = 0; at < size; at += most) {
      out.push_back(Piece::span(std::string_view(data + at, std::min(most, size - at))));
    }
  };
  // Iterative, as the reader: a left-recursive list nests as deep as it is long.
  struct Frame {
    const TextNode* node;
    std::uint32_t next;
    std::uint32_t child;
  };
  std::vector<Frame> stack;
  auto tell = [&](const TextNode* n, bool begin) {
    if (marks != nullptr && (n->spare & kMarkIds) != 0) marks->push_back(CutMark{out.size(), n->spare & kMarkIds, begin});
  };
  auto enter = [&](const TextNode* n) {
    // An empty text holds no marks: mark() leaves it as it is.
    if (n->length == 0) return;
    if (n->length <= most) {
      out.push_back(Piece(n));
      return;
    }
    tell(n, true);
    if (n->run()) {
      span(n->bytes(), n->length);
      tell(n, false);
    } else {
      stack.push_back(Frame{n, 0, 0});
    }
  };
  enter(t);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const TextNode* n = f.node;
    // A shaped node's runs are its shape's, its children apart.
    const bool shaped = n->shaped();
    const TextPart* parts = shaped ? n->shape()->parts : n->parts();
    if (f.next == (shaped ? n->shape()->count : n->count)) {
      stack.pop_back();
      tell(n, false);
      continue;
    }
    const TextPart& part = parts[f.next++];
    if (part.size == kChild) {
      enter(shaped ? n->children()[f.child++] : static_cast<const TextNode*>(part.ptr));  // may move f
    } else if (part.size > 0) {
      span(static_cast<const char*>(part.ptr), part.size);
    }
  }
}

std::string TextPool::flatten(Text t) const {
  std::string out;
  append_to(out, t);
  return out;
}

void TextPool::free_all() {
  ++impl_->frees;
  impl_->arena.reset();
  impl_->interned.reset();
  impl_->forget_runs();
  impl_->stack.clear();
}

TextPool::Census TextPool::census(Text t) const {
  Census c;
  if (t == nullptr) return c;
  std::vector<const TextNode*> todo{t};
  while (!todo.empty()) {
    const TextNode* n = todo.back();
    todo.pop_back();
    ++c.nodes;
    if (n->run()) continue;
    if (n->shaped()) {
      c.parts += n->shape()->children;
      c.swept += n->shape()->count;
      for (std::uint32_t i = 0; i < n->shape()->children; ++i) todo.push_back(n->children()[i]);
      continue;
    }
    c.parts += n->count;
    c.swept += n->count;
    for (std::uint32_t i = 0; i < n->count; ++i) {
      if (n->parts()[i].size == kChild) todo.push_back(static_cast<const TextNode*>(n->parts()[i].ptr));
    }
  }
  return c;
}

std::uint64_t TextPool::bytes_copied() const { return impl_->copied; }

std::uint64_t TextPool::frees() const { return impl_->frees; }

std::size_t TextPool::capacity() const { return impl_->arena.capacity(); }

std::size_t TextPool::used() const { return impl_->arena.used(); }

void TextPool::set_limit(std::size_t bytes) { impl_->arena.set_limit(bytes); }

bool TextPool::limit_reached() const { return impl_->arena.limit_reached(); }

Text int_to_string(TextPool& pool, std::int32_t n) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;  // 16 bytes hold every 32-bit value
  return pool.copy(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

Text char_to_string(TextPool& pool, unsigned char c) { return pool.literal(std::string_view(&kBytes[c], 1)); }

void FileName::set(std::string_view name) {
  static constexpr std::string_view kTooLong = "File name too long";
  std::string_view stored = name.size() < kCapacity ? name : kTooLong;
  std::memcpy(buffer_, stored.data(), stored.size());
  buffer_[stored.size()] = '\0';
}

}  // namespace qv
