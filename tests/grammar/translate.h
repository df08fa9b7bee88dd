// Source text in, document text out, and a compact rendering of the
// expression trees in a document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::testing {

struct Translation {
  bool accepted = false;  // the parser reduced the start rule
  bool has_document = false;
  std::string document;
  int error_count = 0;
  std::vector<std::string> reports;
};

Translation Translate(std::string_view source);

// The expression assigned by the first assignment of a document, written
// back as source with every operator application in parentheses:
// «a + b * c» comes out as "(a + (b * c))", a unary minus as "(-a)", a
// parenthesised source expression as "[a]".  Elements the rendering does not
// know show as "<Name>", so an unexpected shape is visible in a failure.
std::string RenderFirstAssignment(const std::string& document);

}  // namespace qv::testing
