// Texts the tool shows: names and messages made safe for a terminal, and
// bytes made safe for a JSON report.
#pragma once

#include <string>
#include <string_view>

#include <quilvane/quilvane.h>

namespace qv::cli {

// C0 controls (but tab) and DEL as \xNN, so that a name or message never
// drives a terminal and never breaks a line.
inline std::string Printable(std::string_view text) { return quilvane::visible_text(text); }

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// Standard base64 with padding.
std::string Base64(std::string_view bytes);

}  // namespace qv::cli
