#include "host/xml_text.h"

#include <climits>
#include <cstdint>
#include <regex>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "runtime/utf8.h"

namespace qv {

namespace {

// 0x80-0x9F; the rest of the code page is Latin-1.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct ErrorSink {
  std::vector<XmlLoadError>* errors;
};

void CollectError(void* user_data, xmlErrorPtr error) {
  // The parser hands its own context as user data.
  auto* ctxt = static_cast<xmlParserCtxtPtr>(user_data);
  auto* sink = static_cast<ErrorSink*>(ctxt->_private);
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  std::string message = error->message ? error->message : "XML error";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  sink->errors->push_back(XmlLoadError{error->code, error->line, std::move(message)});
}

void InitLibrary() {
  static const bool initialised = [] {
    xmlInitParser();
    return true;
  }();
  (void)initialised;
}

}  // namespace

bool IsXmlUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    int extra;
    std::uint32_t cp;
    std::uint32_t min;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) {
      return false;
    }
    p += extra + 1;
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x9F) {
      append_utf8(out, kWindows1252High[b - 0x80]);
    } else {
      append_utf8(out, b);
    }
  }
  return out;
}

std::string DocumentTextToUtf8(std::string_view bytes) {
  if (IsXmlUtf8(bytes)) return std::string(bytes);
  return Windows1252ToUtf8(bytes);
}

XmlLoad LoadXmlText(std::string_view text) {
  InitLibrary();
  XmlLoad load;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    load.errors.push_back(XmlLoadError{XML_ERR_NO_MEMORY, 0, "Document text too large"});
    return load;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) {
    load.errors.push_back(XmlLoadError{XML_ERR_NO_MEMORY, 0, "Out of memory"});
    return load;
  }
  // Errors go to this context's own handler, never to the process-wide one.
  ErrorSink sink{&load.errors};
  ctxt->_private = &sink;
  ctxt->sax->serror = CollectError;
  // Entity declarations are dropped, so a reference to one is an error
  // rather than text that grows; documents made here declare none.
  ctxt->sax->entityDecl = nullptr;
  // XML_PARSE_HUGE lifts the nesting limit that deep expressions reach.
  // Neither entity substitution nor DTD loading is asked for.
  const int options = XML_PARSE_NONET | XML_PARSE_HUGE;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr,
                                    "UTF-8", options);
  load.doc.reset(doc);
  if (!load.doc && load.errors.empty()) {
    load.errors.push_back(XmlLoadError{XML_ERR_INTERNAL_ERROR, 0, "Document could not be loaded"});
  }
  xmlFreeParserCtxt(ctxt);
  return load;
}

std::optional<unsigned char> DisallowedControlCharacter(const std::vector<XmlLoadError>& errors) {
  // "PCDATA invalid Char value 1", "invalid xmlChar value 3",
  // "Char 0x0 out of allowed range".
  static const std::regex pattern(R"([Cc]har value ([0-9]+)|[Cc]har 0x([0-9A-Fa-f]+))");
  for (const auto& error : errors) {
    if (error.code != XML_ERR_INVALID_CHAR) continue;
    std::smatch match;
    if (!std::regex_search(error.message, match, pattern)) continue;
    const bool decimal = match[1].matched;
    const std::string digits = decimal ? match[1].str() : match[2].str();
    if (digits.size() > 8) continue;
    const unsigned long value = std::stoul(digits, nullptr, decimal ? 10 : 16);
    if (value <= 0x1F) return static_cast<unsigned char>(value);
  }
  return std::nullopt;
}

}  // namespace qv
