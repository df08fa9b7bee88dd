#include "runtime/visible.h"

namespace qv {

void append_visible(std::string& out, std::string_view bytes, LineFeeds line_feeds) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const bool keep_line_feeds = line_feeds == LineFeeds::Keep;
  out.reserve(out.size() + bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && !(b == '\n' && keep_line_feeds)) || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
}

std::string visible(std::string_view bytes, LineFeeds line_feeds) {
  std::string out;
  append_visible(out, bytes, line_feeds);
  return out;
}

}  // namespace qv
