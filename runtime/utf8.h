// UTF-8: encoding code points, checking text, and the Windows-1252 fallback.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Appends code point cp (at most U+10FFFF) to out as UTF-8.
void append_utf8(std::string& out, std::uint32_t cp);

// True for well-formed UTF-8 whose characters XML can carry apart from C0
// controls (those are the repair loop's business): no surrogates, no
// U+FFFE or U+FFFF, nothing past U+10FFFF, no overlong forms.
bool IsXmlUtf8(std::string_view bytes);

// Each byte read as Windows-1252; the five bytes that code page leaves
// undefined become the code points of the same value.
std::string Windows1252ToUtf8(std::string_view bytes);

// bytes unchanged when IsXmlUtf8, otherwise converted from Windows-1252.
std::string DocumentTextToUtf8(std::string_view bytes);

}  // namespace qv
