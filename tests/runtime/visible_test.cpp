#include <string>

#include <gtest/gtest.h>

#include "runtime/visible.h"

namespace qv {
namespace {

TEST(Visible, ControlBytesAreShownAsHexAndLineFeedsAsAsked) {
  struct Case {
    std::string in;
    std::string escaped;  // LineFeeds::Escape
    std::string kept;     // LineFeeds::Keep
  };
  const Case cases[] = {
      {"plain text", "plain text", "plain text"},
      {"tab\tstays", "tab\tstays", "tab\tstays"},
      {"a\nb", "a\\x0Ab", "a\nb"},
      {"cr\r", "cr\\x0D", "cr\\x0D"},
      {std::string("nul\0", 4), "nul\\x00", "nul\\x00"},
      {"\x1b[31mred", "\\x1B[31mred", "\\x1B[31mred"},
      {"del\x7f", "del\\x7F", "del\\x7F"},
      {"\x1f\x20", "\\x1F ", "\\x1F "},
      // Bytes from 0x80 up are text (UTF-8 or a code page), not controls.
      {"\xc3\xa9\x80\xff", "\xc3\xa9\x80\xff", "\xc3\xa9\x80\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visible(c.in), c.escaped) << c.in;
    EXPECT_EQ(visible(c.in, LineFeeds::Keep), c.kept) << c.in;
    std::string appended = "x";
    append_visible(appended, c.in);
    EXPECT_EQ(appended, "x" + c.escaped);
  }
}

}  // namespace
}  // namespace qv
