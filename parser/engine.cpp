// The table-driven LALR(1) parse loop with its error recovery and messages.

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "parser/actions.h"
#include "parser/automaton.h"
#include "parser/conditional.h"
#include "scanner/tokens.h"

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

// The symbol of a stack entry and the line its first token stood on.
struct EntryMark {
  std::int32_t line;
  std::int32_t symbol;
};

// The state and value stacks: room for kInitialDepth entries in the parse
// function's own frame, then heap storage doubling up to kMaxDepth.
class ParseStack {
  std::array<std::int16_t, kInitialDepth> initial_states_;
  std::array<SemanticValue, kInitialDepth> initial_values_;
  std::array<EntryMark, kInitialDepth> initial_lines_;
  std::array<Loc, kInitialDepth> initial_locs_;
  std::vector<std::int16_t> heap_states_;
  std::vector<SemanticValue> heap_values_;
  std::vector<EntryMark> heap_lines_;
  std::vector<Loc> heap_locs_;

 public:
  ParseStack() = default;
  ParseStack(const ParseStack&) = delete;
  ParseStack& operator=(const ParseStack&) = delete;

  std::int16_t* states = initial_states_.data();
  SemanticValue* values = initial_values_.data();
  // The line on which each entry's first token stood, for the message of an
  // abandoned parse.
  EntryMark* lines = initial_lines_.data();
  // Used only when the translation records positions.
  Loc* locs = initial_locs_.data();
  std::size_t capacity = kInitialDepth;

  // False when the stack is at its limit or no storage can be had.
  bool grow(std::size_t used) {
    if (capacity >= kMaxDepth) return false;
    std::size_t next = std::min(capacity * 2, kMaxDepth);
    try {
      std::vector<std::int16_t> more_states(next);
      std::vector<SemanticValue> more_values(next);
      std::vector<EntryMark> more_lines(next);
      std::vector<Loc> more_locs(next);
      std::copy_n(states, used, more_states.data());
      std::copy_n(values, used, more_values.data());
      std::copy_n(lines, used, more_lines.data());
      std::copy_n(locs, used, more_locs.data());
      heap_states_ = std::move(more_states);
      heap_values_ = std::move(more_values);
      heap_lines_ = std::move(more_lines);
      heap_locs_ = std::move(more_locs);
    } catch (const std::bad_alloc&) {
      return false;
    }
    states = heap_states_.data();
    values = heap_values_.data();
    lines = heap_lines_.data();
    locs = heap_locs_.data();
    capacity = next;
    return true;
  }
};

Span hull(Span a, Span b) {
  if (a.none()) return b;
  if (b.none()) return a;
  return Span{std::min(a.begin, b.begin), std::max(a.end, b.end)};
}

// Spans in 32 bits: a larger input cannot have positions.
std::uint32_t narrow_offset(std::uint64_t offset) {
  if (offset >= Span::kNoSpan) throw std::runtime_error("the input is too large for source positions (4 GiB at most)");
  return static_cast<std::uint32_t>(offset);
}

// What the engine needs to know of a grammar to place spans.
struct PositionSymbols {
  int line = -1;   // preprocessor_directive_or_comment_line: blank, comment, directive lines
  int start = -1;  // the start symbol
  int number = -1;  // rank_list_count: carries a number, not text
  int trailing_lines = -1;  // the run of such lines that follows a construct
  explicit PositionSymbols(const Automaton& a) {
    for (int i = a.ntokens; i < static_cast<int>(a.tname.size()); ++i) {
      const std::string_view name = a.tname[i];
      if (name == "preprocessor_directive_or_comment_line") line = i;
      if (name == "start") start = i;
      if (name == "rank_list_count") number = i;
      if (name == "preprocessor_directive_or_comment_lines_opt") trailing_lines = i;
    }
  }
};

// Steps back over the blanks and tabs before offset: a line's own elements
// start where its line starts (or after the token before on the same line).
std::uint32_t back_over_blanks(std::string_view raw, std::uint32_t offset) {
  std::size_t bom = 0;
  const SourceEncoding e = detect_encoding(raw, &bom);
  std::uint64_t at = std::min<std::uint64_t>(offset, raw.size());
  if (e == SourceEncoding::Utf8) {
    while (at > bom && (raw[at - 1] == ' ' || raw[at - 1] == '\t')) --at;
  } else {
    const bool le = e == SourceEncoding::Utf16Le;
    while (at >= bom + 2) {
      const char lo = le ? raw[at - 2] : raw[at - 1];
      const char hi = le ? raw[at - 1] : raw[at - 2];
      if (hi != 0 || (lo != ' ' && lo != '\t')) break;
      at -= 2;
    }
  }
  return static_cast<std::uint32_t>(at);
}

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

std::string clip_source(std::string_view text) {
  constexpr std::size_t kQuoted = 80;
  if (text.size() <= kQuoted) return std::string(text);
  std::size_t end = kQuoted;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  for (std::size_t i = 0; i < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i) --end;
  return std::string(text.substr(0, end)) + "\u2026";
}

void report_parse_error(Context& ctx, std::string_view message) {
  report_parse_error_at(ctx, ctx.scanner.lineno(), ctx.scanner.token(), message);
}

void report_parse_error_at(Context& ctx, int line, std::string_view token, std::string_view message) {
  Context::SyntaxError record{line, std::string(message), {}};
  // The token the parser stopped at; a line end stands at the end of its line.
  record.offset = static_cast<std::int64_t>(ctx.scanner.input_offset(ctx.scanner.token_begin()));
  const LineColumn at = ctx.error_cursor.at(ctx.scanner.raw(), static_cast<std::uint64_t>(record.offset));
  record.token_line = at.line;
  record.column = at.column;
  std::string report = "ERROR DETECTED(";
  report += ctx.file_name.get();
  report += " line ";
  report += std::to_string(line);
  report += "): \n  ";
  report += message;
  std::string shown;
  append_visible(shown, clip_source(token));
  report += " \nYYTEXT: ";
  report += shown;
  report += "\n";
  ctx.reports.push_back(report);
  record.token = std::move(shown);
  ctx.syntax_errors.push_back(std::move(record));
  if (ctx.on_report) ctx.on_report(ctx.reports.back());
}

namespace {

// The tokens that open a construct, as an abandoned parse names them.
std::string_view construct_opened_by(std::string_view token) {
  static constexpr std::pair<std::string_view, std::string_view> kOpeners[] = {
      {"NAMESPACE", "Namespace"}, {"CLASS", "Class"},       {"STRUCTURE", "Structure"},   {"MODULE", "Module"},
      {"INTERFACE", "Interface"}, {"ENUM", "Enum"},         {"SUB", "Sub"},               {"FUNCTION", "Function"},
      {"PROPERTY", "Property"},   {"OPERATOR", "Operator"}, {"GET", "Get"},               {"SET", "Set"},
      {"EVENT", "Event"},         {"IF", "If"},             {"WHILE", "While"},           {"DO", "Do"},
      {"FOR", "For"},             {"SELECT", "Select"},     {"TRY", "Try"},               {"WITH", "With"},
      {"SYNCLOCK", "SyncLock"},   {"USING", "Using"},       {"'('", "parenthesis"},       {"'{'", "brace"},
      {"'<'", "attribute list"},
  };
  for (const auto& [name, construct] : kOpeners) {
    if (name == token) return construct;
  }
  return {};
}

}  // namespace

int run_automaton(Context& ctx, const Automaton& a, Actions& actions) {
  ParseStack stack;
  std::size_t top = 0;  // index of the top entry; entry 0 carries no value
  int state = 0;
  int lookahead = kNoLookahead;
  int recovering = 0;
  // Where the first syntax error stood, and whether the input could have
  // ended there (a complete file followed by text that does not parse).
  int first_error_line = 0;
  bool first_error_after_complete = false;

  // Source positions: the look-ahead token's location, and the input that
  // error recovery has skipped so far.
  const bool positions = ctx.settings.positions;
  std::optional<PositionSymbols> symbols;
  if (positions) symbols.emplace(a);
  PositionRecord& record = ctx.positions;
  Loc look_loc;
  Span skipped;
  stack.locs[0] = Loc{};

  // The span a reduction stands for: its symbols' spans joined; core
  // leaves out the blank, comment and directive lines that follow it.
  Span core;
  auto reduction_span = [&](int rule, int length) {
    const Loc* rhs = &stack.locs[top + 1 - length];
    const int lhs = a.r1[rule];
    if (lhs == symbols->start) {
      // The document stands for the whole input.
      std::size_t bom = 0;
      detect_encoding(ctx.scanner.raw(), &bom);
      const std::uint32_t end = narrow_offset(ctx.scanner.input_offset(ctx.scanner.token_end()));
      core = Span{std::min<std::uint32_t>(static_cast<std::uint32_t>(bom), end), end};
      return core;
    }
    Span span;
    core = Span{};
    for (int k = 0; k < length; ++k) {
      span = hull(span, rhs[k].span);
      if (rhs[k].kind != Loc::kTrailingLines) core = hull(core, rhs[k].span);
    }
    if (lhs == symbols->line && length >= 1 && rhs[length - 1].kind == Loc::kLineEnd && rhs[0].kind != Loc::kError) {
      // A blank or comment line spans its line, up to its line end.
      const std::uint32_t line_end = rhs[length - 1].span.end;
      const std::uint32_t first = length == 1 ? line_end : rhs[0].span.begin;
      span = Span{back_over_blanks(ctx.scanner.raw(), first), length == 1 ? line_end : span.end};
      core = span;
    }
    return span;
  };

  auto reduce = [&](int rule) {
    int length = a.r2[rule];
    // A rule without an action passes its first symbol's record on.
    SemanticValue result = length > 0 ? stack.values[top + 1 - length] : SemanticValue{};
    if (positions) {
      actions.stack_values = stack.values;
      actions.stack_locs = stack.locs;
    }
    const int line = length > 0 ? stack.lines[top + 1 - length].line : ctx.scanner.lineno();
    actions.run(rule, &stack.values[top], result);
    Loc loc;
    if (positions) {
      loc.span = reduction_span(rule, length);
      if (a.r1[rule] == symbols->trailing_lines) loc.kind = Loc::kTrailingLines;
      const Text text = result.text();
      // Each text that reaches the document carries the core span it stands
      // for, unless it is already marked with that span (a rule passing its
      // one symbol on).
      if (a.r1[rule] != symbols->number && text != nullptr && ctx.pool.length(text) > 0) {
        const std::uint32_t mark = TextPool::mark_of(text);
        if (mark == 0 || !(record.marks[mark] == core)) {
          const auto id = static_cast<std::uint32_t>(record.marks.size());
          record.marks.push_back(core);
          result.text() = ctx.pool.mark(text, id);
        }
      }
    }
    top -= length;
    state = goto_state(a, stack.states[top], a.r1[rule]);
    stack.values[++top] = result;
    stack.lines[top] = {line, a.r1[rule]};
    if (positions) stack.locs[top] = loc;
  };
  // Why the parse is abandoned, for the caller's message.
  auto abandon = [&] {
    if (first_error_after_complete) {
      ctx.abandoned = "the text from line " + std::to_string(first_error_line) +
                      " on, after the last complete declaration, could not be parsed";
      return 1;
    }
    for (std::size_t i = top; i > 0; --i) {
      const int symbol = stack.lines[i].symbol;
      if (symbol >= a.ntokens) continue;
      const std::string_view construct = construct_opened_by(a.display_name(symbol));
      if (construct.empty()) continue;
      ctx.abandoned = "the input ended inside the " + std::string(construct) + " opened on line " +
                      std::to_string(stack.lines[i].line);
      return 1;
    }
    ctx.abandoned = "the input ended inside an open block";
    return 1;
  };

  auto read_token = [&] {
    const int code = next_token(ctx);
    if (positions) {
      const Span span{narrow_offset(ctx.scanner.input_offset(ctx.scanner.token_begin())),
                      narrow_offset(ctx.scanner.input_offset(ctx.scanner.token_end()))};
      if (code == LINE_TERMINATOR || code <= 0) {
        look_loc = Loc{Span{Span::kNoSpan, span.begin}, Loc::kLineEnd};
      } else {
        look_loc = Loc{span, Loc::kSymbol};
        record.tokens.push_back(span);
      }
    }
    return code;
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

    if (lookahead == kNoLookahead) lookahead = a.symbol_of(read_token());
    bool found = false;
    int action = explicit_action(a, state, lookahead, &found);
    if (!found) action = -a.defact[state];

    if (action > 0) {
      if (action == a.final_state) return 0;
      stack.values[++top] = ctx.token_value;
      stack.lines[top] = {ctx.scanner.lineno(), lookahead};
      if (positions) stack.locs[top] = look_loc;
      if (lookahead != kEndSymbol) lookahead = kNoLookahead;
      if (recovering > 0) --recovering;
      state = action;
      continue;
    }
    if (action < 0) {
      reduce(-action);
      continue;
    }

    // Syntax error.  A new one (tokens were shifted since the last) starts
    // a new skipped span.
    if (recovering < kRecoveryTokens) skipped = Span{};
    if (recovering == 0) {
      if (first_error_line == 0) {
        bool found = false;
        first_error_line = ctx.scanner.lineno();
        first_error_after_complete = explicit_action(a, state, kEndSymbol, &found) != 0;
      }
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
      if (lookahead == kEndSymbol) return abandon();
      lookahead = kNoLookahead;
      if (positions) skipped = hull(skipped, look_loc.span);
    }
    recovering = kRecoveryTokens;

    // Uncover the innermost state that acts on error.
    for (;;) {
      state = stack.states[top];
      int on_error = explicit_action(a, state, kErrorSymbol, &found);
      if (on_error > 0) {
        stack.values[++top] = ctx.token_value;
        stack.lines[top] = {ctx.scanner.lineno(), kErrorSymbol};
        if (positions) stack.locs[top] = Loc{skipped, Loc::kError};
        state = on_error;
        break;
      }
      if (on_error < 0) {
        reduce(-on_error);
        break;
      }
      if (top == 0) return abandon();
      // What is popped was skipped.
      if (positions) skipped = hull(skipped, stack.locs[top].span);
      --top;
    }
  }
}

}  // namespace qv
