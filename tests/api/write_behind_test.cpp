// A long document's sink on a thread of its own (Options::write_behind): the
// same bytes in the same order as on the translating thread, one call at a
// time, all of them over when the translation returns, and a refusal or an
// exception of the sink ending the output as it does without the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>

#include <quilvane/quilvane.h>

#ifdef QV_HAVE_GENERATOR
#include "generate.h"

namespace {

// The realistic shape at 800 KB (a document of several MB), with a comment
// line in the middle whose stray byte the encoder turns into UTF-8.
std::string Input(bool stray) {
  std::string source = qv::bench::generate("realistic", 800 * 1024, 5);
  if (stray) {
    const std::size_t middle = source.find('\n', source.size() / 2) + 1;
    source.insert(middle, "' caf\xe9\n");
  }
  return source;
}

struct Recorder {
  std::string bytes;
  int calls = 0;
  int refuse_at = 0;  // the call that returns false (0: none)
  int throw_at = 0;   // the call that throws
  std::atomic<int> inside{0};
  bool overlapped = false;

  bool operator()(std::string_view b) {
    if (inside.fetch_add(1) != 0) overlapped = true;
    ++calls;
    bytes.append(b);
    const int call = calls;
    inside.fetch_sub(1);
    if (call == throw_at) throw std::runtime_error("the sink gave up");
    return call != refuse_at;
  }
};

struct Case {
  const char* name;
  bool positions;
  bool stray;
};

class WriteBehind : public ::testing::TestWithParam<Case> {};

quilvane::Translation Translate(const std::string& source, bool positions, bool behind, Recorder& into) {
  quilvane::Options options;
  options.positions = positions;
  options.write_behind = behind;
  quilvane::Translator translator;
  return translator.translate(source, "big.vb", options, [&](std::string_view b) { return into(b); });
}

TEST_P(WriteBehind, SameBytesInOrderEveryCallOverAtTheReturn) {
  const Case c = GetParam();
  const std::string source = Input(c.stray);
  Recorder direct, behind;
  const auto a = Translate(source, c.positions, false, direct);
  const auto b = Translate(source, c.positions, true, behind);
  ASSERT_TRUE(a.ok()) << a.reason;
  ASSERT_TRUE(b.ok()) << b.reason;
  ASSERT_GT(direct.bytes.size(), 4u << 20) << "a document too short for the sink's thread";
  EXPECT_TRUE(direct.bytes == behind.bytes) << "the documents differ";
  EXPECT_FALSE(behind.overlapped);
  if (c.stray) {
    EXPECT_NE(behind.bytes.find("caf\xc3\xa9"), std::string::npos);
  }
}

// A document held in memory, read by the helper threads, is the same.
TEST_P(WriteBehind, AHeldDocumentIsTheSame) {
  const Case c = GetParam();
  const std::string source = Input(c.stray);
  quilvane::Options options;
  options.positions = c.positions;
  quilvane::Translator translator;
  const auto a = translator.translate(source, "big.vb", options);
  options.write_behind = true;
  const auto b = translator.translate(source, "big.vb", options);
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_GT(a.document.size(), 4u << 20);
  EXPECT_TRUE(a.document == b.document) << "the documents differ";
}

TEST_P(WriteBehind, ARefusalOrAThrowEndsTheOutputAsOnOneThread) {
  const Case c = GetParam();
  const std::string source = Input(c.stray);
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "throws" : "refuses");
    Recorder direct, behind;
    (throws ? direct.throw_at : direct.refuse_at) = 3;
    (throws ? behind.throw_at : behind.refuse_at) = 3;
    Recorder whole;
    ASSERT_TRUE(Translate(source, c.positions, false, whole).ok());
    const auto a = Translate(source, c.positions, false, direct);
    const auto b = Translate(source, c.positions, true, behind);
    EXPECT_EQ(behind.calls, 3) << "the sink was called after it stopped";
    EXPECT_EQ(direct.calls, 3);
    // The calls may carry more bytes each with helper threads, but what
    // reached the sink is the document's exact beginning.
    EXPECT_GE(behind.bytes.size(), direct.bytes.size());
    EXPECT_TRUE(whole.bytes.compare(0, behind.bytes.size(), behind.bytes) == 0);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.reason, b.reason);
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, WriteBehind,
                         ::testing::Values(Case{"plain", false, false}, Case{"plain_stray_byte", false, true},
                                           Case{"positions", true, false}, Case{"positions_stray_byte", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif
