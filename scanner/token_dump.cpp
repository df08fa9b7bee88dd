#include "scanner/token_dump.h"

#include <string>
#include <string_view>

#include "scanner/tokens.h"

namespace qv {
namespace {

// True for the tokens whose value is a copy of (part of) their text.
bool token_carries_text(int code) {
  if (code >= CONST_DIRECTIVE && code <= PROTECTED_FRIEND) return true;
  if (code >= ADDHANDLER && code <= NARROWING) return code != REM;
  return code == STRING_LITERAL || code == COMMENT;
}

void append_escaped(std::string& out, std::string_view bytes) {
  for (const char c : bytes) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
}

void append_part(std::string& out, TextPool& pool, Text t) {
  if (t != nullptr) append_escaped(out, pool.view(t));
}

void append_value(std::string& out, int code, SemanticValue& v, TextPool& pool) {
  switch (code) {
    case INTEGRAL_LITERAL:
    case FLOATING_POINT_LITERAL:
    case HEXADECIMAL_LITERAL:
    case OCTAL_LITERAL:
      append_part(out, pool, v.sign());
      out += '|';
      append_part(out, pool, v.value());
      out += '|';
      append_part(out, pool, v.exponent());
      out += '|';
      append_part(out, pool, v.type_char());
      return;
    case DATE_LITERAL:
      out += std::to_string(v.month()) + ' ' + std::to_string(v.day()) + ' ' + std::to_string(v.year()) +
             ' ' + std::to_string(v.hour()) + ' ' + std::to_string(v.minute()) + ' ' +
             std::to_string(v.second());
      return;
    case CHARACTER_LITERAL: {
      // Its one byte, escaped as every other token text is (a NUL reads \0).
      const char c = static_cast<char>(v.ch());
      append_escaped(out, std::string_view(&c, 1));
      return;
    }
    default:
      if (token_carries_text(code)) append_escaped(out, pool.view(v.text()));
  }
}

}  // namespace

int dump_tokens(Input& in, std::FILE* out, bool extended) {
  return dump_tokens(
      in,
      [out](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), out);
        return true;
      },
      extended);
}

int dump_tokens(Input& in, const std::function<bool(std::string_view)>& write, bool extended) {
  TextPool pool;
  SemanticValue value;
  Scanner scanner(pool, value);
  scanner.set_extended(extended);
  scanner.restart(&in);
  scanner.set_lineno(1);
  std::string line;
  int code;
  do {
    code = scanner.lex();
    line = std::to_string(scanner.lineno());
    line += '\t';
    line += token_display_name(code);
    line += '\t';
    append_value(line, code, value, pool);
    line += '\n';
    if (!write(line)) break;
    // Nothing refers to a token's texts once it is written.
    pool.free_all();
  } while (code != END_OF_INPUT);
  return scanner.input_failed() ? 1 : 0;
}

}  // namespace qv
