// A long rope read ahead by helper threads: the slices come in order and
// give the text exactly, each with the right plain flag, through a ring
// that wraps many times, and read marked they give the marks of a marked
// read; a reader given up halfway stops its helpers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// Marks at every level a cut meets: on the list's nodes (walked by the cut,
// so told between pieces), on items (inside pieces), on a run longer than a
// slice (cut into spans), on a rope as long as a slice, on the whole, and
// several ending at one offset.
qv::Text MarkedText(qv::TextPool& pool) {
  std::uint32_t id = 0;
  qv::Text list = pool.literal("");
  for (int i = 0; i < 300000; ++i) {
    qv::Text item = pool.join({"<Name>", qv::int_to_string(pool, i), "</Name>\n"});
    if (i % 3 == 0) item = pool.mark(item, ++id);
    if (i == 150000) item = pool.join({item, pool.mark(pool.copy(std::string(700000, 'r')), ++id)});
    // A marked rope that fills a slice: its end is told after its last byte.
    if (i == 200000) {
      const qv::Text full = pool.join({"<R>", pool.copy(std::string(qv::ReadAhead::kSlice - 7, 'r')), "</R>"});
      item = pool.join({item, pool.mark(full, ++id)});
    }
    list = pool.join({list, item});
    if (i % 5000 == 0) {
      list = pool.mark(list, ++id);
      list = pool.mark(list, ++id);
    }
  }
  const qv::Text end = pool.mark(pool.copy("</Doc>\n"), ++id);
  return pool.mark(pool.join({"<Doc>\n", list, end}), ++id);
}

using Event = qv::TextPool::Reader::MarkEvent;

TEST(ReadAhead, ReadMarkedItGivesTheMarksOfAMarkedRead) {
  qv::TextPool pool;
  const qv::Text t = MarkedText(pool);
  std::string whole;
  std::vector<Event> want;
  {
    std::vector<char> buf(4096);
    qv::TextPool::Reader reader(pool, t);
    while (const std::size_t n = reader.read_marked(buf.data(), buf.size(), want)) whole.append(buf.data(), n);
  }
  ASSERT_GT(whole.size(), 2 * qv::ReadAhead::kSlots * qv::ReadAhead::kSlice) << "too short to wrap the ring";
  ASSERT_GT(want.size(), 80000u);
  std::string got;
  std::vector<Event> marks;
  {
    qv::ReadAhead ahead(pool, t, false, true);
    while (const qv::ReadAhead::Slice s = ahead.next()) {
      ASSERT_NE(s.marks, nullptr);
      for (const qv::ReadAhead::Mark& e : *s.marks) {
        ASSERT_LE(e.at, s.size);
        marks.push_back(Event{e.at + got.size(), e.id, e.begin != 0});
      }
      got.append(s.data, s.size);
    }
  }
  EXPECT_TRUE(got == whole) << "the slices differ from the text";
  ASSERT_EQ(marks.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_TRUE(marks[i].at == want[i].at && marks[i].id == want[i].id && marks[i].begin == want[i].begin)
        << "mark " << i << ": " << marks[i].id << (marks[i].begin ? " begins" : " ends") << " at " << marks[i].at
        << ", a marked read has " << want[i].id << (want[i].begin ? " begins" : " ends") << " at " << want[i].at;
  }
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
