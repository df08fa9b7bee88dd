#include "runtime/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Either a run of bytes or a whole child text.
struct TextPart {
  const char* data;         // null for a child part
  const TextNode* child;    // null for a byte part
  std::size_t size;
};

}  // namespace

// Lives in the pool's arena and is never destroyed one by one, so it stays
// trivially destructible.
struct TextNode {
  std::size_t length;
  const TextPart* parts;
  // The bytes as one run once view() has flattened them (or from the start
  // for a single-run text).
  mutable const char* flat;
  std::uint32_t count;
};

namespace {

// Bump allocator over chunks.  reset() forgets every allocation but keeps the
// chunks, so the next translation allocates without asking the heap.
class Arena {
 public:
  void* allocate(std::size_t size, std::size_t align) {
    for (;;) {
      if (current_ < chunks_.size()) {
        Chunk& c = chunks_[current_];
        std::size_t start = (offset_ + align - 1) & ~(align - 1);
        if (start <= c.size && size <= c.size - start) {
          offset_ = start + size;
          return c.data.get() + start;
        }
        // Chunks kept from an earlier translation may be too small for this
        // request; the rest of this one is left unused until reset().
        if (current_ + 1 < chunks_.size()) {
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
  }

  std::size_t capacity() const {
    std::size_t total = 0;
    for (const Chunk& c : chunks_) total += c.size;
    return total;
  }

 private:
  static constexpr std::size_t kFirstChunk = 64 * 1024;
  static constexpr std::size_t kLargestStep = 64 * 1024 * 1024;

  struct Chunk {
    std::unique_ptr<std::byte[]> data;
    std::size_t size;
  };

  void grow(std::size_t at_least) {
    std::size_t size = chunks_.empty() ? kFirstChunk : std::min(chunks_.back().size * 2, kLargestStep);
    size = std::max(size, at_least);
    // new[] of std::byte leaves the bytes uninitialised and aligns for any
    // fundamental type.
    chunks_.push_back(Chunk{std::unique_ptr<std::byte[]>(new std::byte[size]), size});
    current_ = chunks_.size() - 1;
    offset_ = 0;
  }

  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;
  std::size_t offset_ = 0;
};

// A text with its bytes in one run, if it has them, seen through nodes that
// only wrap another text.
const TextNode* skip_wrappers(const TextNode* t) {
  while (t->flat == nullptr && t->count == 1 && t->parts[0].child != nullptr) t = t->parts[0].child;
  return t;
}

// Every byte value as a one-byte run, so that a one-character text needs no copy.
constexpr std::array<char, 256> kBytes = [] {
  std::array<char, 256> a{};
  for (int i = 0; i < 256; ++i) a[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return a;
}();

}  // namespace

struct TextPool::Impl {
  Arena arena;
  std::uint64_t copied = 0;
  // Reused by every walk over a rope, so that a walk does not allocate.
  std::vector<std::pair<const TextNode*, std::uint32_t>> stack;

  TextNode* new_node(std::uint32_t count) {
    void* mem = arena.allocate(sizeof(TextNode) + count * sizeof(TextPart), alignof(TextNode));
    auto* node = static_cast<TextNode*>(mem);
    node->length = 0;
    node->parts = reinterpret_cast<const TextPart*>(node + 1);
    node->flat = nullptr;
    node->count = count;
    return node;
  }

  TextNode* run(const char* data, std::size_t size) {
    TextNode* node = new_node(1);
    auto* part = const_cast<TextPart*>(node->parts);
    *part = TextPart{data, nullptr, size};
    node->length = size;
    node->flat = data;
    return node;
  }

  // Calls emit(data, size) for each run of t's bytes, in order.  Iterative:
  // left-recursive list rules build ropes far deeper than the call stack.
  template <class Emit>
  void walk(const TextNode* t, Emit&& emit) {
    stack.clear();
    stack.emplace_back(t, 0);
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (node->flat != nullptr) {
        if (node->length > 0) emit(node->flat, node->length);
        stack.pop_back();
        continue;
      }
      if (next == node->count) {
        stack.pop_back();
        continue;
      }
      const TextPart& part = node->parts[next++];
      if (part.child != nullptr) {
        stack.emplace_back(part.child, 0);  // may invalidate node/next: not used after
      } else if (part.size > 0) {
        emit(part.data, part.size);
      }
    }
  }
};

TextPool::TextPool() : impl_(std::make_unique<Impl>()) {}
TextPool::~TextPool() = default;

Text TextPool::copy(std::string_view bytes) {
  auto* data = static_cast<char*>(impl_->arena.allocate(bytes.size() + 1, 1));
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  data[bytes.size()] = '\0';
  impl_->copied += bytes.size();
  return impl_->run(data, bytes.size());
}

Text TextPool::literal(std::string_view static_bytes) {
  return impl_->run(static_bytes.data() != nullptr ? static_bytes.data() : "", static_bytes.size());
}

Text TextPool::join(std::initializer_list<Piece> pieces) {
  return join_pieces(std::span<const Piece>(pieces.begin(), pieces.size()));
}

Text TextPool::join_pieces(std::span<const Piece> pieces) {
  std::size_t k = 0;
  while (k < pieces.size() && !pieces[k].is_null()) ++k;
  if (k == 0) return nullptr;
  if (k == 1 && pieces[0].text != nullptr) return pieces[0].text;

  TextNode* node = impl_->new_node(static_cast<std::uint32_t>(k));
  auto* parts = const_cast<TextPart*>(node->parts);
  std::uint32_t n = 0;
  std::size_t length = 0;
  for (std::size_t i = 0; i < k; ++i) {
    const Piece& p = pieces[i];
    TextPart part{};
    if (p.text == nullptr) {
      part = TextPart{p.data, nullptr, p.size};
    } else {
      const TextNode* t = skip_wrappers(p.text);
      // A text already in one run is taken as that run: keeps ropes shallow.
      part = t->flat != nullptr ? TextPart{t->flat, nullptr, t->length} : TextPart{nullptr, t, t->length};
    }
    if (part.size == 0) continue;
    parts[n++] = part;
    length += part.size;
  }
  node->count = n;
  node->length = length;
  if (n == 0) node->flat = "";
  if (n == 1 && parts[0].child == nullptr) node->flat = parts[0].data;
  return node;
}

std::size_t TextPool::length(Text t) const { return t == nullptr ? 0 : t->length; }

std::string_view TextPool::view(Text t) {
  if (t == nullptr) return {};
  const TextNode* inner = skip_wrappers(t);
  if (inner->flat == nullptr) {
    auto* data = static_cast<char*>(impl_->arena.allocate(inner->length + 1, 1));
    char* out = data;
    impl_->walk(inner, [&out](const char* bytes, std::size_t size) {
      std::memcpy(out, bytes, size);
      out += size;
    });
    *out = '\0';
    impl_->copied += inner->length;
    inner->flat = data;
  }
  t->flat = inner->flat;
  return {inner->flat, inner->length};
}

void TextPool::append_to(std::string& out, Text t) const {
  if (t == nullptr) return;
  out.reserve(out.size() + t->length);
  impl_->walk(t, [&out](const char* bytes, std::size_t size) { out.append(bytes, size); });
  impl_->copied += t->length;
}

void TextPool::for_each_run(Text t, void (*emit)(void*, const char*, std::size_t), void* context) const {
  if (t == nullptr) return;
  impl_->walk(t, [emit, context](const char* bytes, std::size_t size) { emit(context, bytes, size); });
}

std::string TextPool::flatten(Text t) const {
  std::string out;
  append_to(out, t);
  return out;
}

void TextPool::free_all() {
  impl_->arena.reset();
  impl_->stack.clear();
}

std::uint64_t TextPool::bytes_copied() const { return impl_->copied; }

std::size_t TextPool::capacity() const { return impl_->arena.capacity(); }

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
