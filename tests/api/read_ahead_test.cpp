// A long rope read ahead by helper threads: the slices come in order and
// give the text exactly, each with the right plain flag, through a ring
// that wraps many times; a reader given up halfway stops its helpers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "api/read_ahead.h"
#include "runtime/utf8.h"

namespace {

// About 6 MB: a left-recursive list (as a block of statements nests), with
// a long run and one stray byte in the middle.
qv::Text LongText(qv::TextPool& pool) {
  qv::Text list = pool.literal("");
  for (int i = 0; i < 200000; ++i) {
    qv::Text item = pool.join({"<Line Number='", qv::int_to_string(pool, i), "'/>\n"});
    if (i == 100000) item = pool.join({item, pool.copy("<C>caf\xe9</C>\n"), pool.copy(std::string(600000, 'r'))});
    list = pool.join({list, item});
  }
  return pool.join({"<Doc>\n", list, "</Doc>\n"});
}

TEST(ReadAhead, SlicesInOrderGiveTheTextWithTheirPlainFlags) {
  qv::TextPool pool;
  const qv::Text t = LongText(pool);
  const std::string whole = pool.flatten(t);
  ASSERT_GT(whole.size(), 2 * qv::ReadAhead::kSlots * qv::ReadAhead::kSlice) << "too short to wrap the ring";
  std::string got;
  int slices = 0, not_plain = 0;
  {
    qv::ReadAhead ahead(pool, t);
    while (const qv::ReadAhead::Slice s = ahead.next()) {
      ASSERT_LE(s.size, qv::ReadAhead::kSlice);
      const std::string_view bytes(s.data, s.size);
      EXPECT_EQ(s.plain, qv::is_plain_xml_text(bytes)) << "slice " << slices;
      not_plain += s.plain ? 0 : 1;
      got.append(bytes);
      ++slices;
    }
    EXPECT_FALSE(ahead.next()) << "a slice after the end";
  }
  EXPECT_TRUE(got == whole) << "the slices differ from the text";
  EXPECT_EQ(not_plain, 1);
  EXPECT_GT(slices, 2 * static_cast<int>(qv::ReadAhead::kSlots));
}

TEST(ReadAhead, GivenUpHalfwayItStopsAndThePoolReadsOn) {
  qv::TextPool pool;
  const qv::Text t = LongText(pool);
  std::string got;
  {
    qv::ReadAhead ahead(pool, t);
    for (int i = 0; i < 5; ++i) {
      const qv::ReadAhead::Slice s = ahead.next();
      ASSERT_TRUE(s);
      got.append(s.data, s.size);
    }
  }
  const std::string whole = pool.flatten(t);
  EXPECT_TRUE(whole.compare(0, got.size(), got) == 0);
}

}  // namespace
