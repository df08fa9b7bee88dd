// Texts of one translation: immutable ropes owned by the translation's pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TextNode;
struct TextShape;

// A text made during one translation, or null (the absent text).  Texts are
// immutable and may be shared: joining never copies bytes, flattening copies
// each byte once.
using Text = const TextNode*;

// One argument of a join: a pooled text, a string literal (static storage,
// never copied), or the null that ends the argument list.
struct Piece {
  Text text = nullptr;
  const char* data = nullptr;
  std::size_t size = 0;
  // Written as nullptr: the list is meant to end here.  A null text before
  // other pieces ends the list as well, but cuts them off (debug builds
  // assert that this does not happen).
  bool end = false;

  Piece(Text t) : text(t) {}  // NOLINT: implicit on purpose
  template <std::size_t N>
  Piece(const char (&literal)[N]) : data(literal), size(N - 1) {}  // NOLINT
  Piece(std::nullptr_t) : end(true) {}  // NOLINT

  // Bytes that live until the pool's free_all(): static storage, or bytes of
  // a view() of a text of the same pool.  Never copied.
  static Piece span(std::string_view bytes) {
    Piece p(nullptr);
    p.data = bytes.data() != nullptr ? bytes.data() : "";
    p.size = bytes.size();
    p.end = false;
    return p;
  }

  bool is_null() const { return text == nullptr && data == nullptr; }
};

// All texts of one translation.  free_all() releases every text in one step
// and keeps the arena's capacity for the next translation.
class TextPool {
 public:
  TextPool();
  ~TextPool();
  TextPool(const TextPool&) = delete;
  TextPool& operator=(const TextPool&) = delete;

  // A pooled copy of bytes (pool_strdup); identical short copies of one
  // translation share one text.
  Text copy(std::string_view bytes);
  // A pooled copy that is not kept for sharing: for short texts that are
  // made once each and would only fill the table of shared copies.
  Text copy_unshared(std::string_view bytes);
  // A text standing for bytes of static storage (or bytes that otherwise
  // outlive free_all()), without copying them.
  Text literal(std::string_view static_bytes);
  // Joins the pieces in order, up to the first null piece; null when the
  // first piece is null.  Joining k pieces costs O(k) whatever their sizes.
  // Debug builds assert that a null text is the last piece or the first of
  // an intended end: an absent text (an empty rule without an action, say)
  // must not cut off the pieces after it, such as its parent's closing tags.
  Text join(std::initializer_list<Piece> pieces);
  // The same for a list whose length is known only at run time.
  Text join_pieces(std::span<const Piece> pieces);
  // Like join_pieces, but pieces that stand side by side as runs (literals,
  // and unmarked texts already in one run) and come to at most kShortRun
  // bytes together are copied once into one shared short copy, as copy()
  // keeps them: a join of markup around a name becomes one run, so its
  // parent takes it as a run and a read has fewer parts to go through.
  // Texts with marks are never copied, but a text that joined only runs is
  // no longer a rope of them (see only_joins).
  static constexpr std::size_t kShortRun = 32;
  Text join_compact(std::span<const Piece> pieces);
  // The join of shape's runs with children in its child slots, in order:
  // a node of the children alone, or, when short_copy allows it, every
  // child is one run and the whole is at most kShortRun bytes, a short
  // copy.  A null child ends the join there, as in join().
  Text join_shaped(const TextShape& shape, std::span<const Text> children, bool short_copy = true);

  std::size_t length(Text t) const;
  // The bytes of t as one contiguous run.  A text that is not one run yet is
  // flattened once into the pool; the view lives until free_all().
  std::string_view view(Text t);
  // Appends the bytes of t to out (iterative: deep left-recursive ropes are fine).
  void append_to(std::string& out, Text t) const;
  std::string flatten(Text t) const;
  // Releases every text of the translation (mm_free_all).
  void free_all();
  // How many times free_all() has run: a text kept by a caller is valid
  // while this stays the same.
  std::uint64_t frees() const;

  // Marks (source positions): a mark is a number > 0 that a text node carries
  // and that the marked walk reports around the node's bytes.  Plain reads
  // see no marks.  mark() marks t itself when it is a rope made for this
  // reduction and not marked yet, otherwise a new node wrapping t; null and
  // empty texts are returned unmarked.
  Text mark(Text t, std::uint32_t id);
  static std::uint32_t mark_of(Text t);
  // t with the byte ranges [at, at + size) replaced by their texts, in
  // order and not overlapping, rebuilt so that every node that no edit
  // touches is kept, marks included (a rebuilt marked node keeps its mark).
  struct Edit {
    std::size_t at;
    std::size_t size;
    Text replacement;
  };
  Text replace(Text t, std::span<const Edit> edits);
  // True when t or a text inside it carries a mark.
  static bool has_marks(Text t);
  // True when t is one of parts, or only joins texts among them.
  static bool only_joins(Text t, std::span<const Text> parts);

  // Calls v.bytes(data, size) for t's bytes in order, and v.begin(id) and
  // v.end(id) around the bytes of each marked node; iterative.
  template <typename Visitor>
  void walk_marked(Text t, Visitor& v) const;

  // t's bytes as pieces of at most most bytes each, in order, appended to
  // out: the parts of a rope longer than most taken whole where they fit
  // (a text, or a span of a run), so that each piece can be read apart.
  // Goes through the nodes longer than most alone.  With marks, also the
  // marks of the nodes it goes through, each told before the piece it
  // precedes (out.size() for one after the last): with the marks of the
  // pieces read marked, they are the marks of a marked read of t.
  struct CutMark {
    std::size_t piece;
    std::uint32_t id;
    bool begin;
  };
  void cut(Text t, std::size_t most, std::vector<Piece>& out, std::vector<CutMark>* marks = nullptr) const;

  // Bytes copied so far by copy(), view() and append_to()/flatten(): lets tests
  // show that building and flattening a document is linear.
  std::uint64_t bytes_copied() const;
  // What a full read of t goes through: nodes entered, the parts they hold
  // in the arena (a shaped node holds its child slots, its runs are its
  // shape's), and the parts swept, runs of shapes included; a shared node
  // counts at each place it is read.  The figures per output byte of tests.
  struct Census {
    std::uint64_t nodes = 0;
    std::uint64_t parts = 0;
    std::uint64_t swept = 0;
  };
  Census census(Text t) const;
  // Bytes of arena the pool holds; free_all() keeps them for reuse.
  std::size_t capacity() const;
  // Bytes of arena in use by this translation's texts.
  std::size_t used() const;
  // Caps the arena at bytes (0: no cap): growing past it throws
  // std::bad_alloc and sets limit_reached() until the next set_limit().
  void set_limit(std::size_t bytes);
  bool limit_reached() const;

  // Reads a text's bytes into the caller's buffers, in order, iteratively.
  // It borrows the pool's scratch stack: one reader per pool at a time, and
  // no other call on the pool while it is in use.
  class Reader {
   public:
    struct Frame;
    // A stack of a reader's own: readers over stacks of their own may read
    // texts of one pool on threads side by side, since reading changes no
    // text (nothing else may run on the pool meanwhile).
    class Stack {
     public:
      Stack();
      ~Stack();
      Stack(const Stack&) = delete;
      Stack& operator=(const Stack&) = delete;

     private:
      friend class Reader;
      std::vector<Frame> frames_;
    };

    Reader(const TextPool& pool, Text t);
    Reader(Stack& stack, Text t);
    // Up to max bytes into buf; 0 once every byte has been read.
    std::size_t read(char* buf, std::size_t max);

    // A mark met by read_marked(): at is the number of bytes read before it.
    struct MarkEvent {
      std::uint64_t at;
      std::uint32_t id;
      bool begin;
    };
    // The same, also appending to events the marks around the bytes read.
    std::size_t read_marked(char* buf, std::size_t max, std::vector<MarkEvent>& events);

   private:
    friend class TextPool;
    Reader(std::vector<Frame>& stack, Text t);
    template <bool kMarks>
    std::size_t read_some(char* buf, std::size_t max, std::vector<MarkEvent>* events);
    template <bool kMarks>
    void read_shaped(Frame& top, char* buf, std::size_t max, std::size_t& out, std::vector<MarkEvent>* events);
    std::vector<Frame>& stack_;
    const char* run_ = nullptr;
    std::size_t left_ = 0;
    std::uint64_t total_ = 0;
    std::uint32_t run_mark_ = 0;  // the mark of the run being read
    bool started_ = false;
  };

 private:
  struct Impl;
  static void become_run(Text t, const char* data);
  std::unique_ptr<Impl> impl_;
  // The walk's stack of nodes and next parts, reused.
  struct WalkFrame {
    const TextNode* node;
    std::uint32_t next;
  };
  std::vector<WalkFrame>& walk_stack() const;
};

}  // namespace qv

#include "runtime/text_node.h"

namespace qv {

template <typename Visitor>
void TextPool::walk_marked(Text t, Visitor& v) const {
  if (t == nullptr) return;
  std::vector<WalkFrame>& stack = walk_stack();
  stack.clear();
  // Enters a node: a run is read at once, a rope is pushed.
  auto enter = [&](const TextNode* n) {
    const std::uint32_t id = n->spare & detail::kMarkIds;
    if (id != 0) v.begin(id);
    if (n->run()) {
      if (n->length > 0) v.bytes(n->bytes(), n->length);
      if (id != 0) v.end(id);
      return;
    }
    // The children lie apart in the arena: ask for them all at once, so
    // that their cache misses overlap instead of coming one by one.
    const detail::TextPart* parts = n->parts();
    for (std::uint32_t k = 0; !n->shaped() && k < n->count; ++k) {
      if (parts[k].size == detail::kChild) __builtin_prefetch(parts[k].ptr);
    }
    stack.push_back(WalkFrame{n, 0});
  };
  enter(t);
  while (!stack.empty()) {
    const TextNode* node = stack.back().node;
    std::uint32_t next = stack.back().next;
    // A shaped node (plain translations make these) keeps its runs in its
    // shape and its children apart; the same sweep serves both.
    const bool shaped = node->shaped();
    const detail::TextPart* parts = shaped ? node->shape()->parts : node->parts();
    const std::uint32_t count = shaped ? node->shape()->count : node->count;
    // The node's runs in one sweep, up to its next child.
    while (next < count && parts[next].size != detail::kChild) {
      v.bytes(static_cast<const char*>(parts[next].ptr), parts[next].size);
      ++next;
    }
    if (next == count) {
      const std::uint32_t id = node->spare & detail::kMarkIds;
      stack.pop_back();
      if (id != 0) v.end(id);
      continue;
    }
    stack.back().next = next + 1;
    if (shaped) [[unlikely]] {
      std::uint32_t child = 0;
      for (std::uint32_t k = 0; k < next; ++k) child += parts[k].size == detail::kChild ? 1 : 0;
      enter(node->children()[child]);
      continue;
    }
    // The next child's children too, read while this child is walked.
    for (std::uint32_t k = next + 1; k < node->count; ++k) {
      if (parts[k].size != detail::kChild) continue;
      const auto* sibling = static_cast<const TextNode*>(parts[k].ptr);
      if (!sibling->run() && !sibling->shaped()) {
        const detail::TextPart* below = sibling->parts();
        for (std::uint32_t j = 0; j < sibling->count; ++j) {
          if (below[j].size == detail::kChild) __builtin_prefetch(below[j].ptr);
        }
      }
      break;
    }
    enter(static_cast<const TextNode*>(parts[next].ptr));
  }
}

Text int_to_string(TextPool& pool, std::int32_t n);
Text char_to_string(TextPool& pool, unsigned char c);

// The name of the file being translated, as error reports print it.
class FileName {
 public:
  static constexpr std::size_t kCapacity = 1024;
  // Names of kCapacity bytes or more are replaced by "File name too long".
  void set(std::string_view name);
  const char* get() const { return buffer_; }

 private:
  char buffer_[kCapacity] = {};
};

}  // namespace qv
