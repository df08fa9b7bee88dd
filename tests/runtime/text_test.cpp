#include "runtime/text.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

std::string marked(const TextPool& pool, Text t);
std::string marked_walk(const TextPool& pool, Text t) { return marked(pool, t); }

TEST(TextJoin, TakesPiecesUpToTheFirstNull) {
  TextPool pool;
  Text a = pool.copy("a");
  Text bc = pool.join({"b", pool.copy("c")});
  Text none = nullptr;
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::optional<std::string> want;
    // A null text before other pieces: debug builds stop on it (below).
    bool cuts = false;
  };
  const Case cases[] = {
      {"text then null", {a, nullptr}, "a"},
      {"null first", {nullptr, a}, std::nullopt},
      {"null text first", {none, "x"}, std::nullopt, true},
      {"no pieces", {}, std::nullopt},
      {"null in the middle drops the rest", {"x", a, none, "y"}, "xa", true},
      {"null text last", {"x", a, none}, "xa"},
      {"empty pieces are not null", {"", pool.copy(""), "z"}, "z"},
      {"only empty pieces", {"", pool.copy("")}, ""},
      {"rope and literal", {bc, "!", a}, "bc!a"},
      {"same text twice", {a, "-", a, bc, bc}, "a-abcbc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef NDEBUG
    if (c.cuts) {
      EXPECT_DEATH(pool.join_pieces(c.pieces), "cuts off the rest of a join");
      continue;
    }
#endif
    Text t = pool.join_pieces(c.pieces);
    if (!c.want) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(pool.length(t), c.want->size());
    EXPECT_EQ(pool.flatten(t), *c.want);
    EXPECT_EQ(pool.view(t), *c.want);
  }
  // Joining leaves its pieces as they were.
  EXPECT_EQ(pool.view(a), "a");
  EXPECT_EQ(pool.view(bc), "bc");
}

// A compact join gives the bytes of a plain join, with side-by-side runs of
// at most kShortRun bytes in one short copy; how many parts a read goes
// through shows what was merged.
TEST(TextJoin, CompactJoinMergesShortRunsOnly) {
  TextPool pool;
  Text name = pool.copy("x");
  Text rope = pool.join({"(", pool.copy(std::string(40, 'r')), ")"});
  Text m = pool.mark(pool.copy("m"), 7);
  const std::string near_limit(TextPool::kShortRun - 2, 'n');
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::optional<std::string> want;
    std::uint64_t parts;  // in a full read of the result
  };
  const Case cases[] = {
      {"markup around a name is one run", {"<N>", name, "</N>"}, "<N>x</N>", 0},
      {"runs on both sides of a rope", {"<A>", name, rope, "</A>", "\n"}, "<A>x(" + std::string(40, 'r') + ")</A>\n", 3 + 3},
      {"runs longer together than the bound stay apart", {"<N>", Piece::span(near_limit), "</N>"},
       "<N>" + near_limit + "</N>", 3},
      {"a long run splits the groups", {"a", "b", pool.copy(std::string(50, 'l')), "c", "d"},
       "ab" + std::string(50, 'l') + "cd", 3},
      {"a marked text is never copied", {"<", m, ">"}, "<m>", 3},
      {"empty pieces inside a group", {"a", "", pool.copy(""), "b"}, "ab", 0},
      {"only empty pieces", {"", pool.copy("")}, "", 0},
      {"null first", {nullptr, "a"}, std::nullopt, 0},
      {"null at the end", {"a", name, nullptr}, "ax", 0},
      {"one text is itself", {rope}, "(" + std::string(40, 'r') + ")", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text t = pool.join_compact(c.pieces);
    if (!c.want) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(pool.length(t), c.want->size());
    EXPECT_EQ(pool.flatten(t), *c.want);
    EXPECT_EQ(pool.census(t).parts, c.parts);
  }
  EXPECT_EQ(pool.join_compact(std::vector<Piece>{"<N>", name, "</N>"}), pool.copy("<N>x</N>"))
      << "a merged run is a short copy, kept once";
  EXPECT_EQ(marked(pool, pool.join_compact(std::vector<Piece>{"<", m, ">"})), "<(7m7)>");
}

// A shaped join holds only its children; every way of reading it gives the
// plain join's bytes, and marks inside its children are kept.
TEST(TextJoin, ShapedJoinReadsAsThePlainJoin) {
  TextPool pool;
  static constexpr detail::TextPart kParts[] = {
      {"<A>", 3}, {nullptr, detail::kChild}, {"<B/>", 4}, {nullptr, detail::kChild}, {"</A>\n", 5}};
  static constexpr TextShape kShape{kParts, 5, 2, 12};
  Text name = pool.copy("x");
  Text long_run = pool.copy(std::string(300, 'l'));
  Text rope = pool.join({"(", long_run, pool.copy("y"), ")"});
  Text marked = pool.mark(pool.join({"[", name, "]"}), 4);
  struct Case {
    const char* name;
    std::vector<Text> children;
    std::optional<std::string> want;
    std::uint64_t parts;  // held in the arena by a full read's nodes
  };
  const Case cases[] = {
      {"two short runs: one short copy", {name, name}, "<A>x<B/>x</A>\n", 0},
      {"a rope and a run", {rope, name}, "<A>(" + std::string(300, 'l') + "y)<B/>x</A>\n", 2 + 4},
      {"a long run", {long_run, pool.copy("")}, "<A>" + std::string(300, 'l') + "<B/></A>\n", 2},
      {"a marked child", {marked, name}, "<A>[x]<B/>x</A>\n", 2 + 3},
      {"a null child cuts the join", {name, nullptr}, "<A>x<B/>", 3},
      {"a null first child", {nullptr, name}, "<A>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text t = pool.join_shaped(kShape, c.children);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(pool.length(t), c.want->size());
    EXPECT_EQ(pool.flatten(t), *c.want);
    EXPECT_EQ(pool.census(t).parts, c.parts);
    // Reads in buffers of every size stop inside runs and resume there.
    for (const std::size_t size : {1u, 2u, 5u, 64u}) {
      std::string got, buf(size, '\0');
      TextPool::Reader reader(pool, t);
      while (const std::size_t n = reader.read(buf.data(), size)) got.append(buf.data(), n);
      EXPECT_EQ(got, *c.want) << "buffer of " << size;
    }
    // Nested as a child of a plain rope, and marked itself.
    EXPECT_EQ(pool.flatten(pool.join({"{", t, "}"})), "{" + *c.want + "}");
    EXPECT_EQ(pool.view(t), *c.want);
  }
  Text with_mark = pool.join_shaped(kShape, std::vector<Text>{marked, rope});
  EXPECT_TRUE(TextPool::has_marks(with_mark));
  EXPECT_EQ(marked_walk(pool, pool.mark(with_mark, 9)), "(9<A>(4[x]4)<B/>(" + std::string(300, 'l') + "y)</A>\n9)");
  std::vector<TextPool::Reader::MarkEvent> events;
  std::string buf(7, '\0');
  TextPool::Reader reader(pool, with_mark);
  std::size_t at = 0;
  while (const std::size_t n = reader.read_marked(buf.data(), buf.size(), events)) at += n;
  // mark() marked the shaped rope itself.
  ASSERT_EQ(events.size(), 4u);
  const std::pair<std::uint64_t, std::uint32_t> want[] = {{0, 9}, {3, 4}, {6, 4}, {at, 9}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[i].at, want[i].first) << i;
    EXPECT_EQ(events[i].id, want[i].second) << i;
    EXPECT_EQ(events[i].begin, i < 2) << i;
  }
  // A shape with one child and no bytes of its own is that child.
  static constexpr detail::TextPart kBare[] = {{"", 0}, {nullptr, detail::kChild}};
  static constexpr TextShape kOne{kBare, 2, 1, 0};
  EXPECT_EQ(pool.join_shaped(kOne, std::vector<Text>{rope}), rope);
  const Text both[] = {name, name};
  EXPECT_EQ(pool.join_shaped(kShape, both), pool.copy("<A>x<B/>x</A>\n")) << "a short result is a short copy, kept once";
}

// A node keeps its shape as a distance from the program's static storage:
// the program's shapes are in reach, and a shape out of reach (on the stack)
// is joined as the plain join, with the same bytes, marks included.
TEST(TextJoin, AShapeOutOfReachJoinsAsThePlainJoin) {
  TextPool pool;
  static constexpr detail::TextPart kParts[] = {{"<A>", 3}, {nullptr, detail::kChild}, {"</A>", 4}};
  static constexpr TextShape kStatic{kParts, 3, 1, 7};
  std::uint32_t code = 0;
  ASSERT_TRUE(detail::shape_code(&kStatic, code));
  const TextShape on_stack{kParts, 3, 1, 7};
  ASSERT_FALSE(detail::shape_code(&on_stack, code)) << "the stack is in reach here: nothing to test";
  Text long_run = pool.copy(std::string(40, 'l'));
  Text marked = pool.mark(pool.join({"[", long_run, "]"}), 3);
  for (const Text child : {long_run, marked}) {
    Text near = pool.join_shaped(kStatic, std::span<const Text>(&child, 1));
    Text far = pool.join_shaped(on_stack, std::span<const Text>(&child, 1));
    EXPECT_TRUE(near->shaped());
    EXPECT_FALSE(far->shaped());
    EXPECT_EQ(pool.flatten(far), pool.flatten(near));
    EXPECT_EQ(marked_walk(pool, far), marked_walk(pool, near));
  }
}

// Without short copies (positions), a shape of children alone joins as the
// plain join: one text among empty ones is that text itself.
TEST(TextJoin, AShapeOfChildrenAloneJoinsAsThePlainJoin) {
  TextPool pool;
  static constexpr detail::TextPart kTwo[] = {{nullptr, detail::kChild}, {nullptr, detail::kChild}};
  static constexpr TextShape kShape{kTwo, 2, 2, 0};
  Text x = pool.copy("x");
  Text empty = pool.copy("");
  Text rope = pool.join({"(", pool.copy(std::string(40, 'r')), ")"});
  const std::vector<Text> lists[] = {{empty, x}, {x, empty}, {empty, rope}, {empty, empty}, {x, rope}};
  for (const auto& children : lists) {
    const Piece pieces[] = {children[0], children[1]};
    Text plain = pool.join_pieces(pieces);
    Text shaped = pool.join_shaped(kShape, children, false);
    EXPECT_EQ(pool.flatten(shaped), pool.flatten(plain));
    if (plain == x || plain == rope) {
      EXPECT_EQ(shaped, plain) << pool.flatten(plain);
    }
  }
}

TEST(TextJoin, SharedPiecesAndViewedPiecesKeepTheirBytes) {
  TextPool pool;
  Text x = pool.join({"<A>", int_to_string(pool, 1), "</A>"});
  Text twice = pool.join({x, x});
  EXPECT_EQ(pool.view(x), "<A>1</A>");  // x is now one run; joins may take that run
  Text thrice = pool.join({twice, x});
  Text nested = pool.join({thrice, "|", twice});
  EXPECT_EQ(pool.flatten(twice), "<A>1</A><A>1</A>");
  EXPECT_EQ(pool.flatten(thrice), "<A>1</A><A>1</A><A>1</A>");
  EXPECT_EQ(pool.view(nested), "<A>1</A><A>1</A><A>1</A>|<A>1</A><A>1</A>");
}

TEST(TextJoin, CopiesNoBytes) {
  TextPool pool;
  Text a = pool.copy(std::string(1000, 'a'));
  const std::uint64_t after_copy = pool.bytes_copied();
  EXPECT_EQ(after_copy, 1000u);
  Text t = a;
  for (int i = 0; i < 50; ++i) t = pool.join({t, "-", a, pool.literal("lit")});
  EXPECT_EQ(pool.bytes_copied(), after_copy);
  EXPECT_EQ(pool.length(t), 1000u + 50u * (1 + 1000 + 3));
}

TEST(TextView, RunsAreReturnedInPlaceAndRopesFlattenedOnce) {
  TextPool pool;
  static constexpr std::string_view kStatic = "static bytes";
  Text lit = pool.literal(kStatic);
  EXPECT_EQ(pool.view(lit).data(), kStatic.data());
  EXPECT_EQ(pool.bytes_copied(), 0u);

  Text rope = pool.join({lit, " and ", pool.copy("copied")});
  const std::uint64_t before = pool.bytes_copied();
  std::string_view first = pool.view(rope);
  std::string_view second = pool.view(rope);
  EXPECT_EQ(first, "static bytes and copied");
  EXPECT_EQ(first.data(), second.data());
  EXPECT_EQ(pool.bytes_copied() - before, first.size());

  // A wrapper around the rope shares its flattened bytes.
  Text wrapped = pool.join({rope, ""});
  EXPECT_EQ(pool.view(wrapped).data(), first.data());
  EXPECT_EQ(pool.bytes_copied() - before, first.size());

  EXPECT_TRUE(pool.view(nullptr).empty());
  EXPECT_EQ(pool.length(nullptr), 0u);
  EXPECT_EQ(pool.flatten(nullptr), "");
}

TEST(TextView, AppendToAppends) {
  TextPool pool;
  std::string out = "head:";
  pool.append_to(out, pool.join({"a", pool.copy("b"), "c"}));
  pool.append_to(out, nullptr);
  EXPECT_EQ(out, "head:abc");
}

// list: list item, as left-recursive list rules build it (and the mirror
// image for right recursion).
struct Built {
  Text text;
  std::string expected;
  std::uint64_t digits;  // bytes of the numbers, the only bytes copied while building
};

Built build_list(TextPool& pool, int items, bool left_recursive) {
  Built b{nullptr, {}, 0};
  Text list = pool.literal("");
  std::vector<std::string> lines;
  for (int i = 0; i < items; ++i) {
    Text item = pool.join({"<Line Number='", int_to_string(pool, i), "'/>\n"});
    list = left_recursive ? pool.join({list, item}) : pool.join({item, list});
    lines.push_back("<Line Number='" + std::to_string(i) + "'/>\n");
    b.digits += std::to_string(i).size();
  }
  b.text = pool.join({"<Block>\n", list, "</Block>\n"});
  b.expected = "<Block>\n";
  if (left_recursive) {
    for (const std::string& l : lines) b.expected += l;
  } else {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) b.expected += *it;
  }
  b.expected += "</Block>\n";
  return b;
}

// Runs body on a thread with a stack far smaller than a walk that recursed
// once per level of a 100,000-level rope would need.
void on_small_stack(const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(TextDeepRope, HundredThousandItemsFlattenWithEachByteCopiedBoundedTimes) {
  constexpr int kItems = 100000;
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "left-recursive" : "right-recursive");
    TextPool pool;
    Built b = build_list(pool, kItems, left);
    const std::uint64_t size = b.expected.size();
    ASSERT_EQ(pool.length(b.text), size);
    EXPECT_EQ(pool.bytes_copied(), b.digits);

    std::string flat;
    std::string_view viewed, again;
    on_small_stack([&] {
      flat = pool.flatten(b.text);
      viewed = pool.view(b.text);
      again = pool.view(b.text);  // cached: no further copy
    });
    EXPECT_EQ(flat, b.expected);
    EXPECT_EQ(viewed, b.expected);
    EXPECT_EQ(again.data(), viewed.data());
    // Each byte once by flatten() and once by the first view().
    EXPECT_EQ(pool.bytes_copied(), b.digits + 2 * size);
  }
}

TEST(TextReader, AnyBufferSizeGivesTheWholeTextInOrder) {
  TextPool pool;
  Built b = build_list(pool, 3000, true);
  Text t = pool.join({"<<", b.text, pool.copy(std::string(70000, 'x')), "", b.text, ">>"});
  const std::string whole = "<<" + b.expected + std::string(70000, 'x') + b.expected + ">>";
  for (const std::size_t size : {1u, 3u, 7u, 16u, 64u, 4096u, 1u << 20}) {
    std::string got;
    std::string buf(size, '\0');
    TextPool::Reader reader(pool, t);
    while (const std::size_t n = reader.read(buf.data(), size)) {
      ASSERT_LE(n, size);
      got.append(buf.data(), n);
    }
    EXPECT_EQ(got, whole) << "buffer of " << size;
  }
}

// Pieces of a cut text read apart give the text; none is longer than asked,
// none is empty, and a text that fits is one piece.
TEST(TextReader, CutPiecesReadApartGiveTheText) {
  TextPool pool;
  static constexpr detail::TextPart kParts[] = {
      {"<A>", 3}, {nullptr, detail::kChild}, {"<B/>", 4}, {nullptr, detail::kChild}, {"</A>\n", 5}};
  static constexpr TextShape kShape{kParts, 5, 2, 12};
  Built b = build_list(pool, 3000, true);
  Text long_run = pool.copy(std::string(70000, 'x'));
  Text shaped = pool.join_shaped(kShape, std::vector<Text>{b.text, long_run}, false);
  Text t = pool.join({"<<", shaped, pool.copy(""), b.text, ">>"});
  const std::string whole = pool.flatten(t);
  for (const std::size_t most : {1u, 7u, 100u, 4096u, 65536u, 1u << 20}) {
    SCOPED_TRACE(most);
    std::vector<Piece> pieces;
    pool.cut(t, most, pieces);
    std::string got;
    TextPool::Reader::Stack stack;
    for (const Piece& p : pieces) {
      const std::size_t size = p.text != nullptr ? pool.length(p.text) : p.size;
      ASSERT_GT(size, 0u);
      ASSERT_LE(size, most);
      if (p.text == nullptr) {
        got.append(p.data, p.size);
        continue;
      }
      std::string buf(size, '\0');
      TextPool::Reader reader(stack, p.text);
      std::size_t at = 0;
      while (const std::size_t n = reader.read(buf.data() + at, size - at)) at += n;
      ASSERT_EQ(at, size);
      got += buf;
    }
    EXPECT_EQ(got, whole);
    if (most >= whole.size()) {
      ASSERT_EQ(pieces.size(), 1u);
      EXPECT_EQ(pieces[0].text, t);
    }
  }
}

TEST(TextPool, IdenticalShortCopiesAreKeptOnce) {
  TextPool pool;
  Text a = pool.copy("Integer");
  const std::uint64_t copied = pool.bytes_copied();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(pool.copy("Integer"), a);
  EXPECT_EQ(pool.bytes_copied(), copied);
  EXPECT_NE(pool.copy("integer"), a);
  // Long texts (comments, strings) are copied each time.
  const std::string long_text(100, 'c');
  EXPECT_NE(pool.copy(long_text), pool.copy(long_text));
  // A new translation starts with nothing kept.
  pool.free_all();
  Text b = pool.copy("Integer");
  EXPECT_EQ(pool.view(b), "Integer");
  EXPECT_EQ(pool.bytes_copied(), copied + 7 + 200 + 7);
}

// The table of kept copies stops growing (past the caches every look-up
// missed): the texts kept first are still found, later ones are copied.
TEST(TextPool, KeptCopiesStopAtABoundAndTheEarlyOnesStayFound) {
  TextPool pool;
  Text first = pool.copy("Integer");
  std::vector<Text> later;
  for (int i = 0; i < 200000; ++i) later.push_back(pool.copy("n" + std::to_string(i)));
  EXPECT_EQ(pool.copy("Integer"), first);
  EXPECT_EQ(pool.copy("n1"), later[1]);
  EXPECT_NE(pool.copy("n199999"), later.back()) << "a copy past the bound is not kept";
  for (int i = 0; i < 200000; i += 9973) EXPECT_EQ(pool.view(later[static_cast<std::size_t>(i)]), "n" + std::to_string(i));
  // The bound is per translation.
  pool.free_all();
  Text again = pool.copy("n199999");
  EXPECT_EQ(pool.copy("n199999"), again);
}

TEST(TextPool, FreeAllKeepsCapacityForTheNextTranslation) {
  TextPool pool;
  Built first = build_list(pool, 20000, true);
  ASSERT_EQ(pool.view(first.text), first.expected);
  const std::size_t capacity = pool.capacity();
  ASSERT_GT(capacity, 0u);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    pool.free_all();
    EXPECT_EQ(pool.capacity(), capacity);
    Built again = build_list(pool, 20000, true);
    EXPECT_EQ(pool.view(again.text), again.expected);
    EXPECT_EQ(pool.capacity(), capacity);
  }
  // The pool still grows when a translation needs more.
  pool.free_all();
  Built bigger = build_list(pool, 60000, true);
  EXPECT_EQ(pool.view(bigger.text), bigger.expected);
  EXPECT_GT(pool.capacity(), capacity);
}

// Large chunks have their pages mapped ahead of use by a thread of the
// pool: the texts in them stay intact, the memory limit holds for the chunk
// made ahead too, and a child forked while that thread lives can still free
// its copy of the pool and exit.
TEST(TextPool, LargeChunksMappedAheadKeepTextsLimitAndFork) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  constexpr std::size_t kLimit = 48 * kMiB;
  std::optional<TextPool> pool(std::in_place);
  pool->set_limit(kLimit);
  std::vector<Text> texts;
  std::string block(kMiB / 2, '\0');
  bool refused = false;
  try {
    for (int i = 0; i < 400; ++i) {
      std::fill(block.begin(), block.end(), static_cast<char>('a' + i % 26));
      texts.push_back(pool->copy(block));
    }
  } catch (const std::bad_alloc&) {
    refused = true;
  }
  ASSERT_TRUE(refused) << "the limit was never reached";
  EXPECT_TRUE(pool->limit_reached());
  EXPECT_LE(pool->capacity(), kLimit);
  ASSERT_GE(texts.size(), 40u);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view v = pool->view(texts[i]);
    ASSERT_EQ(v.size(), block.size()) << i;
    ASSERT_EQ(v.find_first_not_of(static_cast<char>('a' + i % 26)), std::string_view::npos) << i;
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    pool.reset();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not free its pool";
}

TEST(TextPool, PoolsOnTwoThreadsAreIndependent) {
  auto translate = [](int items, std::vector<std::string>& out) {
    TextPool pool;
    for (int round = 0; round < 4; ++round) {
      Built b = build_list(pool, items + round, round % 2 == 0);
      out.push_back(pool.view(b.text) == b.expected ? "ok" : "mismatch in round " + std::to_string(round));
      pool.free_all();
    }
  };
  std::vector<std::string> one, two;
  std::thread t1(translate, 30000, std::ref(one));
  std::thread t2(translate, 25000, std::ref(two));
  t1.join();
  t2.join();
  EXPECT_EQ(one, std::vector<std::string>(4, "ok"));
  EXPECT_EQ(two, std::vector<std::string>(4, "ok"));
}

TEST(TextConversion, IntToString) {
  TextPool pool;
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {-5, "-5"},
      {120, "120"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(pool.view(int_to_string(pool, n)), want) << n;
}

TEST(TextConversion, CharToStringIsOneByte) {
  TextPool pool;
  for (int c : {int{'\''}, int{'"'}, int{'a'}, 0, 0xFF}) {
    std::string_view v = pool.view(char_to_string(pool, static_cast<unsigned char>(c)));
    ASSERT_EQ(v.size(), 1u) << c;
    EXPECT_EQ(static_cast<unsigned char>(v[0]), c);
  }
}

TEST(FileNameTest, LongNamesAreReplaced) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"dir/file.vb", "dir/file.vb"},
      {std::string(1023, 'n'), std::string(1023, 'n')},
      {std::string(1024, 'n'), "File name too long"},
      {std::string(5000, 'n'), "File name too long"},
  };
  FileName name;
  EXPECT_STREQ(name.get(), "");
  for (const auto& [in, want] : cases) {
    name.set(in);
    EXPECT_EQ(name.get(), want) << in.size();
  }
  // A shorter name after a longer one is not followed by its remains.
  name.set(std::string(1000, 'x'));
  name.set("ab");
  EXPECT_STREQ(name.get(), "ab");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The marks a walk reports, as "(id" and "id)" around the bytes.
struct MarkLog {
  std::string out;
  void bytes(const char* data, std::size_t size) { out.append(data, size); }
  void begin(std::uint32_t id) { out += "(" + std::to_string(id); }
  void end(std::uint32_t id) { out += std::to_string(id) + ")"; }
};

std::string marked(const TextPool& pool, Text t) {
  MarkLog log;
  pool.walk_marked(t, log);
  return log.out;
}

TEST(TextMarks, MarkARopeInPlaceAndWrapASharedText) {
  TextPool pool;
  Text run = pool.copy("ab");
  Text wrapped = pool.mark(run, 1);
  EXPECT_NE(wrapped, run);  // a copy may be shared: it gets a node of its own
  EXPECT_EQ(TextPool::mark_of(run), 0u);
  Text rope = pool.join({"<", wrapped, ">"});
  EXPECT_EQ(pool.mark(rope, 2), rope);  // a rope just joined is marked itself
  EXPECT_EQ(marked(pool, rope), "(2<(1ab1)>2)");
  EXPECT_EQ(pool.flatten(rope), "<ab>");
  // Joining keeps a marked text whole; viewing it hides no mark.
  Text outer = pool.join({wrapped, "!"});
  EXPECT_EQ(pool.view(outer), "ab!");
  EXPECT_EQ(pool.view(rope), "<ab>");
  EXPECT_EQ(marked(pool, pool.join({rope, outer})), "(2<(1ab1)>2)(1ab1)!");
  EXPECT_TRUE(TextPool::has_marks(outer));
  EXPECT_FALSE(TextPool::has_marks(pool.join({run, "x"})));
  // Null and empty texts carry no mark.
  EXPECT_EQ(pool.mark(nullptr, 3), nullptr);
  EXPECT_EQ(TextPool::mark_of(pool.mark(pool.literal(""), 3)), 0u);
}

// The same as marked(), through the reader, max bytes at a time.
std::string read_marked(const TextPool& pool, Text t, std::size_t max) {
  TextPool::Reader reader(pool, t);
  std::vector<TextPool::Reader::MarkEvent> events;
  std::string bytes, chunk(max, '\0');
  while (const std::size_t n = reader.read_marked(chunk.data(), max, events)) bytes.append(chunk.data(), n);
  std::string out;
  std::size_t at = 0;
  for (const auto& e : events) {
    out.append(bytes, at, static_cast<std::size_t>(e.at) - at);
    at = static_cast<std::size_t>(e.at);
    out += e.begin ? "(" + std::to_string(e.id) : std::to_string(e.id) + ")";
  }
  return out + bytes.substr(at);
}

TEST(TextMarks, TheReaderTellsTheMarksTheWalkTells) {
  TextPool pool;
  Text name = pool.mark(pool.copy("name"), 1);
  Text inner = pool.mark(pool.join({"<N>", name, "</N>"}), 2);
  Text twice = pool.mark(name, 3);  // a marked run marked again
  static constexpr detail::TextPart kParts[] = {{"<A>", 3}, {nullptr, detail::kChild}, {"</A>", 4}};
  static constexpr TextShape kShape{kParts, 3, 1, 7};
  Text shaped = pool.join_shaped(kShape, std::vector<Text>{name});
  EXPECT_EQ(marked(pool, shaped), "<A>(1name1)</A>") << "a short shaped join keeps a marked run";
  const Text texts[] = {
      shaped,                                            // in a shaped join
      name,                                              // a marked run alone
      pool.join({"a", name, "b"}),                       // inside a rope
      pool.join({name, name}),                           // one after another
      pool.join({"<", inner, twice, ">"}),               // nested, and in a mark of its own
      pool.mark(pool.copy(std::string(70, 'l')), 4),     // longer than a read
  };
  for (Text t : texts) {
    const std::string want = marked(pool, t);
    for (std::size_t max : {1, 2, 3, 5, 64}) {
      EXPECT_EQ(read_marked(pool, t, max), want) << "reading " << max << " bytes at a time";
    }
  }
  EXPECT_EQ(marked(pool, texts[4]), "<(2<N>(1name1)</N>2)(3(1name1)3)>");
}

TEST(TextMarks, ARopeOnlyJoiningGivenTextsIsTold) {
  TextPool pool;
  Text a = pool.mark(pool.copy("a"), 1);
  Text b = pool.mark(pool.copy("b"), 2);
  const Text both[] = {a, b};
  EXPECT_TRUE(TextPool::only_joins(pool.join({a, b}), both));
  EXPECT_TRUE(TextPool::only_joins(a, both));
  EXPECT_FALSE(TextPool::only_joins(pool.join({a, ",", b}), both));
  EXPECT_FALSE(TextPool::only_joins(pool.copy("ab"), both));
}

TEST(TextMarks, ReplaceKeepsTheMarksOfWhatItKeeps) {
  TextPool pool;
  // <D>(1 name 1)<T/>(2 init 2)</D> twice, the second D marked 4, all marked 5.
  auto declarator = [&](const char* name, std::uint32_t first) {
    return pool.join({"<D>", pool.mark(pool.copy(name), first), "<T/>", pool.mark(pool.copy("=1"), first + 1), "</D>"});
  };
  Text d1 = declarator("a", 1);
  Text d2 = pool.mark(declarator("b", 2), 4);
  Text all = pool.mark(pool.join({d1, d2}), 5);
  const std::string flat = pool.flatten(all);
  ASSERT_EQ(flat, "<D>a<T/>=1</D><D>b<T/>=1</D>");
  // Each <T/> replaced by a marked type.
  Text type = pool.mark(pool.copy("<I/>"), 9);
  const TextPool::Edit edits[] = {{4, 4, type}, {18, 4, type}};
  Text out = pool.replace(all, edits);
  EXPECT_EQ(pool.flatten(out), "<D>a<I/>=1</D><D>b<I/>=1</D>");
  EXPECT_EQ(marked(pool, out), "(5<D>(1a1)(9<I/>9)(2=12)</D>(4<D>(2b2)(9<I/>9)(3=13)</D>4)5)");
  // Cut to the end, and a removal without replacement.
  const TextPool::Edit cut[] = {{4, flat.size() - 4, nullptr}};
  EXPECT_EQ(marked(pool, pool.replace(all, cut)), "(5<D>(1a1)5)");
  EXPECT_EQ(pool.flatten(pool.replace(all, {})), flat);
}

}  // namespace
}  // namespace qv
