#include "host/xml_text.h"

#include <climits>
#include <regex>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <quilvane/quilvane.h>

namespace qv {

namespace {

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

}  // namespace

XmlLoad LoadXmlText(std::string_view text) {
  quilvane::initialise_libxml();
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
