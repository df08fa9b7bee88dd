// The records texts are made of, for the text layer's own code and for the
// marked walk that text.h defines inline.
#pragma once

#include <cstdint>

namespace qv {

namespace detail {

// A part is a run of bytes, or a whole child text when size is kChild: 12
// bytes, and the child's length is read from the child.  A run too long for
// the size field becomes a child of its own.
constexpr std::uint32_t kChild = ~std::uint32_t{0};

struct __attribute__((packed, aligned(4))) TextPart {
  const void* ptr;
  std::uint32_t size;
};

// A node's spare word: the mark it carries (0 for none), and a bit telling
// that a node inside it carries one.  Plain translations leave it 0.
constexpr std::uint32_t kMarkIds = 0x7FFFFFFFu;
constexpr std::uint32_t kHoldsMarks = 0x80000000u;

// In a node's count: the node is shaped (see TextNode).
constexpr std::uint32_t kShaped = 0x80000000u;

}  // namespace detail

// The constant parts of one join written in the program (an action's
// markup), kept once in static storage: runs, and kChild where the join's
// next child goes.  A node made by that join holds only its children.
struct TextShape {
  const detail::TextPart* parts;
  std::uint32_t count;
  std::uint32_t children;
  std::uint64_t literal_length;
};

namespace detail {

// A shaped node keeps its shape as the distance from this one, in steps of
// eight bytes, in the 31 bits of its count beside kShaped: the program's
// shapes lie in its static storage, well within reach.  A shape out of
// reach is joined as a plain rope.
extern const TextShape kShapeAnchor;

inline bool shape_code(const TextShape* shape, std::uint32_t& code) {
  const auto distance = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(shape) -
                                                  reinterpret_cast<std::uintptr_t>(&kShapeAnchor));
  if (distance % 8 != 0 || distance / 8 < -(std::int64_t{1} << 30) || distance / 8 >= (std::int64_t{1} << 30)) {
    return false;
  }
  code = kShaped | (static_cast<std::uint32_t>(distance / 8) & ~kShaped);
  return true;
}

}  // namespace detail

// Lives in the pool's arena and is never destroyed one by one, so it stays
// trivially destructible.  A run (count 0) is the header and the address of
// its bytes (copied bytes follow in the same allocation; a marked run points
// at another run's bytes); a rope has count parts after the header.  A
// shaped rope (kShaped in count, with its shape's code) has one text per
// child slot after the header.  Most nodes are shaped ropes, so the header
// holds nothing a rope does without: its pages are most of a large file's
// memory.
struct TextNode {
  std::uint64_t length;
  std::uint32_t count;
  std::uint32_t spare;

  bool run() const { return count == 0; }
  const char* bytes() const { return *reinterpret_cast<const char* const*>(this + 1); }
  void set_bytes(const char* data) { *reinterpret_cast<const char**>(this + 1) = data; }

  const detail::TextPart* parts() const { return reinterpret_cast<const detail::TextPart*>(this + 1); }

  bool shaped() const { return (count & detail::kShaped) != 0; }
  const TextShape* shape() const {
    // The 31 bits below kShaped, sign-extended.
    const std::int64_t steps = static_cast<std::int32_t>(count << 1) >> 1;
    return reinterpret_cast<const TextShape*>(reinterpret_cast<std::uintptr_t>(&detail::kShapeAnchor) +
                                              static_cast<std::uintptr_t>(steps * 8));
  }
  const TextNode* const* children() const { return reinterpret_cast<const TextNode* const*>(this + 1); }
};

static_assert(sizeof(TextNode) == 16 && sizeof(detail::TextPart) == 12, "compact records");

}  // namespace qv
