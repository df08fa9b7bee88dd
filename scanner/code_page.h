// Legacy code pages: text that is not UTF-8 decoded through iconv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// The first byte a code page could not decode, and how many there were.
struct Undecodable {
  std::uint64_t offset = 0;  // from the start of the input
  unsigned char byte = 0;
  std::uint64_t count = 0;  // 0: every byte was decoded
};

// True when iconv can decode the code page name (windows-1251, cp932, ...).
bool code_page_known(const std::string& name);

// True when a source is read through code page name: a name is given, and
// the source has no byte-order mark and is not valid UTF-8.
bool code_page_applies(std::string_view source, const std::string& name);

// Receives each decoded character: its UTF-8 bytes (none for a shift
// sequence), the offset of its bytes in the input and how many they are.
using DecodedCharacter = std::function<void(std::string_view utf8, std::uint64_t at, std::size_t width)>;

// Decodes bytes from code page name a character at a time; each byte that
// cannot be decoded becomes U+FFFD and is counted in bad.  False when the
// name is unknown.
bool decode_code_page(const std::string& name, std::string_view bytes, Undecodable& bad,
                      const DecodedCharacter& each);

}  // namespace qv
