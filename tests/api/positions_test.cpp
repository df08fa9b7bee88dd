// Source positions: the document with them is the document without them
// plus the attributes, and the spans of chosen constructs are exact.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <quilvane/quilvane.h>

#include "golden_cases.h"

namespace {

using namespace qv_test;

bool IsDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The document without its position attributes and namespace declaration;
// fails the test when an attribute is not in the one form they take.
std::string WithoutPositions(const std::string& doc) {
  static constexpr std::string_view kDeclaration = " xmlns:p=\"urn:quilvane:positions\"";
  std::string out;
  std::size_t at = 0;
  int declarations = 0;
  for (;;) {
    const std::size_t attr = doc.find(" p:start=\"", at);
    const std::size_t decl = doc.find(kDeclaration, at);
    const std::size_t next = std::min(attr, decl);
    out.append(doc, at, next == std::string::npos ? std::string::npos : next - at);
    if (next == std::string::npos) break;
    if (next == decl) {
      ++declarations;
      at = decl + kDeclaration.size();
      continue;
    }
    // p:start="L:C" p:end="L:C" p:offset="N" p:length="N"
    std::size_t p = attr;
    for (const std::string_view name : {" p:start=\"", " p:end=\"", " p:offset=\"", " p:length=\""}) {
      EXPECT_EQ(doc.compare(p, name.size(), name), 0) << doc.substr(attr, 80);
      p += name.size();
      const std::size_t close = doc.find('"', p);
      const std::string value = doc.substr(p, close - p);
      if (name == " p:start=\"" || name == " p:end=\"") {
        const std::size_t colon = value.find(':');
        EXPECT_TRUE(colon != std::string::npos && IsDigits(value.substr(0, colon)) && IsDigits(value.substr(colon + 1)))
            << value;
      } else {
        EXPECT_TRUE(IsDigits(value)) << value;
      }
      p = close + 1;
    }
    EXPECT_TRUE(doc[p] == '>' || doc[p] == '/' || doc.compare(p, kDeclaration.size(), kDeclaration) == 0)
        << doc.substr(attr, 80);
    at = p;
  }
  EXPECT_EQ(declarations, 1);
  return out;
}

TEST(Positions, RemovedTheyLeaveTheDocumentWithout) {
  auto cases = GoldenCases();
  ASSERT_GT(cases.size(), 50u);
  GoldenCase sample;
  sample.vb = QV_SAMPLE;
  sample.source = ReadAll(sample.vb);
  cases.push_back(sample);
  quilvane::Translator translator;
  for (const auto& c : cases) {
    quilvane::Options with = c.options;
    with.positions = true;
    const auto plain = translator.translate(c.source, c.vb.filename().string(), c.options);
    const auto marked = translator.translate(c.source, c.vb.filename().string(), with);
    ASSERT_EQ(marked.outcome, plain.outcome) << c.vb;
    EXPECT_EQ(marked.reports, plain.reports) << c.vb;
    if (!plain.ok()) continue;
    EXPECT_EQ(quilvane::check_document(marked.document), "") << c.vb;
    EXPECT_NE(marked.document, plain.document) << c.vb;
    EXPECT_EQ(WithoutPositions(marked.document), plain.document) << c.vb;
  }
}

}  // namespace
