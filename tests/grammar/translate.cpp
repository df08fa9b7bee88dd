#include "tests/grammar/translate.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>
#include <utility>

#include "tests/parser/parse_helpers.h"

namespace qv::testing {

Translation Translate(std::string_view source) {
  test::Parsed parsed = test::parse_text(std::string(source), "grammar.vb");
  Translation result;
  result.accepted = parsed.result == ParseResult::Accepted;
  result.error_count = parsed.ctx->error_count;
  result.reports = parsed.ctx->reports;
  result.has_document = parsed.ctx->output_text != nullptr;
  result.document = std::move(parsed.output);
  return result;
}

namespace {

using DocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

std::string Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

std::string Content(const xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string s = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return s;
}

std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string s = value != nullptr ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return s;
}

std::vector<const xmlNode*> Elements(const xmlNode* node) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  }
  return out;
}

const xmlNode* Child(const xmlNode* node, const char* name) {
  for (const xmlNode* c : Elements(node)) {
    if (Name(c) == name) return c;
  }
  return nullptr;
}

const xmlNode* Find(const xmlNode* node, const char* name) {
  for (const xmlNode* c : Elements(node)) {
    if (Name(c) == name) return c;
    if (const xmlNode* found = Find(c, name)) return found;
  }
  return nullptr;
}

std::string Render(const xmlNode* node);

// The one expression element inside a wrapper such as Value or Object.
std::string RenderInside(const xmlNode* wrapper) {
  if (wrapper == nullptr) return "<missing>";
  const auto inner = Elements(wrapper);
  if (inner.size() != 1) return "<" + std::to_string(inner.size()) + " elements>";
  return Render(inner.front());
}

std::string RenderType(const xmlNode* type_name) {
  std::string out;
  for (const xmlNode* c : Elements(type_name)) {
    if (!out.empty()) out += ".";
    out += Content(c);
  }
  return out;
}

const std::map<std::string, std::string>& Operators() {
  static const std::map<std::string, std::string> table = {
      {"Add", "+"}, {"Subtract", "-"}, {"Multiply", "*"}, {"Divide", "/"},
      {"IntegerDivide", "\\"}, {"Modulus", "Mod"}, {"Exponent", "^"},
      {"StringConcatenation", "&"}, {"StringPatternMatch", "Like"},
      {"And", "And"}, {"Or", "Or"}, {"Xor", "Xor"}, {"AndAlso", "AndAlso"},
      {"OrElse", "OrElse"}, {"Equal", "="}, {"NotEqual", "<>"},
      {"LessThan", "<"}, {"GreaterThan", ">"}, {"LessThanOrEqual", "<="},
      {"GreaterThanOrEqual", ">="}, {"ShiftLeft", "<<"}, {"ShiftRight", ">>"},
      {"Plus", "+"}, {"Minus", "-"}, {"Not", "Not "}};
  return table;
}

std::string OperatorText(const xmlNode* node) {
  const std::string name = Attribute(node, "Operator");
  const auto it = Operators().find(name);
  return it != Operators().end() ? it->second : "?" + name + "?";
}

std::string Render(const xmlNode* node) {
  const std::string name = Name(node);
  const auto parts = Elements(node);
  if (name == "BinaryOperatorExpression") {
    if (parts.size() != 2) return "<Binary with " + std::to_string(parts.size()) + ">";
    return "(" + Render(parts[0]) + " " + OperatorText(node) + " " + Render(parts[1]) + ")";
  }
  if (name == "UnaryOperatorExpression") {
    if (parts.size() != 1) return "<Unary with " + std::to_string(parts.size()) + ">";
    return "(" + OperatorText(node) + Render(parts[0]) + ")";
  }
  if (name == "IsExpression" || name == "IsNotExpression") {
    const char* op = name == "IsExpression" ? " Is " : " IsNot ";
    return "(" + RenderInside(Child(node, "Object")) + op + RenderInside(Child(node, "Reference")) + ")";
  }
  if (name == "TypeOfIsExpression") {
    const xmlNode* type = Child(node, "TypeName");
    return "(TypeOf " + RenderInside(Child(node, "Object")) + " Is " +
           (type != nullptr ? RenderType(type) : "<no type>") + ")";
  }
  if (name == "InvocationTargetExpression") {
    const xmlNode* parent = Child(node, "Parent");
    const std::string child = Content(Child(node, "Child"));
    if (parent == nullptr) return child;
    return (Elements(parent).empty() ? "" : RenderInside(parent)) + "." + child;
  }
  if (name == "DictionaryAccessExpression") {
    const xmlNode* parent = Child(node, "Parent");
    std::string key = Content(Child(node, "StringLiteral"));
    if (key.size() >= 2) key = key.substr(1, key.size() - 2);  // drop the quotes
    return (parent == nullptr || Elements(parent).empty() ? "" : RenderInside(parent)) + "!" + key;
  }
  if (name == "IndexOrInvocationExpression") {
    std::string out = RenderInside(Child(node, "Expression")) + "(";
    if (const xmlNode* args = Child(node, "ArgumentCollection")) {
      bool first = true;
      for (const xmlNode* arg : Elements(args)) {
        if (!first) out += ", ";
        first = false;
        if (const xmlNode* value = Child(arg, "Value")) out += RenderInside(value);
      }
    }
    return out + ")";
  }
  if (name == "ParenthesizedExpression") return "[" + RenderInside(node) + "]";
  if (name == "CastExpression") {
    const xmlNode* object = Child(node, "ObjectToCast");
    return "Cast(" + RenderInside(object != nullptr ? object : Child(node, "ObjectToTryCast")) + ")";
  }
  if (name == "IntegralLiteral" || name == "FloatingPointLiteral" || name == "StringLiteral" ||
      name == "BooleanLiteral" || name == "SimpleType") {
    return Content(node);
  }
  if (name == "LiteralNothing") return "Nothing";
  if (name == "MeExpression") return "Me";
  return "<" + name + ">";
}

}  // namespace

std::string RenderFirstAssignment(const std::string& document) {
  DocPtr doc(xmlReadMemory(document.data(), static_cast<int>(document.size()), "grammar.xml",
                           nullptr, XML_PARSE_NONET),
             &xmlFreeDoc);
  if (!doc) return "<not a document>";
  const xmlNode* from = Find(xmlDocGetRootElement(doc.get()), "AssignFrom");
  if (from == nullptr) return "<no assignment>";
  return RenderInside(from);
}

}  // namespace qv::testing
