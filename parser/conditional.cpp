#include "parser/conditional.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdlib>

#include "parser/automaton.h"
#include "parser/context.h"
#include "scanner/literals.h"
#include "scanner/semantic_value.h"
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
  // from_chars reads the same in every locale (strtod takes the locale's
  // decimal separator); the type character after the digits is left over.
  const char* first = text.data();
  const char* last = text.data() + text.size();
  std::from_chars_result r{};
  if (base == 10) {
    r = std::from_chars(first, last, out, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      // Too large, or too small to be other than 0.
      const bool tiny = std::string_view(first, static_cast<std::size_t>(r.ptr - first)).find_first_of("-") !=
                        std::string_view::npos;
      out = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
  } else {
    std::uint64_t n = 0;
    r = std::from_chars(first, last, n, base);
    if (r.ec == std::errc::result_out_of_range) n = std::numeric_limits<std::uint64_t>::max();
    out = static_cast<double>(n);
  }
  if (r.ptr == first) return false;
  if (negative) out = -out;
  return true;
}

// The whole text is a decimal number (what a constant given as text needs
// to be taken as a number).
bool whole_number(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  double n = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), n, std::chars_format::general);
  return r.ptr != text.data() && r.ptr == text.data() + text.size();
}

// The length of the double quote at the start of text: '"', or one of the
// typographic ones the extended language reads as quotes; 0 for none.
std::size_t quote_at(std::string_view text) {
  if (!text.empty() && text.front() == '"') return 1;
  if (text.starts_with("\xE2\x80\x9C") || text.starts_with("\xE2\x80\x9D")) return 3;
  return 0;
}

std::string unquote(std::string_view text) {
  std::string out;
  const std::size_t open = quote_at(text);
  if (open > 0 && text.size() >= 2 * open) {
    text.remove_prefix(open);
    for (const std::size_t close : {std::size_t{1}, std::size_t{3}}) {
      if (text.size() >= close && quote_at(text.substr(text.size() - close)) == close) {
        text.remove_suffix(close);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t q = quote_at(text.substr(i));
    if (q == 0) {
      out += text[i++];
      continue;
    }
    // A doubled quote of any kind is one '"'.
    out += '"';
    i += q;
    i += quote_at(text.substr(i));
  }
  return out;
}

// A date from the parts a date literal gives.
ConstantValue date_value(const SemanticValue& parts) {
  ConstantValue v;
  v.kind = ConstantValue::Kind::Date;
  for (int i = 0; i < 6; ++i) v.date[i] = parts.slot[i].num;
  const double day = (static_cast<double>(v.date[2]) * 13 + v.date[0]) * 32 + v.date[1];
  v.number = day * 86400 + v.date[3] * 3600.0 + v.date[4] * 60.0 + v.date[5];
  return v;
}

// A date literal's text, #...#, or a string that reads as one (CDate).
bool date_of(std::string_view text, ConstantValue& out) {
  bool digit = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (std::string_view("#/-: \tAaPpMm").find(c) == std::string_view::npos) {
      return false;
    }
  }
  if (!digit) return false;
  SemanticValue parts;
  parse_date_literal(parts, text);
  out = date_value(parts);
  return true;
}

std::string date_text(const ConstantValue& v) {
  std::string out = std::to_string(v.date[0]) + "/" + std::to_string(v.date[1]) + "/" + std::to_string(v.date[2]);
  if (v.date[3] != 0 || v.date[4] != 0 || v.date[5] != 0) {
    const int hour = v.date[3] % 12 == 0 ? 12 : v.date[3] % 12;
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    out += " " + std::to_string(hour) + ":" + two(v.date[4]) + ":" + two(v.date[5]) +
           (v.date[3] >= 12 && v.date[3] < 24 ? " PM" : " AM");
  }
  return out;
}

std::string number_text(double n) {
  if (n == std::floor(n) && std::fabs(n) < 1e15) return std::to_string(static_cast<long long>(n));
  return std::to_string(n);
}

class Evaluator {
 public:
  Evaluator(const Tokens& tokens, std::size_t start, const std::map<std::string, ConstantValue>& constants,
            bool extended)
      : tokens_(tokens), at_(start), constants_(constants), extended_(extended) {}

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
  bool extended_;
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
      case Kind::Date:
        return fail("a date is not a number");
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
      case Kind::Date: return date_text(v);
    }
    return "";
  }

  // Loosest first: Xor; Or, OrElse; And, AndAlso; Not; comparisons;
  // << >> (extended); &; + -; Mod; \; * /; unary + -; ^ (extended).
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
    if (!shift(v)) return false;
    while (is_comparison(peek())) {
      const int op = tokens_[at_++].first;
      ConstantValue r;
      if (!shift(r)) return false;
      int order = 0;
      const bool dates = v.kind == Kind::Date || r.kind == Kind::Date;
      if (dates && (v.kind != Kind::Date || r.kind != Kind::Date)) return fail("a date compares only with a date");
      const bool strings = (v.kind == Kind::String || r.kind == Kind::String) &&
                           v.kind != Kind::Number && r.kind != Kind::Number && v.kind != Kind::Boolean &&
                           r.kind != Kind::Boolean;
      if (dates) {
        order = v.number < r.number ? -1 : v.number > r.number ? 1 : 0;
      } else if (strings) {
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

  // The shift count is taken modulo 64, the width of the widest integer.
  bool shift(ConstantValue& v) {
    if (!concatenation(v)) return false;
    while (extended_ && (peek() == SHIFT_LEFT || peek() == SHIFT_RIGHT)) {
      const int op = tokens_[at_++].first;
      ConstantValue r;
      double a = 0, b = 0;
      if (!concatenation(r) || !to_number(v, a) || !to_number(r, b)) return false;
      const auto x = static_cast<std::int64_t>(std::llround(a));
      const auto n = static_cast<int>(std::llround(b) & 63);
      v = number(static_cast<double>(op == SHIFT_LEFT ? static_cast<std::int64_t>(static_cast<std::uint64_t>(x) << n)
                                                      : x >> n));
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
    return exponent(v);
  }

  // Tighter than negation (-2 ^ 2 is -4); its right operand may carry a sign.
  bool exponent(ConstantValue& v) {
    // The scanner reads -2 as one literal; before ^ its sign is a negation.
    const bool negated = extended_ && at_ + 1 < tokens_.size() && tokens_[at_ + 1].first == '^' &&
                         is_number_token(tokens_[at_].first) && tokens_[at_].second.starts_with("-");
    if (!primary(v)) return false;
    if (negated) v.number = -v.number;
    while (extended_ && peek() == '^') {
      ++at_;
      int sign = 1;
      while (peek() == '-' || peek() == '+') sign = tokens_[at_++].first == '-' ? -sign : sign;
      ConstantValue r;
      double a = 0, b = 0;
      if (!primary(r) || !to_number(v, a) || !to_number(r, b)) return false;
      v = number(std::pow(a, sign * b));
    }
    if (negated) v.number = -v.number;
    return true;
  }

  static bool is_number_token(int code) {
    return code == INTEGRAL_LITERAL || code == FLOATING_POINT_LITERAL || code == HEXADECIMAL_LITERAL ||
           code == OCTAL_LITERAL;
  }

  // The conversion functions: the integral ones round half to even and
  // fail outside their type's range.
  bool conversion(int code, ConstantValue& v) {
    if (peek() != '(') return fail("'(' expected");
    ++at_;
    if (!expression(v)) return false;
    if (peek() != ')') return fail("')' expected");
    ++at_;
    struct Range {
      int code;
      const char* name;
      double low, high;
    };
    static constexpr Range kIntegral[] = {
        {CBYTE, "CByte", 0, 255},
        {CSBYTE, "CSByte", -128, 127},
        {CSHORT, "CShort", -32768, 32767},
        {CUSHORT, "CUShort", 0, 65535},
        {CINT, "CInt", -2147483648.0, 2147483647.0},
        {CUINT, "CUInt", 0, 4294967295.0},
        {CLNG, "CLng", -9223372036854775808.0, 9223372036854775807.0},
        {CULNG, "CULng", 0, 18446744073709551615.0},
    };
    for (const Range& r : kIntegral) {
      if (r.code != code) continue;
      double n = 0;
      if (v.kind == Kind::Boolean && r.low == 0) {
        n = v.boolean ? r.high : 0;  // True is all ones
      } else if (!to_number(v, n)) {
        return false;
      }
      n = std::nearbyint(n);
      if (!(n >= r.low && n <= r.high)) return fail(std::string("the value is out of the range of ") + r.name);
      v = number(n);
      return true;
    }
    switch (code) {
      case CSNG:
      case CDBL:
      case CDEC: {
        double n = 0;
        if (!to_number(v, n)) return false;
        v = number(code == CSNG ? static_cast<double>(static_cast<float>(n)) : n);
        return true;
      }
      case CBOOL: {
        bool b = false;
        if (!to_boolean(v, b)) return false;
        v = boolean(b);
        return true;
      }
      case CSTR: v = string_value(to_string(v)); return true;
      case CDATE:
        if (v.kind == Kind::Date) return true;
        if (v.kind == Kind::String && date_of(v.string, v)) return true;
        return fail("'" + clip_source(to_string(v)) + "' is not a date");
      case CCHAR: {
        if (v.kind != Kind::String || v.string.empty()) return fail("CChar takes a non-empty string");
        std::size_t n = 1;
        while (n < v.string.size() && (static_cast<unsigned char>(v.string[n]) & 0xC0) == 0x80) ++n;
        v = string_value(v.string.substr(0, n));
        return true;
      }
      default:  // CObj
        return true;
    }
  }

  static bool is_conversion(int code) {
    switch (code) {
      case CBOOL: case CBYTE: case CCHAR: case CDATE: case CDBL: case CDEC: case CINT: case CLNG:
      case COBJ: case CSBYTE: case CSHORT: case CSNG: case CSTR: case CUINT: case CULNG: case CUSHORT:
        return true;
      default:
        return false;
    }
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
      case DATE_LITERAL:
        if (extended_ && date_of(text, v)) return true;
        return fail("'" + clip_source(text) + "' cannot stand in a directive expression");
      default:
        if (extended_ && is_conversion(code)) return conversion(code, v);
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
                                      c.constants, value, reason, ctx.settings.language == Language::Extended)) {
      return true;
    }
    std::string text;
    for (const auto& t : tokens) text += (text.empty() ? "" : " ") + t.second;
    report_parse_error_at(ctx, c.directive_line, text,
                          std::string("cannot evaluate the ") + what + " expression: " + reason);
    return false;
  };
  // Unbalanced directives are reported at their line; the line counts as
  // it would balanced (an extra #Else or #ElseIf picks no branch).
  auto unbalanced = [&](const char* message) {
    report_parse_error_at(ctx, c.directive_line, c.directive_text, message);
  };
  auto truth = [&](const char* what) {
    if (!evaluate(0, what)) return false;
    if (value.kind == Kind::Boolean) return value.boolean;
    if (value.kind == Kind::Nothing) return false;
    double n = 0;
    if (value.kind == Kind::Number) return value.number != 0;
    if (value.kind == Kind::Date) {
      report_parse_error_at(ctx, c.directive_line, date_text(value),
                            std::string("cannot evaluate the ") + what + " expression: a date is not a Boolean");
      return false;
    }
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
      c.blocks.push_back({outer, on, on, c.directive_line});
      break;
    }
    case ELSE_IF_DIRECTIVE: {
      if (c.blocks.empty()) {
        unbalanced("#ElseIf without #If");
        break;
      }
      auto& b = c.blocks.back();
      if (b.else_seen) unbalanced("#ElseIf after #Else");
      const bool on = b.outer_active && !b.taken && truth("#ElseIf");
      b.active = on;
      b.taken = b.taken || on;
      break;
    }
    case ELSE_DIRECTIVE: {
      if (c.blocks.empty()) {
        unbalanced("#Else without #If");
        break;
      }
      auto& b = c.blocks.back();
      if (b.else_seen) unbalanced("#Else after #Else");
      b.active = b.outer_active && !b.taken;
      b.taken = true;
      b.else_seen = true;
      break;
    }
    case END_IF_DIRECTIVE:
      if (c.blocks.empty()) {
        unbalanced("#End If without #If");
        break;
      }
      c.blocks.pop_back();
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
                                   ConstantValue& result, std::string& reason, bool extended) {
  Evaluator e(tokens, 0, constants, extended);
  return e.run(result, reason);
}

ConstantValue constant_from_text(std::string_view text) {
  if (text.empty() || upper(text) == "TRUE") return boolean(true);
  if (upper(text) == "FALSE") return boolean(false);
  double n = 0;
  if (number_of(text, n) && whole_number(text)) return number(n);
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
  if (code == END_OF_INPUT && !c.ended) {
    if (c.directive != 0) finish_directive(ctx);
    c.ended = true;
    // Innermost first, as the parser reports blocks left open.
    for (auto b = c.blocks.rbegin(); b != c.blocks.rend(); ++b) {
      report_parse_error_at(ctx, b->line, "#If", "'#If' opened on line " + std::to_string(b->line) + " is not closed");
    }
    return code;
  }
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
    c.directive_text = std::string(ctx.scanner.token());
  }
  return code;
}

}  // namespace qv
