#include <climits>
#include <string>

#include <libxml/xmlreader.h>

#include <quilvane/quilvane.h>

#include "libxml.h"

namespace quilvane {

namespace {

// The first error the reader reports, kept in the reader's own handler so
// that threads checking at once never share one.
void KeepFirstError(void* arg, xmlErrorPtr error) {
  auto* first = static_cast<std::string*>(arg);
  if (error == nullptr || error->level < XML_ERR_ERROR || !first->empty()) return;
  std::string message = error->message != nullptr ? error->message : "XML error";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  *first = "line " + std::to_string(error->line) + ": " + message;
}

}  // namespace

std::string check_document(std::string_view document) {
  detail::initialise_libxml();
  if (document.size() > static_cast<std::size_t>(INT_MAX)) return "line 0: document too large to check";
  xmlTextReaderPtr reader = xmlReaderForMemory(document.data(), static_cast<int>(document.size()), nullptr,
                                               "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE);
  if (reader == nullptr) return "line 0: out of memory";
  std::string first;
  xmlTextReaderSetStructuredErrorHandler(reader, KeepFirstError, &first);
  int rc;
  while ((rc = xmlTextReaderRead(reader)) == 1) {
  }
  xmlFreeTextReader(reader);
  if (rc < 0 && first.empty()) first = "line 0: not a well-formed document";
  return first;
}

}  // namespace quilvane
