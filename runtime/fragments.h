// XML fragments that many grammar actions share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/text.h"

namespace qv {

// declared when it is not null or empty; otherwise the TypeName element that
// the identifier's type character implies ("UNKNOWN" without one).
Text type_from_type_character(TextPool& pool, Text declared, Text identifier);
// " LineNumber='N'" with N = lineno - 1 (lineno: the scanner's line counter).
Text line_number_attribute(TextPool& pool, int lineno);
// text with each declarator's own <TypeName>...</TypeName> (the one right
// after its </Name>, or after </Name><ArrayType>) replaced (first closing
// tag, no nesting); an empty text for a null text.
Text strip_type_names(TextPool& pool, Text text, Text replacement);
// The C0 controls other than tab, line feed and carriage return: no XML
// document can hold them, not even in a CDATA section.
constexpr bool forbidden_in_xml(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}
// bytes without the bytes forbidden_in_xml and without the UTF-8 forms of
// the noncharacters U+FFFE and U+FFFF, removed again where a removal joins
// the bytes around it into a new one.
std::string without_xml_forbidden(std::string_view bytes);
// text without what without_xml_forbidden removes; text itself when it has none.
Text xml_chars(TextPool& pool, Text text);
// A CDATA section holding text without its forbidden bytes (removed first, so
// that no "]]>" can form afterwards); "]]>" inside it is split across two
// sections.
Text cdata(TextPool& pool, Text text);
// text as character data: forbidden bytes removed, '&', '<' and '>' written
// as entity references; text itself when it holds none of them.
Text escape_markup(TextPool& pool, Text text);
// text followed by "amp;" when its character at position is '&' (callers pass
// the last position, so a trailing & reads "&amp;"); otherwise text itself,
// texts being immutable.
Text escape_ampersand_at(TextPool& pool, Text text, std::size_t position);
Text return_type(TextPool& pool, Text declared, Text identifier);
// An IDENTIFIER token's text for the XML: brackets removed, trailing & escaped.
Text identifier_text(TextPool& pool, Text token_text);

}  // namespace qv
