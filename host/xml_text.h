// Document text as bytes in, a loaded XML document out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/framework.h"

namespace qv {

struct XmlLoadError {
  int code = 0;
  int line = 0;
  std::string message;  // without the trailing line feed
};

struct XmlLoad {
  XmlDocPtr doc;  // null when the text is not a well-formed document
  std::vector<XmlLoadError> errors;
};

// Loads UTF-8 text without network access, without loading a DTD and
// without entities other than the five predefined ones.  Safe to call from
// several threads at once.
XmlLoad LoadXmlText(std::string_view text);

// The first control character (0x00-0x1F) that the errors name as not
// allowed.
std::optional<unsigned char> DisallowedControlCharacter(const std::vector<XmlLoadError>& errors);

}  // namespace qv
