// libxml2's process-wide set-up: the one place any part of the program does
// it, and where the messages nobody asked for are sent.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <libxml/parser.h>
#include <libxml/relaxng.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemastypes.h>

#include <quilvane/quilvane.h>
#include <quilvane/run.h>

#include "api/libxml.h"

namespace quilvane {

namespace {

// Where libxml2's unasked messages go (null: libxml2's own default).
std::atomic<void (*)(std::string_view)> g_tell{nullptr};

void TellLine(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  const auto tell = g_tell.load();
  if (!text.empty() && tell != nullptr) tell(text);
}

void TellGeneric(void*, const char* format, ...) {
  // The generic channel comes in pieces; a line is told when it ends.
  thread_local std::string pending;
  char piece[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  pending += piece;
  for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
    TellLine(std::string_view(pending).substr(0, end));
    pending.erase(0, end + 1);
  }
}

void TellStructured(void*, xmlErrorPtr error) {
  if (error != nullptr && error->message != nullptr) TellLine(error->message);
}

}  // namespace

void initialise_libxml() {
  // A function-local static runs the set-up once, whichever thread comes first;
  // the type tables are the ones schema parsing registers.
  static const bool initialised = (xmlInitParser(), xmlRelaxNGInitTypes(), xmlSchemaInitTypes(), true);
  (void)initialised;
}

void tell_libxml_messages(void (*tell)(std::string_view line)) {
  initialise_libxml();
  g_tell.store(tell);
  // This thread's handlers, and the defaults of threads started later; a
  // null handler is libxml2's own default.
  const xmlGenericErrorFunc generic = tell != nullptr ? TellGeneric : nullptr;
  const xmlStructuredErrorFunc structured = tell != nullptr ? TellStructured : nullptr;
  xmlSetGenericErrorFunc(nullptr, generic);
  xmlThrDefSetGenericErrorFunc(nullptr, generic);
  xmlSetStructuredErrorFunc(nullptr, structured);
  xmlThrDefSetStructuredErrorFunc(nullptr, structured);
}

LibxmlMessage MessageOf(const xmlError* error) {
  LibxmlMessage m;
  if (error == nullptr) return m;
  m.error = error->level >= XML_ERR_ERROR;
  m.schema_validity = error->domain == XML_FROM_RELAXNGV;
  m.line = error->line;
  m.node = error->str1;
  m.has_text = error->message != nullptr;
  if (m.has_text) {
    std::string_view text = error->message;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    m.text = text;
  }
  return m;
}

namespace {

void PassOn(void* capture, xmlErrorPtr error) {
  if (error == nullptr) return;
  auto* to = static_cast<LibxmlMessagesTo*>(capture);
  to->Pass(MessageOf(error));
}

}  // namespace

LibxmlMessagesTo::LibxmlMessagesTo(Keep keep, void* context)
    : keep_(keep),
      context_(context),
      saved_(reinterpret_cast<void (*)()>(xmlStructuredError)),
      saved_context_(xmlStructuredErrorContext) {
  xmlSetStructuredErrorFunc(this, PassOn);
}

LibxmlMessagesTo::~LibxmlMessagesTo() {
  xmlSetStructuredErrorFunc(saved_context_, reinterpret_cast<xmlStructuredErrorFunc>(saved_));
}

void LibxmlMessagesTo::KeepFirstText(void* first, const LibxmlMessage& message) {
  auto* kept = static_cast<std::string*>(first);
  if (message.has_text && kept->empty()) *kept = message.text;
}

}  // namespace quilvane
