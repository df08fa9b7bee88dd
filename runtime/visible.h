// Text shown on a terminal: control bytes as \xNN, so that a name, message
// or quoted source text never drives the terminal.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Which line ends a shown text may keep as they are.
enum class LineFeeds { Escape, Keep };

// Appends bytes to out with each C0 control but tab (and line feed, with
// LineFeeds::Keep) and DEL written as \xNN in capitals; other bytes as they are.
void append_visible(std::string& out, std::string_view bytes, LineFeeds line_feeds = LineFeeds::Escape);

// The same as a new string.
std::string visible(std::string_view bytes, LineFeeds line_feeds = LineFeeds::Escape);

}  // namespace qv
