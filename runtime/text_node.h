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

}  // namespace detail

// Lives in the pool's arena and is never destroyed one by one, so it stays
// trivially destructible.  A run (count 0) is the header alone, its bytes
// in flat (copied bytes follow the header in the same allocation); a rope
// has count parts after the header.
struct TextNode {
  std::uint64_t length;
  // The bytes as one run: from the start for a run, once view() has
  // flattened them for a rope.
  mutable const char* flat;
  std::uint32_t count;
  std::uint32_t spare;

  const detail::TextPart* parts() const { return reinterpret_cast<const detail::TextPart*>(this + 1); }
};

static_assert(sizeof(TextNode) == 24 && sizeof(detail::TextPart) == 12, "compact records");

}  // namespace qv
