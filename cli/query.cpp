#include "cli/query.h"

#include <cstdio>
#include <cstring>
#include <cctype>
#include <climits>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <quilvane/quilvane.h>
#include <quilvane/run.h>

#include "cli/text.h"

namespace qv::cli {

namespace {

// libxml2's messages that no caller asked for, told as the tool's own:
// one "quilvane: libxml2: " line each, control bytes escaped.
void Tell(std::string_view line) { std::fprintf(stderr, "quilvane: libxml2: %s\n", Printable(line).c_str()); }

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

const xmlChar* PositionsNs() { return BAD_CAST quilvane::kPositionsNamespace.data(); }

// A position attribute of element, or "" when it has none.
std::string PositionAttribute(xmlNodePtr element, const char* name) {
  xmlChar* value = xmlGetNsProp(element, BAD_CAST name, PositionsNs());
  if (value == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// The element whose position stands for node: node itself, or for a text or
// attribute node and an element made from no source text, the nearest
// ancestor that has one.
xmlNodePtr PositionedElement(xmlNodePtr node) {
  for (; node != nullptr; node = node->parent) {
    if (node->type == XML_ELEMENT_NODE && xmlHasNsProp(node, BAD_CAST "start", PositionsNs()) != nullptr) {
      return node;
    }
  }
  return nullptr;
}

// "LINE:COLUMN" of where node starts in the source.
std::string StartOf(xmlNodePtr node) {
  xmlNodePtr element = PositionedElement(node);
  const std::string start = element != nullptr ? PositionAttribute(element, "start") : "";
  return start.empty() ? "1:1" : start;
}

// The source text node was made from: its own span, or for a text or
// attribute node that of its element; "" for a node made from no text.
std::string SourceOf(xmlNodePtr node, std::string_view source, const std::string& encoding) {
  if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
    node = node->parent;
  }
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return {};
  const std::string offset = PositionAttribute(node, "offset");
  const std::string length = PositionAttribute(node, "length");
  if (offset.empty() || length.empty()) return {};
  return quilvane::source_slice(source, std::stoull(offset), std::stoull(length), encoding);
}

// Takes the position attributes and their namespace off a copied subtree.
void StripPositions(xmlNodePtr node) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    for (xmlAttrPtr a = node->properties; a != nullptr;) {
      xmlAttrPtr next = a->next;
      if (a->ns != nullptr && xmlStrEqual(a->ns->href, PositionsNs())) xmlRemoveProp(a);
      a = next;
    }
    for (xmlNsPtr* link = &node->nsDef; *link != nullptr;) {
      xmlNsPtr ns = *link;
      if (xmlStrEqual(ns->href, PositionsNs())) {
        *link = ns->next;
        ns->next = nullptr;
        xmlFreeNs(ns);
      } else {
        link = &ns->next;
      }
    }
    StripPositions(node->children);
  }
}

void AppendNodeXml(xmlDocPtr doc, xmlNodePtr node, bool keep_positions, std::string& out) {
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
  } else if (keep_positions || node->type != XML_ELEMENT_NODE) {
    xmlNodeDump(buffer, doc, node, 0, 0);
    out.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
               static_cast<std::size_t>(xmlBufferLength(buffer)));
  } else if (xmlNodePtr copy = xmlDocCopyNode(node, doc, 1); copy != nullptr) {
    StripPositions(copy);
    xmlNodeDump(buffer, doc, copy, 0, 0);
    xmlFreeNode(copy);
    out.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
               static_cast<std::size_t>(xmlBufferLength(buffer)));
  }
  out += '\n';
  xmlBufferFree(buffer);
}

// The arguments each XPath 1.0 function takes (-1: any number more).
struct Arity {
  const char* name;
  int least, most;
};
constexpr Arity kArities[] = {
    {"last", 0, 0},         {"position", 0, 0},        {"count", 1, 1},           {"id", 1, 1},
    {"local-name", 0, 1},   {"namespace-uri", 0, 1},   {"name", 0, 1},            {"string", 0, 1},
    {"concat", 2, -1},      {"starts-with", 2, 2},     {"contains", 2, 2},        {"substring-before", 2, 2},
    {"substring-after", 2, 2}, {"substring", 2, 3},    {"string-length", 0, 1},   {"normalize-space", 0, 1},
    {"translate", 3, 3},    {"boolean", 1, 1},         {"not", 1, 1},             {"true", 0, 0},
    {"false", 0, 0},        {"lang", 1, 1},            {"number", 0, 1},          {"sum", 1, 1},
    {"floor", 1, 1},        {"ceiling", 1, 1},         {"round", 1, 1},
};

bool NameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool NameByte(unsigned char c) { return NameStart(c) || std::isdigit(c) || c == '.' || c == '-'; }

// What libxml2's compiler lets through and then fails on in every document
// (an unclosed call, an unknown function, a wrong number of arguments, a
// variable): found once, before any file is read.  "" when none.
std::string StaticProblem(const std::string& expression) {
  struct Group {
    char close;
    std::string function;  // the function it calls, or "" for a group or node test
    int commas = 0;
    bool empty = true;
  };
  std::vector<Group> open;
  const std::size_t size = expression.size();
  bool after_operand = false;  // XPath's rule for telling "div" or "*" as an operator
  for (std::size_t i = 0; i < size;) {
    const auto c = static_cast<unsigned char>(expression[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    if (!open.empty() && c != ')' && c != ']') open.back().empty = false;
    if (c == '"' || c == '\'') {
      const auto end = expression.find(static_cast<char>(c), i + 1);
      if (end == std::string::npos) return "unterminated string literal";
      i = end + 1;
      after_operand = true;
    } else if (c == '(' || c == '[') {
      open.push_back({c == '(' ? ')' : ']', "", 0, true});
      ++i;
      after_operand = false;
    } else if (c == ')' || c == ']') {
      if (open.empty() || open.back().close != static_cast<char>(c)) return std::string("unmatched '") + static_cast<char>(c) + "'";
      const Group group = open.back();
      open.pop_back();
      if (!group.function.empty()) {
        const int given = group.empty ? 0 : group.commas + 1;
        for (const Arity& arity : kArities) {
          if (group.function != arity.name) continue;
          if (given < arity.least || (arity.most >= 0 && given > arity.most)) {
            return group.function + "() takes " +
                   (arity.most < 0 ? "at least " + std::to_string(arity.least)
                    : arity.least == arity.most ? std::to_string(arity.least)
                                                : std::to_string(arity.least) + " or " + std::to_string(arity.most)) +
                   (arity.most == 1 && arity.least <= 1 ? " argument" : " arguments") + ", not " + std::to_string(given);
          }
        }
      }
      ++i;
      after_operand = true;
    } else if (c == ',') {
      if (open.empty() || open.back().function.empty()) return "',' outside a function's arguments";
      ++open.back().commas;
      open.back().empty = true;
      ++i;
      after_operand = false;
    } else if (c == '$') {
      std::size_t end = i + 1;
      while (end < size && (NameByte(static_cast<unsigned char>(expression[end])) || expression[end] == ':')) ++end;
      return "no variable is defined: " + expression.substr(i, end - i);
    } else if (NameStart(c)) {
      std::size_t end = i;
      while (end < size && NameByte(static_cast<unsigned char>(expression[end]))) ++end;
      // A prefix: "p:name" (but not the axis separator "::").
      if (end + 1 < size && expression[end] == ':' && expression[end + 1] != ':' &&
          NameStart(static_cast<unsigned char>(expression[end + 1]))) {
        for (++end; end < size && NameByte(static_cast<unsigned char>(expression[end]));) ++end;
      }
      const std::string name = expression.substr(i, end - i);
      i = end;
      if (after_operand && (name == "and" || name == "or" || name == "div" || name == "mod")) {
        after_operand = false;
        continue;
      }
      std::size_t next = i;
      while (next < size && std::isspace(static_cast<unsigned char>(expression[next]))) ++next;
      after_operand = true;
      if (next >= size || expression[next] != '(') continue;
      if (name == "node" || name == "text" || name == "comment" || name == "processing-instruction") continue;
      bool known = false;
      for (const Arity& arity : kArities) known = known || name == arity.name;
      if (!known) return "unknown function " + name + "()";
      i = next + 1;
      if (!open.empty()) open.back().empty = false;
      open.push_back({')', name, 0, true});
      after_operand = false;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < size && std::isdigit(static_cast<unsigned char>(expression[i + 1])))) {
      while (i < size && (std::isdigit(static_cast<unsigned char>(expression[i])) || expression[i] == '.')) ++i;
      after_operand = true;
    } else if (c == '.') {
      i += i + 1 < size && expression[i + 1] == '.' ? 2 : 1;
      after_operand = true;
    } else if (c == '*') {
      ++i;
      after_operand = !after_operand;  // a name test ends an operand; a product does not
    } else if (c == '@' || (c == ':' && i + 1 < size && expression[i + 1] == ':')) {
      i += c == '@' ? 1 : 2;
      after_operand = false;
    } else {
      ++i;  // an operator: / // | + - = != < <= > >=
      after_operand = false;
    }
  }
  if (!open.empty()) return std::string("missing '") + open.back().close + "'";
  return "";
}

}  // namespace

void TellLibxmlMessages() { quilvane::tell_libxml_messages(Tell); }

Query::Query(const std::string& expression, QueryOutput output, bool keep_positions)
    : output_(output), keep_positions_(keep_positions) {
  {
    quilvane::LibxmlMessagesTo messages(quilvane::LibxmlMessagesTo::KeepFirstText, &error_);
    compiled_ = xmlXPathCompile(BAD_CAST expression.c_str());
  }
  if (compiled_ == nullptr) {
    if (error_.empty()) error_ = "not an XPath expression";
    return;
  }
  error_ = StaticProblem(expression);
  if (!error_.empty()) return;
  // Asked once of an empty document: what fails there (1 | 2, say) fails in
  // every document.
  std::string ignored;
  if (const quilvane::Result<long> empty = Run("<SourceFile/>\n", "", "", ignored); !empty.ok()) {
    const std::string& problem = empty.failure();
    error_ = problem.rfind("XPath: ", 0) == 0 ? problem.substr(7) : problem;
  }
}

Query::~Query() { xmlXPathFreeCompExpr(static_cast<xmlXPathCompExprPtr>(compiled_)); }

quilvane::Result<long> Query::Run(std::string_view document, std::string_view source, const std::string& path,
                                  std::string& out) const {
  if (document.size() > static_cast<std::size_t>(INT_MAX)) {
    return quilvane::Result<long>::Failed("document too large to query");
  }
  std::string problem;
  std::string message;
  quilvane::LibxmlMessagesTo messages(quilvane::LibxmlMessagesTo::KeepFirstText, &message);
  xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_HUGE);
  long matches = -1;
  if (doc == nullptr) {
    problem = "not a well-formed document: " + (message.empty() ? std::string("cannot load") : message);
  } else if (xmlXPathContextPtr context = xmlXPathNewContext(doc); context == nullptr) {
    problem = "out of memory";
  } else {
    // The positions' own prefix, so that an expression can ask for them.
    xmlXPathRegisterNs(context, BAD_CAST "p", PositionsNs());
    xmlXPathObjectPtr result = xmlXPathCompiledEval(static_cast<xmlXPathCompExprPtr>(compiled_), context);
    if (result == nullptr) {
      problem = "XPath: " + (message.empty() ? std::string("evaluation failed") : message);
    } else if (result->type == XPATH_NODESET) {
      matches = 0;
      const int count = result->nodesetval != nullptr ? result->nodesetval->nodeNr : 0;
      for (int i = 0; i < count; ++i) {
        xmlNodePtr node = result->nodesetval->nodeTab[i];
        ++matches;
        const std::string where = path + ":" + StartOf(node) + ":";
        if (output_ == QueryOutput::Xml) {
          out += where + "\n";
          AppendNodeXml(doc, node, keep_positions_, out);
        } else if (output_ == QueryOutput::Source) {
          out += where + "\n";
          const std::string text = SourceOf(node, source, encoding_);
          out += text;
          if (text.empty() || text.back() != '\n') out += '\n';
        } else {
          xmlChar* text = xmlXPathCastNodeToString(node);
          out += where + " " + OneLine(text) + "\n";
          xmlFree(text);
        }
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
  if (matches < 0) return quilvane::Result<long>::Failed(problem);
  return matches;
}

}  // namespace qv::cli
