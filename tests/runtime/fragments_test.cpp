#include "runtime/fragments.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace qv {
namespace {

const char* const kUnknown = "<TypeName><SimpleType>UNKNOWN</SimpleType></TypeName>";

std::string simple_type(const std::string& name) {
  return "<TypeName><SimpleType>" + name + "</SimpleType></TypeName>";
}

// Arguments may be null; non-null ones are made as ropes of two parts when
// they are long enough, so that the helpers do not rely on one-run texts.
Text make(TextPool& pool, const std::optional<std::string>& s) {
  if (!s) return nullptr;
  if (s->size() < 2) return pool.copy(*s);
  std::size_t half = s->size() / 2;
  return pool.join({pool.copy(s->substr(0, half)), pool.copy(s->substr(half))});
}

std::string str(TextPool& pool, Text t) {
  EXPECT_NE(t, nullptr);
  return t == nullptr ? "<null>" : pool.flatten(t);
}

TEST(TypeFromTypeCharacter, FollowsTheIdentifiersLastCharacter) {
  struct Case {
    std::optional<std::string> declared;
    std::optional<std::string> identifier;
    std::string want;
  };
  const Case cases[] = {
      {std::nullopt, "total&amp;", simple_type("Long")},
      {std::nullopt, "x&amp;", simple_type("Long")},
      {std::nullopt, "&amp;", kUnknown},  // five characters only
      {"", "price@", simple_type("Decimal")},
      {std::nullopt, "x!", simple_type("Single")},
      {std::nullopt, "x#", simple_type("Double")},
      {std::nullopt, "x$", simple_type("String")},
      {std::nullopt, "x%", simple_type("Integer")},
      {std::nullopt, "%", simple_type("Integer")},
      {std::nullopt, "x&", kUnknown},
      {std::nullopt, "x", kUnknown},
      {std::nullopt, "", kUnknown},
      {std::nullopt, std::nullopt, kUnknown},
      {"", std::nullopt, kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier.value_or("<null>"));
    TextPool pool;
    EXPECT_EQ(str(pool, type_from_type_character(pool, make(pool, c.declared), make(pool, c.identifier))), c.want);
    EXPECT_EQ(str(pool, return_type(pool, make(pool, c.declared), make(pool, c.identifier))),
              "<Return>" + c.want + "</Return>");
  }
}

TEST(TypeFromTypeCharacter, ReturnsADeclaredTypeItself) {
  TextPool pool;
  Text declared = make(pool, "<TypeName><Name>Foo</Name></TypeName>");
  for (const char* id : {"x%", "y&amp;", ""}) {
    EXPECT_EQ(type_from_type_character(pool, declared, make(pool, id)), declared) << id;
  }
  EXPECT_EQ(type_from_type_character(pool, declared, nullptr), declared);
  EXPECT_EQ(str(pool, return_type(pool, declared, make(pool, "x%"))),
            "<Return><TypeName><Name>Foo</Name></TypeName></Return>");
}

TEST(LineNumberAttribute, IsOneLessThanTheLineCounter) {
  TextPool pool;
  const std::pair<int, const char*> cases[] = {
      {13, " LineNumber='12'"},
      {1, " LineNumber='0'"},
      {100001, " LineNumber='100000'"},
  };
  for (const auto& [lineno, want] : cases) EXPECT_EQ(str(pool, line_number_attribute(pool, lineno)), want);
}

TEST(StripTypeNames, ReplacesEachDeclaratorsOwnTypeUpToTheFirstClosingTag) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string> replacement;
    std::string want;
  };
  const std::string unknown = kUnknown;
  const std::string n = "<Name>n</Name>";
  const Case cases[] = {
      {"<Name>a</Name>" + unknown + "x", "R", "<Name>a</Name>Rx"},
      {"<Name>a</Name>", "R", "<Name>a</Name>"},
      {"", "R", ""},
      {n + "<TypeName>a</TypeName>," + n + "<TypeName>b</TypeName>", "R", n + "R," + n + "R"},
      {n + "<ArrayType><TypeName>a</TypeName>(1)</ArrayType>", "R", n + "<ArrayType>R(1)</ArrayType>"},
      {n + "<TypeName></TypeName>", "R", n + "R"},
      // Type names of initializers and bounds are not the declarator's own.
      {n + unknown + "<VariableInitializer><TypeName>Foo</TypeName></VariableInitializer>", "R",
       n + "R<VariableInitializer><TypeName>Foo</TypeName></VariableInitializer>"},
      {n + "<ArrayType>" + unknown + "<TypeName>Foo</TypeName></ArrayType>", "R",
       n + "<ArrayType>R<TypeName>Foo</TypeName></ArrayType>"},
      {"<TypeName>a</TypeName>", "R", "<TypeName>a</TypeName>"},
      // Not nesting-aware: the inner closing tag ends the element.
      {n + "<TypeName><TypeName>x</TypeName>y</TypeName>z", "R", n + "Ry</TypeName>z"},
      // Unclosed: the replacement is written and the rest dropped.
      {n + "<TypeName>b", "R", n + "R"},
      // The replacement is not searched again.
      {n + "<TypeName>a</TypeName>b", "<TypeName>Integer</TypeName>", n + "<TypeName>Integer</TypeName>b"},
      {n + "<TypeName>a</TypeName>q", "", n + "q"},
      // A null replacement cuts each join short, as any join does.
      {n + "<TypeName>a</TypeName>q", std::nullopt, n + "q"},
      {std::nullopt, "R", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("<null>"));
    TextPool pool;
    EXPECT_EQ(str(pool, strip_type_names(pool, make(pool, c.text), make(pool, c.replacement))), c.want);
    // The same of a text whose parts carry marks (source positions): it is
    // rebuilt around them, to the same bytes.
    if (c.text && c.text->size() >= 2) {
      for (std::size_t cut = 1; cut < c.text->size(); ++cut) {
        Text halves = pool.join({pool.mark(pool.copy(c.text->substr(0, cut)), 1), pool.copy(c.text->substr(cut))});
        Text text = pool.mark(halves, 2);
        EXPECT_EQ(str(pool, strip_type_names(pool, text, make(pool, c.replacement))), c.want) << "cut at " << cut;
      }
    }
  }
}

// What an XML reader makes of a CDATA section.
std::string read_back(const std::string& section) {
  std::string doc = "<r>" + section + "</r>";
  xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (d == nullptr) return "<malformed>";
  xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(d));
  std::string out = reinterpret_cast<const char*>(content);
  xmlFree(content);
  xmlFreeDoc(d);
  return out;
}

TEST(Cdata, SplitsEveryEndMarkerLeftToRight) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "<![CDATA[]]>"},
      {"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {"a]]>b]]>c", "<![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>c]]>"},
      {"]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"},
      {"]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
      {"]]]]>", "<![CDATA[]]]]]]><![CDATA[>]]>"},
      {"]]", "<![CDATA[]]]]>"},
      {"]>]]", "<![CDATA[]>]]]]>"},
      {"<a href='x'>&amp;</a>", "<![CDATA[<a href='x'>&amp;</a>]]>"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    TextPool pool;
    std::string got = str(pool, cdata(pool, make(pool, in)));
    EXPECT_EQ(got, want);
    EXPECT_EQ(read_back(got), in);
  }
}

// Control bytes go before the splitting: none can join two halves of an end
// marker into one that the splitting never saw.
TEST(Cdata, DropsForbiddenControlsBeforeSplitting) {
  using namespace std::string_literals;
  const struct {
    std::string in, want, read;
  } cases[] = {
      {"]\x01]><x/>", "<![CDATA[]]]]><![CDATA[><x/>]]>", "]]><x/>"},
      {"a\0b\x1F\x0B\x0C"s, "<![CDATA[ab]]>", "ab"},
      {"]]\x1B>", "<![CDATA[]]]]><![CDATA[>]]>", "]]>"},
      {"\t\n\r kept \x7F", "<![CDATA[\t\n\r kept \x7F]]>", "\t\n\n kept \x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    TextPool pool;
    const std::string got = str(pool, cdata(pool, make(pool, c.in)));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(read_back(got), c.read);
  }
}

// U+FFFE and U+FFFF (EF BF BE, EF BF BF) go with the controls, before the
// splitting, and again where a removal joins a new one.
TEST(Cdata, DropsNoncharactersBeforeSplittingUntilNoneIsLeft) {
  const struct {
    std::string in, want, read;
  } cases[] = {
      {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c", "<![CDATA[abc]]>", "abc"},
      {"]]\xEF\xBF\xBE>", "<![CDATA[]]]]><![CDATA[>]]>", "]]>"},
      {"]]\xEF\xEF\xBF\xBE\xBF\xBE>", "<![CDATA[]]]]><![CDATA[>]]>", "]]>"},
      {"\xEF\xBF\x01\xBF", "<![CDATA[]]>", ""},
      {"\xEF\xEF\xBF\xBF\xBF\xBE" "x", "<![CDATA[x]]>", "x"},
      // Other characters of those bytes stay: U+FFFD, U+FEFF, a lone EF.
      {"\xEF\xBF\xBD\xEF\xBB\xBF", "<![CDATA[\xEF\xBF\xBD\xEF\xBB\xBF]]>", "\xEF\xBF\xBD\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    TextPool pool;
    const std::string got = str(pool, cdata(pool, make(pool, c.in)));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(read_back(got), c.read);
    const std::string escaped = str(pool, escape_markup(pool, make(pool, c.in)));
    EXPECT_EQ(escaped.find("\xEF\xBF\xBE"), std::string::npos);
    EXPECT_EQ(escaped.find("\xEF\xBF\xBF"), std::string::npos);
  }
  TextPool pool;
  Text lone = pool.copy("caf\xEF");
  EXPECT_EQ(xml_chars(pool, lone), lone);
}

TEST(EscapeMarkup, WritesMarkupAsEntitiesAndKeepsPlainTextAsIs) {
  using namespace std::string_literals;
  const struct {
    std::string in, want, read;
  } cases[] = {
      {"\"kernel32\"", "\"kernel32\"", "\"kernel32\""},
      {"\"k</Library><Injected/>\"", "\"k&lt;/Library&gt;&lt;Injected/&gt;\"", "\"k</Library><Injected/>\""},
      {"\"A&B\"", "\"A&amp;B\"", "\"A&B\""},
      {"&amp;", "&amp;amp;", "&amp;"},
      {"a\x01<\0b"s, "a&lt;b", "a<b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    TextPool pool;
    const std::string got = str(pool, escape_markup(pool, make(pool, c.in)));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(read_back(got), c.read);
  }
  TextPool pool;
  Text plain = pool.copy("\"user32\"");
  EXPECT_EQ(escape_markup(pool, plain), plain);
}

TEST(EscapeAmpersandAt, AppendsAmpWhenThePositionHoldsAnAmpersand) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  struct Case {
    std::string text;
    std::size_t position;
    std::string want;
  };
  const Case cases[] = {
      {"&", 0, "&amp;"},
      {"UL", 0, "UL"},
      {"a&", 1, "a&amp;"},
      {"a&", 0, "a&"},
      {"a&", 2, "a&"},
      // The escape is appended at the end, wherever the position is.
      {"&a", 0, "&aamp;"},
      {"", 0, ""},
      {"", kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.position));
    TextPool pool;
    EXPECT_EQ(str(pool, escape_ampersand_at(pool, make(pool, c.text), c.position)), c.want);
  }
}

TEST(IdentifierText, RemovesBracketsAndEscapesATrailingAmpersand) {
  const std::pair<std::string, std::string> cases[] = {
      {"[Class]", "Class"}, {"count", "count"},   {"total&", "total&amp;"}, {"name$", "name$"},
      {"[", "["},           {"[a", "[a"},         {"a]", "a]"},             {"[]", ""},
      {"[a&]", "a&amp;"},   {"&", "&amp;"},       {"[[x]]", "[x]"},         {"a&b", "a&b"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    TextPool pool;
    EXPECT_EQ(str(pool, identifier_text(pool, make(pool, in))), want);
  }
}

}  // namespace
}  // namespace qv
