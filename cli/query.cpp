#include "cli/query.h"

#include <climits>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace qv::cli {

namespace {

void KeepMessage(void* arg, xmlErrorPtr error) {
  auto* message = static_cast<std::string*>(arg);
  if (error == nullptr || !message->empty() || error->message == nullptr) return;
  *message = error->message;
  while (!message->empty() && (message->back() == '\n' || message->back() == ' ')) message->pop_back();
}

// The node's string value on one line: white space runs become one space.
std::string OneLine(const xmlChar* text) {
  std::string line;
  bool space = false;
  for (const xmlChar* p = text; p != nullptr && *p != 0; ++p) {
    const bool white = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r';
    if (white) {
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line += static_cast<char>(*p);
  }
  return line;
}

// The LineNumber of node or of its nearest ancestor that has one.
std::string LineOf(xmlNodePtr node) {
  if (node != nullptr && node->type == XML_ATTRIBUTE_NODE) node = node->parent;
  for (; node != nullptr; node = node->parent) {
    if (node->type != XML_ELEMENT_NODE) continue;
    xmlChar* value = xmlGetProp(node, BAD_CAST "LineNumber");
    if (value != nullptr) {
      std::string line(reinterpret_cast<const char*>(value));
      xmlFree(value);
      return line;
    }
  }
  return "0";
}

void AppendNodeXml(xmlDocPtr doc, xmlNodePtr node, std::string& out) {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (buffer == nullptr) return;
  if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
    xmlChar* text = xmlNodeGetContent(node);
    if (node->type == XML_ATTRIBUTE_NODE) {
      out += reinterpret_cast<const char*>(node->name);
      out += "=\"";
      xmlChar* escaped = xmlEncodeSpecialChars(doc, text);
      if (escaped != nullptr) out += reinterpret_cast<const char*>(escaped);
      xmlFree(escaped);
      out += '"';
    } else if (text != nullptr) {
      xmlChar* escaped = xmlEncodeSpecialChars(doc, text);
      if (escaped != nullptr) out += reinterpret_cast<const char*>(escaped);
      xmlFree(escaped);
    }
    xmlFree(text);
  } else {
    xmlNodeDump(buffer, doc, node, 0, 0);
    out.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
               static_cast<std::size_t>(xmlBufferLength(buffer)));
  }
  out += '\n';
  xmlBufferFree(buffer);
}

}  // namespace

Query::Query(const std::string& expression, bool as_xml) : as_xml_(as_xml) {
  xmlSetStructuredErrorFunc(&error_, KeepMessage);
  compiled_ = xmlXPathCompile(BAD_CAST expression.c_str());
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (compiled_ == nullptr && error_.empty()) error_ = "not an XPath expression";
  if (compiled_ != nullptr) error_.clear();
}

Query::~Query() { xmlXPathFreeCompExpr(static_cast<xmlXPathCompExprPtr>(compiled_)); }

long Query::Run(std::string_view document, const std::string& path, std::string& out, std::string* problem) const {
  if (document.size() > static_cast<std::size_t>(INT_MAX)) {
    *problem = "document too large to query";
    return -1;
  }
  std::string message;
  xmlSetStructuredErrorFunc(&message, KeepMessage);
  xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_HUGE);
  long matches = -1;
  if (doc == nullptr) {
    *problem = "not a well-formed document: " + (message.empty() ? std::string("cannot load") : message);
  } else if (xmlXPathContextPtr context = xmlXPathNewContext(doc); context == nullptr) {
    *problem = "out of memory";
  } else {
    xmlXPathObjectPtr result = xmlXPathCompiledEval(static_cast<xmlXPathCompExprPtr>(compiled_), context);
    if (result == nullptr) {
      *problem = "XPath: " + (message.empty() ? std::string("evaluation failed") : message);
    } else if (result->type == XPATH_NODESET) {
      matches = 0;
      const int count = result->nodesetval != nullptr ? result->nodesetval->nodeNr : 0;
      for (int i = 0; i < count; ++i) {
        xmlNodePtr node = result->nodesetval->nodeTab[i];
        ++matches;
        if (as_xml_) {
          AppendNodeXml(doc, node, out);
          continue;
        }
        xmlChar* text = xmlXPathCastNodeToString(node);
        out += path + ":" + LineOf(node) + ": " + OneLine(text) + "\n";
        xmlFree(text);
      }
    } else {
      // A number, string or boolean: one answer per document; false and
      // the empty string are no match.
      xmlChar* text = xmlXPathCastToString(result);
      const std::string value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
      xmlFree(text);
      const bool hit = result->type == XPATH_BOOLEAN ? result->boolval != 0 : !value.empty();
      matches = hit ? 1 : 0;
      if (hit) out += path + ": " + value + "\n";
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
  }
  if (doc != nullptr) xmlFreeDoc(doc);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return matches;
}

}  // namespace qv::cli
