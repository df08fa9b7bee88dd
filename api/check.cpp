#include <climits>
#include <string>

#include <libxml/parser.h>

#include <quilvane/quilvane.h>
#include <quilvane/run.h>

#include "api/libxml.h"


namespace quilvane {

namespace {

// The first error the parser reports, kept in the parser's own handler so
// that threads checking at once never share one.
void KeepFirstError(void* arg, xmlErrorPtr error) {
  auto* first = static_cast<std::string*>(arg);
  const LibxmlMessage m = MessageOf(error);
  if (error == nullptr || !m.error || !first->empty()) return;
  *first = "line " + std::to_string(m.line) + ": " + (m.has_text ? std::string(m.text) : "XML error");
}

// The first problem of document, or "" when it is well-formed.
std::string FirstProblem(std::string_view document) {
  initialise_libxml();
  if (document.size() > static_cast<std::size_t>(INT_MAX)) return "line 0: document too large to check";
  // The parser alone, without the reader's tree: building it looks each
  // prefixed attribute's namespace up through every ancestor, which takes
  // time quadratic in the depth of a document with positions.
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.serror = KeepFirstError;
  std::string first;
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, &first, nullptr, 0, nullptr);
  if (ctxt == nullptr) return "line 0: out of memory";
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_HUGE);
  const int rc = xmlParseChunk(ctxt, document.data(), static_cast<int>(document.size()), 1);
  const bool well_formed = ctxt->wellFormed != 0 && rc == 0;
  xmlFreeParserCtxt(ctxt);
  if (!well_formed && first.empty()) first = "line 0: not a well-formed document";
  return first;
}

}  // namespace

Check well_formed(std::string_view document) { return Check::of(FirstProblem(document)); }

std::string check_document(std::string_view document) { return well_formed(document).reason; }

}  // namespace quilvane
