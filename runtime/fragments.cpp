#include "runtime/fragments.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

namespace {

constexpr std::string_view kUnknownType = "<TypeName><SimpleType>UNKNOWN</SimpleType></TypeName>";

// The TypeName element implied by the last character(s) of an identifier's
// XML text, where a trailing '&' already reads "&amp;".
std::string_view type_element_for(std::string_view id) {
  constexpr std::string_view kEscapedAmpersand = "&amp;";
  if (id.size() > kEscapedAmpersand.size() && id.ends_with(kEscapedAmpersand))
    return "<TypeName><SimpleType>Long</SimpleType></TypeName>";
  if (id.empty()) return kUnknownType;
  switch (id.back()) {
    case '!': return "<TypeName><SimpleType>Single</SimpleType></TypeName>";
    case '#': return "<TypeName><SimpleType>Double</SimpleType></TypeName>";
    case '$': return "<TypeName><SimpleType>String</SimpleType></TypeName>";
    case '%': return "<TypeName><SimpleType>Integer</SimpleType></TypeName>";
    case '@': return "<TypeName><SimpleType>Decimal</SimpleType></TypeName>";
    default: return kUnknownType;
  }
}

}  // namespace

Text type_from_type_character(TextPool& pool, Text declared, Text identifier) {
  if (pool.length(declared) > 0) return declared;
  if (identifier == nullptr) return pool.literal(kUnknownType);
  return pool.literal(type_element_for(pool.view(identifier)));
}

// One short copy; its caller keeps it for the elements of its line (each
// line has its own, so sharing copies would only fill the pool's table).
Text line_number_attribute(TextPool& pool, int lineno) {
  constexpr std::string_view kOpen = " LineNumber='";
  char buf[kOpen.size() + 16];
  std::memcpy(buf, kOpen.data(), kOpen.size());
  char* end = std::to_chars(buf + kOpen.size(), buf + sizeof buf - 1, lineno - 1).ptr;
  *end++ = '\'';
  return pool.copy_unshared(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

Text strip_type_names(TextPool& pool, Text text, Text replacement) {
  if (text == nullptr) return pool.literal("");
  constexpr std::string_view kOpen = "<TypeName>";
  constexpr std::string_view kClose = "</TypeName>";
  const std::string_view all = pool.view(text);
  // A declarator's own type stands right after its name, or after the
  // ArrayType that opens its bounds.  Type names elsewhere belong to the
  // bounds' and initializers' expressions (New Foo(), CType(x, Foo)) and
  // must keep their own names.
  auto own_type_at = [all](std::size_t open) {
    const std::string_view before = all.substr(0, open);
    return before.ends_with("</Name>") || before.ends_with("</Name><ArrayType>");
  };
  std::vector<Piece> out;
  // The same cuts as edits, for a text with marks: rebuilt around them so
  // that the declarators keep their marks.
  std::vector<TextPool::Edit> edits;
  const bool marked = TextPool::has_marks(text);
  auto finish = [&] {
    return marked ? pool.replace(text, edits) : pool.join_pieces(out);
  };
  std::size_t kept_from = 0;
  std::size_t search = 0;
  for (;;) {
    const std::size_t open = all.find(kOpen, search);
    if (open == std::string_view::npos) break;
    search = open + kOpen.size();
    if (!own_type_at(open)) continue;
    out.push_back(Piece::span(all.substr(kept_from, open - kept_from)));
    // A null replacement ends that join early, leaving only the text before.
    if (replacement != nullptr) out.push_back(replacement);
    const std::size_t close = all.find(kClose, search);
    // Nesting is not counted: the first closing tag ends the element.  With
    // none, the rest of the text is dropped.
    if (close == std::string_view::npos) {
      edits.push_back({open, all.size() - open, replacement});
      return finish();
    }
    kept_from = search = close + kClose.size();
    edits.push_back({open, kept_from - open, replacement});
  }
  out.push_back(Piece::span(all.substr(kept_from)));
  return finish();
}

namespace {

// 0xEF starts the UTF-8 forms of U+FFFE and U+FFFF (EF BF BE, EF BF BF).
bool has_forbidden(std::string_view bytes) {
  for (const char c : bytes) {
    if (forbidden_in_xml(c) || c == '\xEF') return true;
  }
  return false;
}

}  // namespace

std::string without_xml_forbidden(std::string_view bytes) {
  std::string kept;
  kept.reserve(bytes.size());
  for (const char c : bytes) {
    if (forbidden_in_xml(c)) continue;
    kept += c;
    // Checked at each byte kept, so that a removal that joins the bytes
    // around it into a new U+FFFE or U+FFFF removes that one too.
    const std::size_t n = kept.size();
    if (n >= 3 && kept[n - 3] == '\xEF' && kept[n - 2] == '\xBF' && (kept[n - 1] == '\xBE' || kept[n - 1] == '\xBF')) {
      kept.resize(n - 3);
    }
  }
  return kept;
}

Text xml_chars(TextPool& pool, Text text) {
  std::string_view bytes = pool.view(text);
  if (!has_forbidden(bytes)) return text;
  std::string kept = without_xml_forbidden(bytes);
  if (kept.size() == bytes.size()) return text;
  return pool.copy(kept);
}

Text cdata(TextPool& pool, Text text) {
  constexpr std::string_view kEnd = "]]>";
  const Text kept = xml_chars(pool, text);
  std::string_view rest = pool.view(kept);
  // Most texts hold no "]]>": one section, no piece list to build.
  if (rest.find(kEnd) == std::string_view::npos) {
    // A text with marks stays whole in a plain join's run; otherwise the
    // text itself is the section's one child.
    if (kept == nullptr || TextPool::has_marks(kept)) return pool.join({"<![CDATA[", Piece::span(rest), "]]>"});
    static constexpr detail::TextPart kParts[] = {{"<![CDATA[", 9}, {nullptr, detail::kChild}, {"]]>", 3}};
    static constexpr TextShape kSection{kParts, 3, 1, 12};
    return pool.join_shaped(kSection, std::span<const Text>(&kept, 1));
  }
  std::vector<Piece> out;
  out.push_back("<![CDATA[");
  for (std::size_t at; (at = rest.find(kEnd)) != std::string_view::npos; rest.remove_prefix(at + kEnd.size())) {
    // Close the section after "]]" and open a new one before ">".
    out.push_back(Piece::span(rest.substr(0, at)));
    out.push_back("]]]]><![CDATA[>");
  }
  out.push_back(Piece::span(rest));
  out.push_back("]]>");
  return pool.join_pieces(out);
}

Text escape_markup(TextPool& pool, Text text) {
  text = xml_chars(pool, text);
  std::string_view bytes = pool.view(text);
  if (bytes.find_first_of("&<>") == std::string_view::npos) return text;
  std::string out;
  out.reserve(bytes.size() + 16);
  for (const char c : bytes) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return pool.copy(out);
}

Text escape_ampersand_at(TextPool& pool, Text text, std::size_t position) {
  if (text == nullptr) return pool.literal("");
  std::string_view bytes = pool.view(text);
  if (position < bytes.size() && bytes[position] == '&') return pool.join({text, "amp;"});
  return text;
}

Text return_type(TextPool& pool, Text declared, Text identifier) {
  return pool.join({"<Return>", type_from_type_character(pool, declared, identifier), "</Return>"});
}

Text identifier_text(TextPool& pool, Text token_text) {
  std::string_view bytes = pool.view(token_text);
  Text working = token_text;
  if (bytes.size() >= 2 && bytes.front() == '[' && bytes.back() == ']') {
    bytes = bytes.substr(1, bytes.size() - 2);
    working = pool.literal(bytes);  // the view's bytes live as long as the pool's texts
  }
  return escape_ampersand_at(pool, working, bytes.size() - 1);
}

}  // namespace qv
