// check_positions: the invariants of a document made with positions, read
// as a stream with libxml2 against the source it was made from.
#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <unordered_map>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <quilvane/quilvane.h>

#include "api/positions.h"
#include "runtime/fragments.h"
#include "runtime/utf8.h"
#include "scanner/code_page.h"
#include "scanner/scanner.h"
#include "scanner/tokens.h"

namespace qv {

namespace {

constexpr PositionReordering kReorderings[] = {
    {"ClassTypeDeclaration StructTypeDeclaration ModuleTypeDeclaration InterfaceTypeDeclaration "
     "EnumTypeDeclaration DelegateTypeDeclaration MethodDeclaration OperatorOverLoadDeclaration "
     "ExternalMethodDeclaration PropertyDeclaration EventDeclaration CustomEventDeclaration "
     "ConstantDeclaration Parameter",
     "Name", "AttributeCollection AccessModifier OtherModifier Modifier ConversionType Charset"},
    {"EnumMember", "Name Value", "AttributeCollection"},
    {"GroupTypeNameOverride", "TypeName GenericList GenericType ArrayType NestedTypeName", "Declarator"},
    {"ArrayType", "TypeName GenericList GenericType NestedTypeName ArrayType", "ArgumentCollection RankListCount"},
    {"CastExpression", "ObjectToCast", "TypeName"},
};

}  // namespace

std::span<const PositionReordering> position_reorderings() { return kReorderings; }

}  // namespace qv

namespace quilvane {

namespace {

using qv::SourceToken;

constexpr std::string_view kNamespace = kPositionsNamespace;

bool HasWord(std::string_view words, std::string_view word) {
  while (!words.empty()) {
    const std::size_t space = words.find(' ');
    if (words.substr(0, space) == word) return true;
    if (space == std::string_view::npos) break;
    words.remove_prefix(space + 1);
  }
  return false;
}

// Whether in parent a child named child may stand before siblings it
// follows in the source.
bool MovedInto(std::string_view parent, std::string_view child) {
  for (const auto& r : qv::position_reorderings()) {
    if (HasWord(r.parents, parent) && HasWord(r.earlier, child)) return true;
  }
  return false;
}

bool ReorderedParent(std::string_view parent) {
  for (const auto& r : qv::position_reorderings()) {
    if (HasWord(r.parents, parent)) return true;
  }
  return false;
}

// Whether in parent a child named earlier may stand before a sibling named
// later although it follows it in the source.
bool MayStandBefore(std::string_view parent, std::string_view earlier, std::string_view later) {
  for (const auto& r : qv::position_reorderings()) {
    if (HasWord(r.parents, parent) && HasWord(r.earlier, earlier) && HasWord(r.later, later)) return true;
  }
  return false;
}

// The input as the scanner and the document read it: where each character
// starts, its line and column, and the text of a byte range.
class InputIndex {
 public:
  // code_page: the encoding of a source without a byte-order mark that is
  // not valid UTF-8 (empty: each stray byte is Windows-1252).
  InputIndex(std::string_view source, const std::string& code_page)
      : source_(source), code_page_(code_page), column_(source.size() + 1, 0) {
    const auto* s = reinterpret_cast<const unsigned char*>(source.data());
    const std::size_t n = source.size();
    line_starts_.push_back(0);
    if (n >= 2 && ((s[0] == 0xFF && s[1] == 0xFE) || (s[0] == 0xFE && s[1] == 0xFF))) {
      encoding_ = s[0] == 0xFF ? Encoding::Utf16Le : Encoding::Utf16Be;
      body_ = 2;
      WalkUtf16();
    } else if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
      body_ = 3;
      WalkUtf8();
    } else if (qv::code_page_applies(source, code_page)) {
      encoding_ = Encoding::CodePage;
      WalkCodePage();
    } else {
      WalkUtf8();
    }
    // A byte-order mark takes no column: the file's first byte is 1:1 too.
    column_[0] = 1;
  }

  std::size_t size() const { return source_.size(); }

  // The line and column at offset; false when no character starts there.
  bool At(std::size_t offset, int& line, int& column) const {
    if (offset > source_.size() || column_[offset] == 0) return false;
    line = static_cast<int>(std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) -
                            line_starts_.begin());
    column = column_[offset];
    return true;
  }

  // The text of [offset, offset + length) as the document writes it: UTF-8,
  // without the characters XML forbids (C0 controls, U+FFFE, U+FFFF).
  std::string Slice(std::size_t offset, std::size_t length) const {
    std::string utf8;
    const std::string_view bytes = source_.substr(offset, length);
    if (encoding_ == Encoding::Utf8) {
      utf8 = qv::DocumentTextToUtf8(qv::without_xml_forbidden(bytes));
    } else if (encoding_ == Encoding::CodePage) {
      qv::Undecodable bad;
      qv::decode_code_page(code_page_, bytes, bad,
                           [&](std::string_view character, std::uint64_t, std::size_t) { utf8 += character; });
      utf8 = qv::without_xml_forbidden(utf8);
    } else {
      std::uint32_t high = 0;
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t u = Unit(offset + i);
        if (high != 0) {
          if (u >= 0xDC00 && u <= 0xDFFF) {
            qv::append_utf8(utf8, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
            high = 0;
            continue;
          }
          qv::append_utf8(utf8, 0xFFFD);
          high = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
          high = u;
        } else {
          qv::append_utf8(utf8, u >= 0xDC00 && u <= 0xDFFF ? 0xFFFD : u);
        }
      }
      if (high != 0 || bytes.size() % 2 != 0) qv::append_utf8(utf8, 0xFFFD);
      utf8 = qv::DocumentTextToUtf8(qv::without_xml_forbidden(utf8));
    }
    return utf8;
  }

 private:
  enum class Encoding { Utf8, Utf16Le, Utf16Be, CodePage };

  // Each character as the code page decodes it; CR LF is one line end.
  void WalkCodePage() {
    bool after_cr = false;
    qv::Undecodable bad;
    qv::decode_code_page(code_page_, source_, bad, [&](std::string_view character, std::uint64_t at, std::size_t width) {
      if (character.empty()) return;  // a shift sequence
      const std::size_t end = at + width;
      if (character == "\n" && after_cr) {
        // The LF of a CR LF: the line started after the CR moves past it.
        line_starts_.back() = end;
        after_cr = false;
        return;
      }
      column_[at] = col_;
      after_cr = character == "\r";
      if (character == "\n" || character == "\r") {
        NewLine(end);
      } else {
        ++col_;
      }
    });
    column_[source_.size()] = col_;
  }

  void NewLine(std::size_t at) {
    line_starts_.push_back(at);
    col_ = 1;
  }

  // Valid UTF-8 per sequence (as the document keeps it), any other byte one
  // character of its own; CR LF, CR and LF end lines.
  void WalkUtf8() {
    const auto* s = reinterpret_cast<const unsigned char*>(source_.data());
    const std::size_t n = source_.size();
    std::size_t i = body_;
    while (i < n) {
      column_[i] = col_;
      const unsigned char b = s[i];
      if (b == '\n') {
        NewLine(++i);
      } else if (b == '\r') {
        i += (i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
        NewLine(i);
      } else {
        std::size_t len = 1;
        if (b >= 0x80) {
          const std::size_t want = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
          if (want > 1 && i + want <= n && qv::IsXmlUtf8(source_.substr(i, want))) len = want;
        }
        i += len;
        ++col_;
      }
    }
    column_[n] = col_;
  }

  std::uint32_t Unit(std::size_t i) const {
    const auto* s = reinterpret_cast<const unsigned char*>(source_.data());
    return encoding_ == Encoding::Utf16Le ? static_cast<std::uint32_t>(s[i] | (s[i + 1] << 8))
                                          : static_cast<std::uint32_t>((s[i] << 8) | s[i + 1]);
  }

  // Code units of two bytes; a surrogate pair is one character, a lone
  // surrogate and a cut-short unit each one replacement character.
  void WalkUtf16() {
    const std::size_t n = source_.size();
    std::size_t i = body_;
    while (i + 1 < n) {
      column_[i] = col_;
      const std::uint32_t u = Unit(i);
      if (u == '\n') {
        i += 2;
        NewLine(i);
      } else if (u == '\r') {
        i += 2;
        if (i + 1 < n && Unit(i) == '\n') i += 2;
        NewLine(i);
      } else if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n && Unit(i + 2) >= 0xDC00 && Unit(i + 2) <= 0xDFFF) {
        i += 4;
        ++col_;
      } else if (u >= 0xD800 && u <= 0xDBFF && i + 3 >= n) {
        // A high surrogate the input ends after: one replacement with any odd byte.
        i = n;
        ++col_;
      } else {
        i += 2;
        ++col_;
      }
    }
    if (i < n) {
      column_[i] = col_;
      ++col_;
    }
    column_[n] = col_;
  }

  std::string_view source_;
  std::string code_page_;
  Encoding encoding_ = Encoding::Utf8;
  std::size_t body_ = 0;
  std::vector<int> column_;
  std::vector<std::size_t> line_starts_;
  int col_ = 1;
};

std::string LineColumn(int line, int column) { return std::to_string(line) + ":" + std::to_string(column); }

// "L:C" with L and C from 1.
bool ParseLineColumn(std::string_view text, int& line, int& column) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  auto number = [](std::string_view digits, int& out) {
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') return false;
    out = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  return number(text.substr(0, colon), line) && number(text.substr(colon + 1), column);
}

bool ParseSize(std::string_view text, std::size_t& out) {
  if (text.empty() || text.size() > 15 || (text.size() > 1 && text[0] == '0')) return false;
  out = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A comment token as written, for its text: ', REM or (in the extended
// language) a typographic single quote before it.
bool IsCommentOf(std::string_view slice, std::string_view text) {
  if (!slice.empty() && slice[0] == '\'') return slice.substr(1) == text;
  if (slice.starts_with("\xE2\x80\x98") || slice.starts_with("\xE2\x80\x99")) return slice.substr(3) == text;
  return slice.size() >= 3 && EqualsIgnoringCase(slice.substr(0, 3), "REM") && slice.substr(3) == text;
}

// The keyword an empty element stands for.
std::string_view KeywordOf(std::string_view element) {
  static constexpr std::pair<std::string_view, std::string_view> kKeywords[] = {
      {"Dim", "Dim"},           {"Static", "Static"},   {"Constant", "Const"},       {"WithEvents", "WithEvents"},
      {"MeExpression", "Me"},   {"MyBase", "MyBase"},   {"MyClass", "MyClass"},      {"Widening", "Widening"},
      {"Narrowing", "Narrowing"}, {"LiteralNothing", "Nothing"},
  };
  for (const auto& [name, keyword] : kKeywords) {
    if (name == element) return keyword;
  }
  return {};
}

bool IsNumberElement(std::string_view e) {
  return e == "IntegralLiteral" || e == "HexadecimalLiteral" || e == "OctalLiteral" || e == "FloatingPointLiteral";
}

bool IsNumberPart(std::string_view e) {
  return e == "LiteralSign" || e == "LiteralValue" || e == "LiteralExponent" || e == "LiteralType";
}

// The elements whose span is one token of the input.  (An empty element
// for a keyword may stand for the words after it too: Static Dim,
// MyBase.New.)
bool IsSingleToken(std::string_view e) {
  return e == "Name" || e == "Child" || e == "SimpleType" || e == "BooleanLiteral" || e == "StringLiteral" ||
         e == "CharacterLiteral" || e == "DateLiteral" || IsNumberElement(e) || e == "OpeningComment" ||
         e == "ClosingComment" || e == "AccessModifier" || e == "OtherModifier" || e == "Modifier" ||
         e == "ColonSeperated";
}

// The elements whose text the slice is held to.
bool KeepsText(std::string_view e) {
  return IsSingleToken(e) || IsNumberPart(e) || e == "CommentLine" || e == "InactiveLine" || e == "BlankLine" ||
         e == "Setting" || e == "Charset" || e == "Library" || e == "GenericType";
}

struct ChildSpan {
  std::size_t start, end;
  std::string name;
};

struct Frame {
  std::string name;
  int line = 0;
  bool positioned = false;
  std::size_t start = 0, end = 0;
  int positioned_parent = -1;  // the nearest positioned ancestor's index on the stack
  bool has_elements = false;   // element children
  bool keeps_text = false;
  std::string text;
  std::vector<std::string> numeric_parts;  // of a number: its parts in order, name then text
  // As the nearest positioned ancestor of later elements:
  std::vector<std::pair<std::string, std::size_t>> child_ends;  // the furthest end of earlier children, by name
  bool reordered = false;
  std::vector<ChildSpan> child_spans;  // the children that may stand out of source order
};

bool Overlap(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
  if (std::max(a0, b0) < std::min(a1, b1)) return true;
  // An empty span overlaps what it lies strictly inside.
  if (a0 == a1) return b0 < a0 && a0 < b1;
  if (b0 == b1) return a0 < b0 && b0 < a1;
  return false;
}

class Checker {
 public:
  Checker(std::string_view source, const Options& options)
      : map_(source, options.encoding), source_(source), options_(options) {}

  std::string Run(std::string_view document) {
    qv_detail_init();
    // SAX, not the reader: a tree builder looks each prefixed attribute's
    // namespace up through every ancestor, which is quadratic in depth.
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = StartElement;
    sax.endElementNs = EndElement;
    sax.characters = Characters;
    sax.cdataBlock = Characters;
    sax.serror = KeepFirstError;
    ctxt_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    if (ctxt_ == nullptr) return "line 0: out of memory";
    xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_BIG_LINES);
    constexpr std::size_t kChunk = 1 << 20;
    std::size_t at = 0;
    do {
      const std::size_t n = std::min(kChunk, document.size() - at);
      const bool last = at + n == document.size();
      if (xmlParseChunk(ctxt_, document.data() + at, static_cast<int>(n), last ? 1 : 0) != 0 && xml_error_.empty()) {
        xml_error_ = "line 0: not a well-formed document";
      }
      at += n;
    } while (at < document.size() && problem_.empty() && xml_error_.empty());
    const bool well_formed = ctxt_->wellFormed != 0;
    xmlFreeParserCtxt(ctxt_);
    ctxt_ = nullptr;
    if (!problem_.empty()) return problem_;
    if (!xml_error_.empty()) return xml_error_;
    if (!well_formed) return "line 0: not a well-formed document";
    if (!seen_root_) return "line 0: no root element";
    CheckCoverage();
    CheckTokenBounds();
    return problem_;
  }

 private:
  static void qv_detail_init();

  static void KeepFirstError(void* arg, xmlErrorPtr error) {
    auto* self = static_cast<Checker*>(arg);
    if (error == nullptr || error->level < XML_ERR_ERROR || !self->xml_error_.empty()) return;
    std::string message = error->message != nullptr ? error->message : "XML error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    self->xml_error_ = "line " + std::to_string(error->line) + ": " + message;
  }

  static std::string_view View(const xmlChar* s) {
    return s != nullptr ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
  }

  static void StartElement(void* arg, const xmlChar* localname, const xmlChar*, const xmlChar*, int nb_namespaces,
                           const xmlChar** namespaces, int nb_attributes, int, const xmlChar** attributes) {
    auto* self = static_cast<Checker*>(arg);
    if (!self->problem_.empty()) return;
    self->Start(View(localname), nb_namespaces, namespaces, nb_attributes, attributes);
    if (!self->problem_.empty()) xmlStopParser(self->ctxt_);
  }

  static void EndElement(void* arg, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* self = static_cast<Checker*>(arg);
    if (!self->problem_.empty()) return;
    self->End();
    if (!self->problem_.empty()) xmlStopParser(self->ctxt_);
  }

  static void Characters(void* arg, const xmlChar* text, int length) {
    auto* self = static_cast<Checker*>(arg);
    if (!self->stack_.empty() && self->stack_.back().keeps_text) {
      self->stack_.back().text.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    }
  }

  void Fail(const Frame& f, const std::string& message) {
    if (problem_.empty()) problem_ = "line " + std::to_string(f.line) + ": element " + f.name + ": " + message;
  }

  void Start(std::string_view name, int nb_namespaces, const xmlChar** namespaces, int nb_attributes,
             const xmlChar** attributes) {
    Frame f;
    f.name = std::string(name);
    f.line = xmlSAX2GetLineNumber(ctxt_);
    if (!stack_.empty()) stack_.back().has_elements = true;
    const bool root = stack_.empty();
    bool declared = false;
    for (int i = 0; i < nb_namespaces; ++i) {
      if (View(namespaces[2 * i + 1]) != kNamespace) continue;
      if (!root) return Fail(f, "declares the positions namespace again");
      declared = View(namespaces[2 * i]) == "p";
    }
    if (root) {
      seen_root_ = true;
      if (!declared) return Fail(f, "the root declares no xmlns:p=\"" + std::string(kNamespace) + "\"");
    }
    std::string start, end, offset, length;
    int found = 0;
    for (int i = 0; i < nb_attributes; ++i) {
      const xmlChar** a = attributes + 5 * i;
      if (View(a[2]) != kNamespace) continue;
      const std::string_view local = View(a[0]);
      const std::string value(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
      if (local == "start") start = value;
      else if (local == "end") end = value;
      else if (local == "offset") offset = value;
      else if (local == "length") length = value;
      else return Fail(f, "unknown position attribute " + std::string(local));
      ++found;
    }
    for (int i = static_cast<int>(stack_.size()) - 1; i >= 0; --i) {
      if (stack_[i].positioned) {
        f.positioned_parent = i;
        break;
      }
    }
    const NameInfo& info = Info(f.name);
    f.keeps_text = info.keeps_text;
    f.reordered = info.reordered;
    if (found != 0) {
      if (found != 4) return Fail(f, "has only some of p:start, p:end, p:offset and p:length");
      Position(f, start, end, offset, length);
      if (!problem_.empty()) return;
      Sibling(f);
      if (!problem_.empty()) return;
      if (!root) spans_.push_back({f.start, f.end, f.line, &info.name});
    }
    stack_.push_back(std::move(f));
  }

  // Invariants 1 (end not before start) and 2 (line and column agree with
  // the offset).
  void Position(Frame& f, const std::string& start, const std::string& end, const std::string& offset,
                const std::string& length) {
    int sl, sc, el, ec;
    if (!ParseLineColumn(start, sl, sc)) return Fail(f, "p:start is not LINE:COLUMN: \"" + start + "\"");
    if (!ParseLineColumn(end, el, ec)) return Fail(f, "p:end is not LINE:COLUMN: \"" + end + "\"");
    std::size_t off, len;
    if (!ParseSize(offset, off)) return Fail(f, "p:offset is not a byte offset: \"" + offset + "\"");
    if (!ParseSize(length, len)) return Fail(f, "p:length is not a byte length: \"" + length + "\"");
    if (el < sl || (el == sl && ec < sc)) return Fail(f, "ends at " + end + ", before its start " + start);
    if (off > map_.size() || len > map_.size() - off) {
      return Fail(f, "the span " + offset + "+" + length + " passes the end of the input (" +
                         std::to_string(map_.size()) + " bytes)");
    }
    int line, column;
    if (!map_.At(off, line, column)) return Fail(f, "p:offset " + offset + " falls inside a character");
    if (line != sl || column != sc) {
      return Fail(f, "p:start is " + start + ", but offset " + offset + " is at " + LineColumn(line, column));
    }
    if (!map_.At(off + len, line, column)) {
      return Fail(f, "its end (offset " + std::to_string(off + len) + ") falls inside a character");
    }
    if (line != el || column != ec) {
      return Fail(f, "p:end is " + end + ", but offset " + std::to_string(off + len) + " is at " +
                         LineColumn(line, column));
    }
    f.positioned = true;
    f.start = off;
    f.end = off + len;
  }

  std::string Where(std::size_t offset) const {
    int line = 0, column = 0;
    map_.At(offset, line, column);
    return LineColumn(line, column);
  }

  // Invariant 1: inside the nearest positioned ancestor, after (and apart
  // from) the earlier positioned children of that ancestor.
  void Sibling(const Frame& f) {
    if (f.positioned_parent < 0) return;
    Frame& parent = stack_[f.positioned_parent];
    if (f.start < parent.start || f.end > parent.end) {
      return Fail(f, "its span " + Where(f.start) + "-" + Where(f.end) + " lies outside that of its parent " +
                         parent.name + " (" + Where(parent.start) + "-" + Where(parent.end) + ")");
    }
    for (const auto& [name, end] : parent.child_ends) {
      if (end > f.start && !MayStandBefore(parent.name, name, f.name)) {
        return Fail(f, "starts at " + Where(f.start) + ", before its earlier sibling " + name + " ends at " +
                           Where(end));
      }
    }
    if (parent.reordered) {
      // Earlier siblings out of source order are not held by the test
      // above: they must not cross this one, but may lie inside it (taken
      // out of it, as a group's type from its last declarator).
      for (const ChildSpan& moved : parent.child_spans) {
        if (!MayStandBefore(parent.name, moved.name, f.name) || !Overlap(moved.start, moved.end, f.start, f.end)) {
          continue;
        }
        if (moved.start < f.start || moved.end > f.end) {
          return Fail(f, "its span " + Where(f.start) + "-" + Where(f.end) + " overlaps that of its sibling " +
                             moved.name + " (" + Where(moved.start) + "-" + Where(moved.end) + ")");
        }
      }
      if (MovedInto(parent.name, f.name)) parent.child_spans.push_back({f.start, f.end, f.name});
    }
    auto seen = std::find_if(parent.child_ends.begin(), parent.child_ends.end(),
                             [&](const auto& e) { return e.first == f.name; });
    if (seen == parent.child_ends.end()) {
      parent.child_ends.emplace_back(f.name, f.end);
    } else {
      seen->second = std::max(seen->second, f.end);
    }
  }

  void End() {
    if (stack_.empty()) return;
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    if (!stack_.empty() && IsNumberPart(f.name) && IsNumberElement(stack_.back().name)) {
      stack_.back().numeric_parts.push_back(f.text);
    }
    if (f.positioned && f.keeps_text) TokenText(f);
  }

  bool IsOneToken(const Frame& f) const {
    auto at = std::lower_bound(tokens().begin(), tokens().end(), f.start,
                               [](const SourceToken& t, std::size_t offset) { return t.offset < offset; });
    return at != tokens().end() && at->offset == f.start && at->length == f.end - f.start;
  }

  // Invariant 3: the source slice of a token-level element is its token as
  // written.
  void TokenText(const Frame& f) {
    const std::string slice = map_.Slice(f.start, f.end - f.start);
    const std::string& text = f.text;
    auto differs = [&](const char* what) {
      Fail(f, std::string(what) + ": the source there is \"" + slice + "\", the element holds \"" + text + "\"");
    };
    if (IsSingleToken(f.name) && !f.has_elements && !IsOneToken(f)) {
      return Fail(f, "its span " + Where(f.start) + "-" + Where(f.end) + " (\"" + slice + "\") is not one token");
    }
    const std::string_view keyword = KeywordOf(f.name);
    if (!keyword.empty()) {
      const bool word = slice.size() == keyword.size() ||
                        (slice.size() > keyword.size() && !std::isalnum(static_cast<unsigned char>(slice[keyword.size()])) &&
                         slice[keyword.size()] != '_');
      if (!word || !EqualsIgnoringCase(std::string_view(slice).substr(0, keyword.size()), keyword)) {
        differs(("not the keyword " + std::string(keyword)).c_str());
      }
      return;
    }
    if (f.name == "Name" || f.name == "Child") {
      // An escaped name is written without its brackets; a region's name
      // is its string between single quotes.
      const bool region = !stack_.empty() && stack_.back().name == "StartRegionDirective";
      // A line number as a label is written as its sign and digits, without
      // the literal's type character (10L:).
      const bool label = !stack_.empty() && stack_.back().name == "Label" && slice.size() > text.size() &&
                         slice.size() <= text.size() + 2 && slice.compare(0, text.size(), text) == 0 &&
                         slice.find_first_not_of("SILUDFRsiludfr%&@!#", text.size()) == std::string::npos;
      if (region ? text != "'" + slice + "'"
                 : !f.has_elements && !label && slice != text && slice != "[" + text + "]") {
        differs("not its name as written");
      }
      return;
    }
    if (f.name == "SimpleType" && slice != text) {
      // The type a conversion function's keyword stands for (CInt: Integer).
      static constexpr std::pair<std::string_view, std::string_view> kConversions[] = {
          {"CBool", "Boolean"}, {"CByte", "Byte"},     {"CChar", "Char"},     {"CDate", "Date"},
          {"CDbl", "Double"},   {"CDec", "Decimal"},   {"CInt", "Integer"},   {"CLng", "Long"},
          {"CObj", "Object"},   {"CSByte", "SByte"},   {"CShort", "Short"},   {"CSng", "Single"},
          {"CStr", "String"},   {"CUInt", "UInteger"}, {"CULng", "ULong"},    {"CUShort", "UShort"},
      };
      for (const auto& [keyword, type] : kConversions) {
        if (EqualsIgnoringCase(slice, keyword) && text == type) return;
      }
      return differs("not its type as written");
    }
    if (f.name == "Library") {
      // The Lib string, with or without its keyword.
      std::string_view rest = slice;
      if (rest.size() > 3 && EqualsIgnoringCase(rest.substr(0, 3), "Lib") && IsBlank(rest[3])) {
        rest.remove_prefix(3);
        while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
      }
      if (rest != text) differs("not its Lib string");
      return;
    }
    if (f.name == "StringLiteral") {
      // After a bang (a!b, a![b]) the name stands as a string, written as
      // names are, with & as &amp; (inside the CDATA section too).
      std::string_view name = slice;
      if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
      std::string escaped;
      for (const char c : name) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
      if (text != slice && text != "\"" + escaped + "\"") differs("not its string literal");
    } else if (f.name == "CharacterLiteral") {
      // 'x' for "x"c, the quote doubled in the source; the extended
      // language's typographic double quotes count as '"'.
      std::string want;
      if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        const std::string inner = text.substr(1, text.size() - 2);
        want = "\"" + (inner == "\"" ? std::string("\"\"") : inner) + "\"";
      }
      std::string quoted = slice;
      for (const char* typographic : {"\xE2\x80\x9C", "\xE2\x80\x9D"}) {
        for (std::size_t at; (at = quoted.find(typographic)) != std::string::npos;) quoted.replace(at, 3, "\"");
      }
      if (want.empty() || quoted.size() != want.size() + 1 || quoted.compare(0, want.size(), want) != 0 ||
          (quoted.back() != 'c' && quoted.back() != 'C')) {
        differs("not its character literal");
      }
    } else if (f.name == "DateLiteral") {
      if (slice.size() < 2 || slice.front() != '#' || slice.back() != '#') differs("not a date literal");
    } else if (IsNumberElement(f.name)) {
      NumberText(f, slice);
    } else if (f.name == "OpeningComment" || f.name == "ClosingComment") {
      if (!IsCommentOf(slice, text)) differs("not its comment");
    } else if (f.name == "CommentLine") {
      std::string_view rest = slice;
      while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
      if (!IsCommentOf(rest, text)) differs("not its comment line");
    } else if (f.name == "BlankLine") {
      if (!std::all_of(slice.begin(), slice.end(), IsBlank)) differs("not a blank line");
    } else if (f.name == "AccessModifier" || f.name == "OtherModifier") {
      std::string word;
      for (std::size_t i = 0; i < slice.size(); ++i) {
        // A line continuation may stand inside Protected Friend.
        if (slice[i] == '_' && i + 1 < slice.size() && (slice[i + 1] == '\n' || slice[i + 1] == '\r')) continue;
        if (!IsBlank(slice[i]) && slice[i] != '\n' && slice[i] != '\r') word += slice[i];
      }
      if (!EqualsIgnoringCase(word, text)) differs("not its modifier");
    } else if (f.name == "ColonSeperated") {
      if (slice != ":") differs("not a colon");
    } else if (!f.has_elements) {
      if (slice != text) differs("not its text as written");
    }
  }

  // A number's parts joined are its token without &H or &O, and without
  // the E before an exponent.
  void NumberText(const Frame& f, const std::string& slice) {
    std::string token = slice;
    std::size_t sign = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
    if (token.size() >= sign + 2 && token[sign] == '&') token.erase(sign, 2);
    std::string joined;
    for (const std::string& part : f.numeric_parts) joined += part;
    bool ok = joined == token;
    if (!ok && f.numeric_parts.size() >= 2) {
      // value then exponent: the E stands between them in the source.
      for (std::size_t i = 0; i < token.size() && !ok; ++i) {
        if (token[i] != 'E' && token[i] != 'e') continue;
        std::string without = token;
        without.erase(i, 1);
        ok = without == joined;
      }
    }
    if (!ok) {
      Fail(f, "not its number: the source there is \"" + slice + "\", the parts read \"" + joined + "\"");
    }
  }

  const std::vector<SourceToken>& tokens() const {
    if (!tokens_read_) {
      tokens_read_ = true;
      qv::for_each_source_token(source_, options_, [&](const SourceToken& t) { tokens_.push_back(t); });
    }
    return tokens_;
  }

  // Invariant 4: every token the parser was handed, but line ends, lies in
  // the span of an element below the root.
  void CheckCoverage() {
    if (!problem_.empty()) return;
    std::vector<std::pair<std::size_t, std::size_t>> sorted;
    sorted.reserve(spans_.size());
    for (const Span& s : spans_) sorted.emplace_back(s.start, s.end);
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (const auto& s : sorted) {
      if (!merged.empty() && s.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, s.second);
      } else {
        merged.push_back(s);
      }
    }
    std::vector<std::pair<std::size_t, std::size_t>> given_up;
    bool parsed = false;
    for (const SourceToken& t : tokens()) {
      if (!Counts(t)) continue;
      auto at = std::upper_bound(merged.begin(), merged.end(), std::make_pair(t.offset, SIZE_MAX));
      if (at != merged.begin() && (at - 1)->first <= t.offset && t.offset + t.length <= (at - 1)->second) continue;
      // Not consumed: given up by the parser (asked only when needed).
      if (!parsed) {
        given_up = qv::given_up_input(source_, options_);
        parsed = true;
      }
      if (std::any_of(given_up.begin(), given_up.end(), [&](const auto& g) {
            return g.first <= t.offset && t.offset + t.length <= g.second;
          })) {
        continue;
      }
      Frame root;
      root.name = "SourceFile";
      root.line = 1;
      Fail(root, "the token " + std::string(qv::token_display_name(t.code)) + " \"" +
                     map_.Slice(t.offset, t.length) + "\" at " + Where(t.offset) + " lies in no element's span");
      return;
    }
  }

  static bool Counts(const SourceToken& t) {
    return t.code != qv::END_OF_INPUT && t.code != qv::LINE_TERMINATOR && t.length > 0;
  }

  static bool IsLineElement(std::string_view e) {
    return e == "BlankLine" || e == "CommentLine" || e == "InactiveLine" || e == "Directive" || e == "InternalError";
  }

  // The smallest range over tokens: a span starts where a token (or a line
  // element within it) starts and ends where one ends.
  void CheckTokenBounds() {
    if (!problem_.empty()) return;
    std::vector<std::size_t> starts, ends;
    for (const SourceToken& t : tokens()) {
      if (!Counts(t)) continue;
      starts.push_back(t.offset);
      ends.push_back(t.offset + t.length);
    }
    for (const Span& s : spans_) {
      if (!IsLineElement(*s.name)) continue;
      starts.push_back(s.start);
      ends.push_back(s.end);
    }
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    auto has = [](const std::vector<std::size_t>& v, std::size_t x) { return std::binary_search(v.begin(), v.end(), x); };
    for (const Span& s : spans_) {
      if (IsLineElement(*s.name)) continue;
      Frame f;
      f.name = *s.name;
      f.line = s.line;
      if (!has(starts, s.start)) return Fail(f, "starts at " + Where(s.start) + ", where no token starts");
      if (!has(ends, s.end)) return Fail(f, "ends at " + Where(s.end) + ", where no token ends");
    }
  }

  InputIndex map_;
  std::string_view source_;
  const Options& options_;
  std::vector<Frame> stack_;
  struct Span {
    std::size_t start, end;
    int line;
    const std::string* name;
  };
  std::vector<Span> spans_;  // of every positioned element below the root, in document order
  // What the rules say of each element name, looked up once per name.
  struct NameInfo {
    std::string name;
    bool keeps_text;
    bool reordered;
  };
  std::unordered_map<std::string, std::unique_ptr<NameInfo>> names_;
  const NameInfo& Info(const std::string& name) {
    auto& slot = names_[name];
    if (!slot) slot.reset(new NameInfo{name, KeepsText(name), ReorderedParent(name)});
    return *slot;
  }
  mutable std::vector<SourceToken> tokens_;
  mutable bool tokens_read_ = false;
  std::string problem_;
  std::string xml_error_;
  bool seen_root_ = false;
  xmlParserCtxtPtr ctxt_ = nullptr;
};

void Checker::qv_detail_init() { initialise_libxml(); }

}  // namespace

Check positions_hold(std::string_view document, std::string_view source, const Options& options) {
  Checker checker(source, options);
  return Check::of(checker.Run(document));
}

std::string check_positions(std::string_view document, std::string_view source, const Options& options) {
  return positions_hold(document, source, options).reason;
}

}  // namespace quilvane
