// The table-driven LALR(1) parse loop with its error recovery and messages.

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "parser/actions.h"
#include "parser/automaton.h"
#include "parser/conditional.h"

namespace qv {

namespace {

// A report goes to a terminal: control bytes from the source (an escape
// sequence, say) are shown as \xNN, never sent raw.  Tab and line feed pass.
void append_visible(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
}

constexpr int kEndSymbol = 0;
constexpr int kErrorSymbol = 1;
constexpr int kUndefinedSymbol = 2;
constexpr int kNoLookahead = -1;

// Recovery lasts until this many tokens have been shifted after an error.
constexpr int kRecoveryTokens = 3;

constexpr std::size_t kInitialDepth = 200;
constexpr std::size_t kMaxDepth = 10000;

// Messages list the expected terminals only when there are fewer than this.
constexpr int kMaxListedTerminals = 5;

// The state and value stacks: room for kInitialDepth entries in the parse
// function's own frame, then heap storage doubling up to kMaxDepth.
class ParseStack {
  std::array<std::int16_t, kInitialDepth> initial_states_;
  std::array<SemanticValue, kInitialDepth> initial_values_;
  std::vector<std::int16_t> heap_states_;
  std::vector<SemanticValue> heap_values_;

 public:
  ParseStack() = default;
  ParseStack(const ParseStack&) = delete;
  ParseStack& operator=(const ParseStack&) = delete;

  std::int16_t* states = initial_states_.data();
  SemanticValue* values = initial_values_.data();
  std::size_t capacity = kInitialDepth;

  // False when the stack is at its limit or no storage can be had.
  bool grow(std::size_t used) {
    if (capacity >= kMaxDepth) return false;
    std::size_t next = std::min(capacity * 2, kMaxDepth);
    try {
      std::vector<std::int16_t> more_states(next);
      std::vector<SemanticValue> more_values(next);
      std::copy_n(states, used, more_states.data());
      std::copy_n(values, used, more_values.data());
      heap_states_ = std::move(more_states);
      heap_values_ = std::move(more_values);
    } catch (const std::bad_alloc&) {
      return false;
    }
    states = heap_states_.data();
    values = heap_values_.data();
    capacity = next;
    return true;
  }
};

// The action of a state on a terminal: > 0 shift to that state, < 0 reduce
// by the negated rule, 0 error.
int explicit_action(const Automaton& a, int state, int symbol, bool* found) {
  int base = a.pact[state];
  *found = false;
  if (base == a.pact_ninf) return 0;
  int index = base + symbol;
  if (index < 0 || index > a.last || a.check[index] != symbol) return 0;
  *found = true;
  int value = a.table[index];
  return value == a.table_ninf ? 0 : value;
}

int goto_state(const Automaton& a, int state, int lhs) {
  int nonterminal = lhs - a.ntokens;
  int index = a.pgoto[nonterminal] + state;
  if (index >= 0 && index <= a.last && a.check[index] == state) return a.table[index];
  return a.defgoto[nonterminal];
}

std::string syntax_error_message(const Automaton& a, int state, int lookahead) {
  std::vector<int> expected;
  for (int symbol = 0; symbol < a.ntokens; ++symbol) {
    bool found = false;
    if (explicit_action(a, state, symbol, &found) != 0) expected.push_back(symbol);
  }
  std::string message = "parse error, unexpected ";
  message += a.display_name(lookahead);
  if (static_cast<int>(expected.size()) < kMaxListedTerminals) {
    const char* separator = ", expecting ";
    for (int symbol : expected) {
      message += separator;
      message += a.display_name(symbol);
      separator = " or ";
    }
  }
  return message;
}

}  // namespace

int Automaton::symbol_of(int code) const {
  if (code <= 0) return kEndSymbol;
  if (static_cast<std::size_t>(code) < translate.size()) return translate[code];
  return kUndefinedSymbol;
}

std::string_view Automaton::display_name(int symbol) const {
  switch (symbol) {
    case kEndSymbol:
      return "$";
    case kErrorSymbol:
      return "error";
    case kUndefinedSymbol:
      return "$undefined.";
    default:
      return tname[symbol];
  }
}

void report_parse_error(Context& ctx, std::string_view message) {
  report_parse_error_at(ctx, ctx.scanner.lineno(), ctx.scanner.token(), message);
}

void report_parse_error_at(Context& ctx, int line, std::string_view token, std::string_view message) {
  std::string report = "ERROR DETECTED(";
  report += ctx.file_name.get();
  report += " line ";
  report += std::to_string(line);
  report += "): \n  ";
  report += message;
  std::string shown;
  append_visible(shown, token);
  report += " \nYYTEXT: ";
  report += shown;
  report += "\n";
  ctx.reports.push_back(report);
  ctx.syntax_errors.push_back({line, std::string(message), std::move(shown)});
  if (ctx.on_report) ctx.on_report(ctx.reports.back());
}

int run_automaton(Context& ctx, const Automaton& a, Actions& actions) {
  ParseStack stack;
  std::size_t top = 0;  // index of the top entry; entry 0 carries no value
  int state = 0;
  int lookahead = kNoLookahead;
  int recovering = 0;

  auto reduce = [&](int rule) {
    int length = a.r2[rule];
    // A rule without an action passes its first symbol's record on.
    SemanticValue result = length > 0 ? stack.values[top + 1 - length] : SemanticValue{};
    actions.run(rule, &stack.values[top], result);
    top -= length;
    state = goto_state(a, stack.states[top], a.r1[rule]);
    stack.values[++top] = result;
  };

  for (;;) {
    // Push the current state.
    stack.states[top] = static_cast<std::int16_t>(state);
    if (top + 1 == stack.capacity && !stack.grow(top + 1)) {
      report_parse_error(ctx, "parser stack overflow");
      return 2;
    }

    // A state whose only action is one reduction reduces without reading.
    if (a.pact[state] == a.pact_ninf && a.defact[state] != 0) {
      reduce(a.defact[state]);
      continue;
    }

    if (lookahead == kNoLookahead) lookahead = a.symbol_of(next_token(ctx));
    bool found = false;
    int action = explicit_action(a, state, lookahead, &found);
    if (!found) action = -a.defact[state];

    if (action > 0) {
      if (action == a.final_state) return 0;
      if (lookahead != kEndSymbol) lookahead = kNoLookahead;
      stack.values[++top] = ctx.token_value;
      if (recovering > 0) --recovering;
      state = action;
      continue;
    }
    if (action < 0) {
      reduce(-action);
      continue;
    }

    // Syntax error.
    if (recovering == 0) {
      std::string message;
      try {
        message = syntax_error_message(a, state, lookahead);
      } catch (const std::bad_alloc&) {
        message = "parse error; also virtual memory exhausted";
      }
      report_parse_error(ctx, message);
    }
    if (recovering == kRecoveryTokens) {
      // Nothing was shifted since the last error: drop the token that failed.
      if (lookahead == kEndSymbol) return 1;
      lookahead = kNoLookahead;
    }
    recovering = kRecoveryTokens;

    // Uncover the innermost state that acts on error.
    for (;;) {
      state = stack.states[top];
      int on_error = explicit_action(a, state, kErrorSymbol, &found);
      if (on_error > 0) {
        stack.values[++top] = ctx.token_value;
        state = on_error;
        break;
      }
      if (on_error < 0) {
        reduce(-on_error);
        break;
      }
      if (top == 0) return 1;
      --top;
    }
  }
}

}  // namespace qv
