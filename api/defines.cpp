// The one rule for a constant given from outside: its name as a source file
// could write it.
#include <algorithm>

#include <quilvane/run.h>

namespace quilvane {

namespace {

bool AsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsConstantName(std::string_view name) {
  if (name.empty() || AsciiDigit(static_cast<unsigned char>(name.front())) || name == "_") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || AsciiDigit(b) || b == '_' || b >= 0x80;
  });
}

Result<Define> ParseDefine(std::string_view text) {
  const auto eq = text.find('=');
  const std::string_view name = text.substr(0, eq);
  if (!IsConstantName(name)) return Result<Define>::Failed("expected NAME[=VALUE] with NAME a constant's name");
  Define define;
  define.name = std::string(name);
  define.value = eq == std::string_view::npos ? std::string() : std::string(text.substr(eq + 1));
  return define;
}

}  // namespace quilvane
