// The line index behind source positions against the counting cursor, at
// every offset of inputs made to cross its sweeps: lines longer than its
// checkpoints, a tab, a two-, three- or four-byte character, a stray byte or
// a control byte at each place around a sixteen-byte step, and CR LF, CR
// and LF line ends.
#include <gtest/gtest.h>

#include <string>

#include "scanner/source_text.h"

namespace qv {
namespace {

TEST(SourceIndex, AgreesWithTheCursorAtEveryOffset) {
  const std::string odd[] = {"\t", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE9", "\x01", "\r\n", "\r", "\n"};
  for (const std::string& o : odd) {
    for (std::size_t at : {0u, 1u, 15u, 16u, 17u, 31u, 1023u, 1024u, 1025u, 2047u, 2050u}) {
      std::string raw(2600, 'x');
      raw.insert(at, o);
      raw.insert(raw.size() / 2 + 7, o);
      raw += "\nEnd Sub\n";
      SCOPED_TRACE(testing::Message() << "character " << testing::PrintToString(o) << " at " << at);
      SourceIndex index;
      index.build(raw);
      SourceCursor cursor;
      for (std::uint64_t offset = 0; offset <= raw.size(); ++offset) {
        const LineColumn want = cursor.at(raw, offset);
        const LineColumn got = index.at(offset);
        ASSERT_EQ(got.line, want.line) << "offset " << offset;
        ASSERT_EQ(got.column, want.column) << "offset " << offset;
      }
    }
  }
}

}  // namespace
}  // namespace qv
