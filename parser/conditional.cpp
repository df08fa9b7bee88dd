#include "parser/conditional.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "parser/automaton.h"
#include "parser/context.h"
#include "scanner/tokens.h"

namespace qv {

namespace {

using Kind = ConstantValue::Kind;
using Tokens = std::vector<std::pair<int, std::string>>;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A name as the constants table keys it: no brackets, no type character.
std::string constant_key(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  if (!name.empty() && std::string_view("!#$%&@").find(name.back()) != std::string_view::npos) name.remove_suffix(1);
  return upper(name);
}

ConstantValue boolean(bool b) {
  ConstantValue v;
  v.kind = Kind::Boolean;
  v.boolean = b;
  return v;
}

ConstantValue number(double n) {
  ConstantValue v;
  v.kind = Kind::Number;
  v.number = n;
  return v;
}

ConstantValue string_value(std::string s) {
  ConstantValue v;
  v.kind = Kind::String;
  v.string = std::move(s);
  return v;
}

// The digits of a numeric literal's text: sign, &H / &O prefix, type suffix.
bool number_of(std::string_view text, double& out) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '&') {
    base = (text[1] == 'H' || text[1] == 'h') ? 16 : 8;
    text.remove_prefix(2);
  }
  const std::string digits(text);
  char* end = nullptr;
  if (base == 10) {
    out = std::strtod(digits.c_str(), &end);
  } else {
    out = static_cast<double>(std::strtoull(digits.c_str(), &end, base));
  }
  if (end == digits.c_str()) return false;
  if (negative) out = -out;
  return true;
}

std::string unquote(std::string_view text) {
  std::string out;
  if (text.size() >= 2 && text.front() == '"') {
    const std::size_t close = text.rfind('"');
    text = text.substr(1, close > 0 ? close - 1 : 0);
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') ++i;
  }
  return out;
}

std::string number_text(double n) {
  if (n == std::floor(n) && std::fabs(n) < 1e15) return std::to_string(static_cast<long long>(n));
  return std::to_string(n);
}

class Evaluator {
 public:
  Evaluator(const Tokens& tokens, std::size_t start, const std::map<std::string, ConstantValue>& constants)
      : tokens_(tokens), at_(start), constants_(constants) {}

  bool run(ConstantValue& result, std::string& reason) {
    if (!expression(result)) {
      reason = reason_;
      return false;
    }
    if (at_ < tokens_.size() && tokens_[at_].first == THEN) ++at_;
    if (at_ != tokens_.size()) {
      reason = "unexpected '" + tokens_[at_].second + "'";
      return false;
    }
    return true;
  }

 private:
  const Tokens& tokens_;
  std::size_t at_;
  const std::map<std::string, ConstantValue>& constants_;
  std::string reason_;

  int peek() const { return at_ < tokens_.size() ? tokens_[at_].first : 0; }

  bool fail(std::string why) {
    if (reason_.empty()) reason_ = std::move(why);
    return false;
  }

  bool to_number(const ConstantValue& v, double& out) {
    switch (v.kind) {
      case Kind::Nothing: out = 0; return true;
      case Kind::Boolean: out = v.boolean ? -1 : 0; return true;
      case Kind::Number: out = v.number; return true;
      case Kind::String:
        if (number_of(v.string, out)) return true;
        return fail("\"" + clip_source(v.string) + "\" is not a number");
    }
    return false;
  }

  bool to_boolean(const ConstantValue& v, bool& out) {
    if (v.kind == Kind::Boolean) {
      out = v.boolean;
      return true;
    }
    if (v.kind == Kind::String) {
      const std::string u = upper(v.string);
      if (u == "TRUE" || u == "FALSE") {
        out = u == "TRUE";
        return true;
      }
    }
    double n = 0;
    if (!to_number(v, n)) return false;
    out = n != 0;
    return true;
  }

  static std::string to_string(const ConstantValue& v) {
    switch (v.kind) {
      case Kind::Nothing: return "";
      case Kind::Boolean: return v.boolean ? "True" : "False";
      case Kind::Number: return number_text(v.number);
      case Kind::String: return v.string;
    }
    return "";
  }

  // Loosest first: Xor; Or, OrElse; And, AndAlso; Not; comparisons; &;
  // + -; Mod; \; * /; unary + -.
  bool expression(ConstantValue& v) { return xor_level(v); }

  bool logical(ConstantValue& left, int op, const ConstantValue& right) {
    if (op == ANDALSO || op == ORELSE || (left.kind == Kind::Boolean && right.kind == Kind::Boolean)) {
      bool a = false, b = false;
      if (!to_boolean(left, a) || !to_boolean(right, b)) return false;
      left = boolean(op == AND || op == ANDALSO ? a && b : op == XOR ? a != b : a || b);
      return true;
    }
    double a = 0, b = 0;
    if (!to_number(left, a) || !to_number(right, b)) return false;
    const auto x = static_cast<long long>(a), y = static_cast<long long>(b);
    left = number(static_cast<double>(op == AND ? (x & y) : op == XOR ? (x ^ y) : (x | y)));
    return true;
  }

  bool xor_level(ConstantValue& v) {
    if (!or_level(v)) return false;
    while (peek() == XOR) {
      ++at_;
      ConstantValue r;
      if (!or_level(r) || !logical(v, XOR, r)) return false;
    }
    return true;
  }

  bool or_level(ConstantValue& v) {
    if (!and_level(v)) return false;
    while (peek() == OR || peek() == ORELSE) {
      const int op = tokens_[at_++].first;
      ConstantValue r;
      if (!and_level(r) || !logical(v, op, r)) return false;
    }
    return true;
  }

  bool and_level(ConstantValue& v) {
    if (!not_level(v)) return false;
    while (peek() == AND || peek() == ANDALSO) {
      const int op = tokens_[at_++].first;
      ConstantValue r;
      if (!not_level(r) || !logical(v, op, r)) return false;
    }
    return true;
  }

  bool not_level(ConstantValue& v) {
    if (peek() != NOT) return comparison(v);
    ++at_;
    if (!not_level(v)) return false;
    if (v.kind == Kind::Boolean) {
      v.boolean = !v.boolean;
      return true;
    }
    double n = 0;
    if (!to_number(v, n)) return false;
    v = number(static_cast<double>(~static_cast<long long>(n)));
    return true;
  }

  static bool is_comparison(int code) {
    return code == '=' || code == '<' || code == '>' || code == NOT_EQUAL || code == LESS_THAN_EQUAL ||
           code == GREATER_THAN_EQUAL;
  }

  bool comparison(ConstantValue& v) {
    if (!concatenation(v)) return false;
    while (is_comparison(peek())) {
      const int op = tokens_[at_++].first;
      ConstantValue r;
      if (!concatenation(r)) return false;
      int order = 0;
      const bool strings = (v.kind == Kind::String || r.kind == Kind::String) &&
                           v.kind != Kind::Number && r.kind != Kind::Number && v.kind != Kind::Boolean &&
                           r.kind != Kind::Boolean;
      if (strings) {
        const int c = to_string(v).compare(to_string(r));
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
      } else {
        double a = 0, b = 0;
        if (!to_number(v, a) || !to_number(r, b)) return false;
        order = a < b ? -1 : a > b ? 1 : 0;
      }
      bool result = false;
      switch (op) {
        case '=': result = order == 0; break;
        case '<': result = order < 0; break;
        case '>': result = order > 0; break;
        case NOT_EQUAL: result = order != 0; break;
        case LESS_THAN_EQUAL: result = order <= 0; break;
        default: result = order >= 0; break;
      }
      v = boolean(result);
    }
    return true;
  }

  bool concatenation(ConstantValue& v) {
    if (!additive(v)) return false;
    while (peek() == '&') {
      ++at_;
      ConstantValue r;
      if (!additive(r)) return false;
      v = string_value(to_string(v) + to_string(r));
    }
    return true;
  }

  bool additive(ConstantValue& v) {
    if (!modulus(v)) return false;
    while (peek() == '+' || peek() == '-') {
      const int op = tokens_[at_++].first;
      ConstantValue r;
      if (!modulus(r)) return false;
      if (op == '+' && v.kind == Kind::String && r.kind == Kind::String) {
        v.string += r.string;
        continue;
      }
      double a = 0, b = 0;
      if (!to_number(v, a) || !to_number(r, b)) return false;
      v = number(op == '+' ? a + b : a - b);
    }
    return true;
  }

  bool modulus(ConstantValue& v) {
    if (!integer_division(v)) return false;
    while (peek() == MOD) {
      ++at_;
      ConstantValue r;
      double a = 0, b = 0;
      if (!integer_division(r) || !to_number(v, a) || !to_number(r, b)) return false;
      if (b == 0) return fail("division by zero");
      v = number(std::fmod(a, b));
    }
    return true;
  }

  bool integer_division(ConstantValue& v) {
    if (!multiplicative(v)) return false;
    while (peek() == '\\') {
      ++at_;
      ConstantValue r;
      double a = 0, b = 0;
      if (!multiplicative(r) || !to_number(v, a) || !to_number(r, b)) return false;
      const auto x = std::llround(a), y = std::llround(b);
      if (y == 0) return fail("division by zero");
      v = number(static_cast<double>(x / y));
    }
    return true;
  }

  bool multiplicative(ConstantValue& v) {
    if (!unary(v)) return false;
    while (peek() == '*' || peek() == '/') {
      const int op = tokens_[at_++].first;
      ConstantValue r;
      double a = 0, b = 0;
      if (!unary(r) || !to_number(v, a) || !to_number(r, b)) return false;
      if (op == '/' && b == 0) return fail("division by zero");
      v = number(op == '*' ? a * b : a / b);
    }
    return true;
  }

  bool unary(ConstantValue& v) {
    if (peek() == '-' || peek() == '+') {
      const int op = tokens_[at_++].first;
      double n = 0;
      if (!unary(v) || !to_number(v, n)) return false;
      v = number(op == '-' ? -n : n);
      return true;
    }
    return primary(v);
  }

  bool primary(ConstantValue& v) {
    if (at_ >= tokens_.size()) return fail("the expression ends too early");
    const auto& [code, text] = tokens_[at_++];
    switch (code) {
      case '(':
        if (!expression(v)) return false;
        if (peek() != ')') return fail("')' expected");
        ++at_;
        return true;
      case TRUE: v = boolean(true); return true;
      case FALSE: v = boolean(false); return true;
      case NOTHING: v = ConstantValue{}; return true;
      case STRING_LITERAL: v = string_value(unquote(text)); return true;
      case CHARACTER_LITERAL: v = string_value(unquote(text.substr(0, text.size() - 1))); return true;
      case INTEGRAL_LITERAL:
      case HEXADECIMAL_LITERAL:
      case OCTAL_LITERAL:
      case FLOATING_POINT_LITERAL: {
        double n = 0;
        if (!number_of(text, n)) return fail("'" + clip_source(text) + "' is not a number");
        v = number(n);
        return true;
      }
      case IDENTIFIER: {
        const auto it = constants_.find(constant_key(text));
        v = it != constants_.end() ? it->second : ConstantValue{};
        return true;
      }
      default:
        return fail("'" + clip_source(text) + "' cannot stand in a directive expression");
    }
  }
};

bool is_evaluated_directive(int code) {
  return code == CONST_DIRECTIVE || code == IF_DIRECTIVE || code == ELSE_IF_DIRECTIVE || code == ELSE_DIRECTIVE ||
         code == END_IF_DIRECTIVE;
}

// A directive line is complete: evaluate it and set the branch.
void finish_directive(Context& ctx) {
  ConditionalState& c = ctx.conditional;
  const Tokens& tokens = c.line.tokens;
  ConstantValue value;
  std::string reason;
  auto evaluate = [&](std::size_t start, const char* what) {
    if (evaluate_directive_expression({tokens.begin() + static_cast<std::ptrdiff_t>(start), tokens.end()},
                                      c.constants, value, reason)) {
      return true;
    }
    std::string text;
    for (const auto& t : tokens) text += (text.empty() ? "" : " ") + t.second;
    report_parse_error_at(ctx, c.directive_line, text,
                          std::string("cannot evaluate the ") + what + " expression: " + reason);
    return false;
  };
  auto truth = [&](const char* what) {
    if (!evaluate(0, what)) return false;
    if (value.kind == Kind::Boolean) return value.boolean;
    if (value.kind == Kind::Nothing) return false;
    double n = 0;
    if (value.kind == Kind::Number) return value.number != 0;
    if (number_of(value.string, n)) return n != 0;
    const std::string u = upper(value.string);
    if (u == "TRUE" || u == "FALSE") return u == "TRUE";
    report_parse_error_at(ctx, c.directive_line, value.string,
                          std::string("cannot evaluate the ") + what + " expression: \"" + clip_source(value.string) +
                              "\" is not a Boolean");
    return false;
  };

  switch (c.directive) {
    case CONST_DIRECTIVE: {
      if (!c.active() || tokens.empty()) break;
      const std::string key = constant_key(tokens[0].second);
      if (tokens.size() == 1) {
        c.constants[key] = boolean(true);
      } else if (tokens[1].first == '=' && evaluate(2, "#Const")) {
        c.constants[key] = value;
      } else if (tokens[1].first != '=') {
        report_parse_error_at(ctx, c.directive_line, tokens[1].second, "cannot evaluate the #Const: '=' expected");
      }
      break;
    }
    case IF_DIRECTIVE: {
      const bool outer = c.active();
      const bool on = outer && truth("#If");
      c.blocks.push_back({outer, on, on});
      break;
    }
    case ELSE_IF_DIRECTIVE: {
      if (c.blocks.empty()) break;
      auto& b = c.blocks.back();
      const bool on = b.outer_active && !b.taken && truth("#ElseIf");
      b.active = on;
      b.taken = b.taken || on;
      break;
    }
    case ELSE_DIRECTIVE: {
      if (c.blocks.empty()) break;
      auto& b = c.blocks.back();
      b.active = b.outer_active && !b.taken;
      b.taken = true;
      break;
    }
    case END_IF_DIRECTIVE:
      if (!c.blocks.empty()) c.blocks.pop_back();
      break;
    default:
      break;
  }
  c.directive = 0;
  c.line.tokens.clear();
  ctx.scanner.set_inactive(!c.active());
}

}  // namespace

bool evaluate_directive_expression(const Tokens& tokens, const std::map<std::string, ConstantValue>& constants,
                                   ConstantValue& result, std::string& reason) {
  Evaluator e(tokens, 0, constants);
  return e.run(result, reason);
}

ConstantValue constant_from_text(std::string_view text) {
  if (text.empty() || upper(text) == "TRUE") return boolean(true);
  if (upper(text) == "FALSE") return boolean(false);
  double n = 0;
  if (number_of(text, n)) {
    char* end = nullptr;
    const std::string s(text);
    std::strtod(s.c_str(), &end);
    if (end != nullptr && *end == '\0') return number(n);
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return string_value(unquote(text));
  return string_value(std::string(text));
}

void start_conditional(Context& ctx) {
  ctx.conditional.clear();
  for (const auto& [name, value] : ctx.settings.defines) {
    ctx.conditional.constants[constant_key(name)] = constant_from_text(value);
  }
}

int next_token(Context& ctx) {
  const int code = ctx.scanner.lex();
  if (!ctx.settings.conditional) return code;
  ConditionalState& c = ctx.conditional;
  if (code == INACTIVE_LINE) {
    c.inactive_text = ctx.token_value.text();
    return COMMENT;
  }
  // The inactive line's element is made once its line end is read; after
  // that a comment of the same text may share its copy, so forget it.
  if (code != LINE_TERMINATOR) c.inactive_text = nullptr;
  if (c.directive != 0) {
    if (code == LINE_TERMINATOR || code == END_OF_INPUT || code == ':') {
      finish_directive(ctx);
    } else if (code != COMMENT) {
      c.line.tokens.emplace_back(code, std::string(ctx.scanner.token()));
    }
    return code;
  }
  if (is_evaluated_directive(code)) {
    c.directive = code;
    c.directive_line = ctx.scanner.lineno();
  }
  return code;
}

}  // namespace qv
