// The table-driven LALR(1) parse loop with its error recovery and messages.

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "parser/actions.h"
#include "parser/automaton.h"
#include "parser/conditional.h"
#include "runtime/fragments.h"
#include "runtime/visible.h"
#include "scanner/tokens.h"

namespace qv {

namespace {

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
// by the negated rule, 0 error.  This and goto_state are inlined: the parse
// loop calls them for every token and reduction (3% of its instructions as
// calls).
[[gnu::always_inline]] inline int explicit_action(const Automaton& a, int state, int symbol, bool* found) {
  int base = a.pact[state];
  *found = false;
  if (base == a.pact_ninf) return 0;
  int index = base + symbol;
  if (index < 0 || index > a.last || a.check[index] != symbol) return 0;
  *found = true;
  int value = a.table[index];
  return value == a.table_ninf ? 0 : value;
}

[[gnu::always_inline]] inline int goto_state(const Automaton& a, int state, int lhs) {
  int nonterminal = lhs - a.ntokens;
  int index = a.pgoto[nonterminal] + state;
  if (index >= 0 && index <= a.last && a.check[index] == state) return a.table[index];
  return a.defgoto[nonterminal];
}

// The tokens the scanner never returns (the recovery's own) are left out of
// the expected ones.
std::string syntax_error_message(const Automaton& a, int state, int lookahead, std::array<int, 2> unlisted) {
  std::vector<int> expected;
  for (int symbol = 0; symbol < a.ntokens; ++symbol) {
    if (symbol == unlisted[0] || symbol == unlisted[1]) continue;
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

// The parse run ahead on the state stack alone, without actions: whether
// tokens would be taken from the current configuration.  The real stack is
// only read; states pushed by the probe live in a small vector of its own.
class Probe {
 public:
  Probe(const Automaton& a, const std::int16_t* states, std::size_t top)
      : a_(a), states_(states), floor_(top + 1) {}

  // Carries out the reductions that symbol calls for and shifts it; false
  // when the symbol is a syntax error there.  Accepting counts as a shift.
  bool shift(int symbol) {
    // Reductions end: every one of them is finite in an LALR table.
    for (;;) {
      const int s = top_state();
      int action = 0;
      if (a_.pact[s] == a_.pact_ninf) {
        action = -a_.defact[s];
      } else {
        bool found = false;
        action = explicit_action(a_, s, symbol, &found);
        if (!found) action = -a_.defact[s];
      }
      if (action > 0) {
        above_.push_back(action);
        return true;
      }
      if (action == 0) return false;
      const int rule = -action;
      pop(static_cast<std::size_t>(a_.r2[rule]));
      above_.push_back(goto_state(a_, top_state(), a_.r1[rule]));
    }
  }

  // The depth of the probe's stack (entries of the real one it still uses).
  std::size_t floor() const { return floor_; }

 private:
  int top_state() const { return above_.empty() ? states_[floor_ - 1] : above_.back(); }
  void pop(std::size_t n) {
    while (n > 0 && !above_.empty()) {
      above_.pop_back();
      --n;
    }
    floor_ -= n;
  }

  const Automaton& a_;
  const std::int16_t* states_;
  std::size_t floor_;
  std::vector<int> above_;
};

// Block ends that recovery may insert: the end keyword, the keyword that
// opens the block, the block's name in messages and MissingEnd, and the
// text the inserted keyword carries.
struct BlockEnd {
  int end;
  int opener;
  const char* kind;
  const char* spelling;
};

constexpr BlockEnd kBlockEnds[] = {
    {END_IF, IF, "If", "End If"},
    {NEXT, FOR, "For", "Next"},
    {LOOP, DO, "Do", "Loop"},
    {END_WHILE, WHILE, "While", "End While"},
    {END_SELECT, SELECT, "Select", "End Select"},
    {END_TRY, TRY, "Try", "End Try"},
    {END_WITH, WITH, "With", "End With"},
    {END_SYNCLOCK, SYNCLOCK, "SyncLock", "End SyncLock"},
    {END_USING, USING, "Using", "End Using"},
    {END_GET, GET, "Get", "End Get"},
    {END_SET, SET, "Set", "End Set"},
    {END_ADDHANDLER, ADDHANDLER, "AddHandler", "End AddHandler"},
    {END_REMOVEHANDLER, REMOVEHANDLER, "RemoveHandler", "End RemoveHandler"},
    {END_RAISEEVENT, RAISEEVENT, "RaiseEvent", "End RaiseEvent"},
    {END_SUB, SUB, "Sub", "End Sub"},
    {END_FUNCTION, FUNCTION, "Function", "End Function"},
    {END_OPERATOR, OPERATOR, "Operator", "End Operator"},
    {END_PROPERTY, PROPERTY, "Property", "End Property"},
    {END_EVENT, EVENT, "Event", "End Event"},
    {END_ENUM, ENUM, "Enum", "End Enum"},
    {END_STRUCTURE, STRUCTURE, "Structure", "End Structure"},
    {END_INTERFACE, INTERFACE, "Interface", "End Interface"},
    {END_CLASS, CLASS, "Class", "End Class"},
    {END_MODULE, MODULE, "Module", "End Module"},
    {END_NAMESPACE, NAMESPACE, "Namespace", "End Namespace"},
};

// Keywords inside a block that belong to an outer one when they meet an
// inner block: the opener of the block they belong to.
constexpr std::pair<int, int> kMiddleKeywords[] = {
    {ELSE, IF}, {ELSEIF, IF}, {CASE, SELECT}, {CATCH, TRY}, {FINALLY, TRY},
};

// What the engine hands the parser in place of scanned tokens.
struct VirtualToken {
  int symbol;
  SemanticValue value;
  // 1 for a token that stands for what follows a line end: the line
  // numbers of the reductions it causes are those of the next line.
  int line_bias = 0;
  // Inserted tokens stand for no source text; a stray End for its own.
  Loc loc{};
};

// Recovery of the extended language, for a grammar that has the
// MISSING_END token: blocks left open are closed, `Next j, i` ends both
// loops, and the end of the input always completes the parse.
class Mender {
 public:
  Mender(Context& ctx, const Automaton& a) : ctx_(ctx), a_(a) {
    missing_end_ = a.symbol_of(MISSING_END);
    stray_end_ = a.symbol_of(STRAY_END);
    enabled_ = missing_end_ != kUndefinedSymbol && stray_end_ != kUndefinedSymbol;
    if (!enabled_) return;
    line_terminator_ = a.symbol_of(LINE_TERMINATOR);
    next_ = a.symbol_of(NEXT);
    comma_ = a.symbol_of(',');
    for (std::size_t symbol = a.ntokens; symbol < a.tname.size(); ++symbol) {
      if (std::string_view(a.tname[symbol]) == "block_opt") block_opt_ = static_cast<int>(symbol);
    }
    // Looked up for every token read: a table by terminal.
    end_openers_.assign(static_cast<std::size_t>(a.ntokens), 0);
    openers_.assign(static_cast<std::size_t>(a.ntokens), 0);
    for (const auto& [keyword, opener] : kMiddleKeywords) openers_[a.symbol_of(keyword)] = opener;
    for (const BlockEnd& e : kBlockEnds) {
      end_openers_[a.symbol_of(e.end)] = e.opener;
      openers_[a.symbol_of(e.end)] = e.opener;
    }
  }

  bool enabled() const { return enabled_; }
  // The tokens that only the recovery inserts.
  std::array<int, 2> unlisted() const {
    if (!enabled_) return {-1, -1};
    return {missing_end_, stray_end_};
  }

  // An End, Next or Loop (or an Else, ElseIf, Case, Catch or Finally) that
  // the parse cannot take here and whose block is not open on the stack:
  // reported; the caller skips the rest of its line and hands it to the
  // parser as STRAY_END, an error line.
  bool is_stray_end(const ParseStack& stack, std::size_t top, int lookahead) {
    if (!enabled_) return false;
    const int opener = opener_of(lookahead);
    if (opener == 0 || Probe(a_, stack.states, top).shift(lookahead)) return false;
    if (!Probe(a_, stack.states, top).shift(stray_end_)) return false;
    if (innermost(stack, top, a_.symbol_of(opener)) != 0) return false;
    std::string message = "'";
    message += ctx_.scanner.token();
    message += end_opener_of(lookahead) != 0 ? "' closes no open '" : "' stands in no open '";
    message += kind_of(opener);
    message += "'";
    report_parse_error(ctx_, message);
    return true;
  }

  // The tokens to take before the next scanned one, first at the back.
  std::vector<VirtualToken> pending;

  // The stray End, taken after the line end that the look-ahead now holds
  // (or, should the input end without one, after an inserted line end).
  void queue_stray_end(Text text, Loc loc, bool add_line_end) {
    if (add_line_end) push_virtual(line_terminator_, "");
    VirtualToken t{stray_end_, {}, 0, loc};
    t.value.text() = text;
    pending.push_back(t);
  }

  // `Next j, i`: a ',' after the names of a Next whose loop sits inside
  // another For becomes the end of that Next's line and a Next of its own,
  // so each loop ends, innermost first.
  bool split_next(const ParseStack& stack, std::size_t top, int lookahead) {
    if (!enabled_ || lookahead != comma_) return false;
    constexpr std::size_t kNameDepth = 64;  // entries a Next's names may take
    std::size_t at = top;
    for (std::size_t seen = 0; at > 1 && seen < kNameDepth; --at, ++seen) {
      if (stack.lines[at].symbol == next_) break;
    }
    if (at <= 1 || stack.lines[at].symbol != next_) return false;
    const int before = stack.lines[at - 1].symbol;
    if (before != block_opt_ && before != kErrorSymbol) return false;
    Probe probe(a_, stack.states, top);
    if (!probe.shift(line_terminator_) || probe.floor() >= at || !probe.shift(next_)) return false;
    push_virtual(next_, "Next", 1);
    push_virtual(line_terminator_, "", 1);
    return true;
  }

  // At a syntax error on the end of input or on a keyword that ends or
  // continues a block further out: closes the innermost open block with its
  // end keyword and a MissingEnd.  False when no block end fits.
  bool close_block(const ParseStack& stack, std::size_t top, int lookahead) {
    if (!enabled_) return false;
    const int belongs_to = opener_of(lookahead);
    if (lookahead != kEndSymbol && belongs_to == 0) return false;
    const BlockEnd* best = nullptr;
    std::size_t best_at = 0;
    for (const BlockEnd& e : kBlockEnds) {
      // The probe first: it is short, the walk down the stack is not.
      Probe probe(a_, stack.states, top);
      if (!probe.shift(a_.symbol_of(e.end)) || !probe.shift(missing_end_)) continue;
      const std::size_t at = innermost(stack, top, a_.symbol_of(e.opener));
      if (at == 0 || (best != nullptr && at <= best_at)) continue;
      best = &e;
      best_at = at;
    }
    if (best == nullptr) return false;
    // An End or middle keyword closes inner blocks only when its own block
    // is open further out; a stray one is left to the error rules.
    if (lookahead != kEndSymbol) {
      const std::size_t own = innermost(stack, best_at - 1, a_.symbol_of(belongs_to));
      if (own == 0) return false;
    }
    const char* kind = best->kind;
    if (best->end == NEXT && best_at < top && stack.lines[best_at + 1].symbol == a_.symbol_of(EACH)) {
      kind = "For Each";
    }
    const int opened = stack.lines[best_at].line;
    std::string message = "'";
    message += kind;
    message += "' opened on line ";
    message += std::to_string(opened);
    message += " is not closed";
    report_parse_error(ctx_, message);
    TextPool& pool = ctx_.pool;
    VirtualToken missing{missing_end_, {}, 0, Loc{}};
    missing.value.text() = pool.join({"<MissingEnd Block='", pool.literal(kind), "' OpeningLine='",
                                      int_to_string(pool, opened), "'/>"});
    pending.push_back(missing);
    push_virtual(a_.symbol_of(best->end), best->spelling);
    return true;
  }

  // At a syntax error on the end of input that no block end mends: the
  // first of a closing bracket, '>' or a line end that the parse takes,
  // else entries are given up (their text is lost) down to where the end
  // of the input, a block end or one of those tokens is taken.  Each token
  // is tried once per configuration, so the parse ends.
  bool complete_at_end(std::size_t& top) {
    if (!enabled_) return false;
    struct Closing {
      int symbol;
      const char* spelling;
    };
    const Closing closings[] = {
        {a_.symbol_of(')'), ")"}, {a_.symbol_of('}'), "}"}, {a_.symbol_of('>'), ">"}, {line_terminator_, ""}};
    for (bool popped = false;; popped = true) {
      if (popped) {
        if (Probe(a_, stack_->states, top).shift(kEndSymbol)) return true;
        if (close_block(*stack_, top, kEndSymbol)) return true;
      }
      if (insertions_ < kMaxInsertions) {
        for (const Closing& c : closings) {
          const Tried here{top, stack_->states[top], c.symbol};
          if (!tried_.insert(here).second) continue;
          if (try_insert(top, c.symbol, c.spelling)) {
            ++insertions_;
            return true;
          }
        }
      }
      if (top == 0) return false;
      --top;
    }
  }

  void attach(const ParseStack& stack) { stack_ = &stack; }

 private:
  bool try_insert(std::size_t top, int symbol, const char* spelling) {
    Probe probe(a_, stack_->states, top);
    if (!probe.shift(symbol)) return false;
    push_virtual(symbol, spelling);
    return true;
  }

  void push_virtual(int symbol, const char* spelling, int line_bias = 0) {
    VirtualToken t{symbol, {}, line_bias, Loc{}};
    t.value.text() = ctx_.pool.literal(spelling);
    pending.push_back(t);
  }

  const char* kind_of(int opener) const {
    for (const BlockEnd& e : kBlockEnds) {
      if (e.opener == opener) return e.kind;
    }
    return "";
  }

  // The opener whose block an end keyword ends; 0 for none.
  int end_opener_of(int symbol) const {
    return symbol >= 0 && symbol < a_.ntokens ? end_openers_[static_cast<std::size_t>(symbol)] : 0;
  }

  // The opener whose block a keyword ends or continues; 0 for none.
  int opener_of(int symbol) const {
    return symbol >= 0 && symbol < a_.ntokens ? openers_[static_cast<std::size_t>(symbol)] : 0;
  }

  // The highest entry at or below from entered by symbol; 0 for none.
  std::size_t innermost(const ParseStack& stack, std::size_t from, int symbol) const {
    for (std::size_t at = from; at > 0; --at) {
      if (stack.lines[at].symbol == symbol) return at;
    }
    return 0;
  }

  Context& ctx_;
  const Automaton& a_;
  const ParseStack* stack_ = nullptr;
  bool enabled_ = false;
  int missing_end_ = kUndefinedSymbol;
  int stray_end_ = kUndefinedSymbol;
  int line_terminator_ = kUndefinedSymbol;
  int next_ = kUndefinedSymbol;
  int comma_ = kUndefinedSymbol;
  // By terminal: the opener of the block it ends (end_openers_), or ends or
  // continues (openers_); 0 for none.
  std::vector<int> end_openers_;
  std::vector<int> openers_;
  int block_opt_ = -1;
  // Each token is tried once per stack depth and state; after
  // kMaxInsertions only entries are given up, so the end is reached.
  struct Tried {
    std::size_t top;
    int state;
    int symbol;
    auto operator<=>(const Tried&) const = default;
  };
  static constexpr int kMaxInsertions = 4 * static_cast<int>(kMaxDepth);
  std::set<Tried> tried_;
  int insertions_ = 0;
};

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
  record.token_line = static_cast<int>(at.line);
  record.column = static_cast<int>(at.column);
  std::string report = "ERROR DETECTED(";
  report += ctx.file_name.get();
  report += " line ";
  report += std::to_string(line);
  report += "): \n  ";
  report += message;
  std::string shown;
  // A report goes to a terminal; tab and line feed pass.
  append_visible(shown, clip_source(token), LineFeeds::Keep);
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

namespace {

// One loop for each mode: with the mode a constant, a plain parse carries
// none of the positions' tests and stores.
template <bool positions>
ParseResult run(Context& ctx, const Automaton& a, Actions& actions) {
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
  std::optional<PositionSymbols> symbols;
  if constexpr (positions) symbols.emplace(a);
  PositionRecord& record = ctx.positions;
  Loc look_loc;
  Span skipped;
  stack.locs[0] = Loc{};

  // The recovery of the extended language (a grammar with MISSING_END).
  Mender mender(ctx, a);
  mender.attach(stack);
  bool end_reported = false;
  bool mend = true;

  // The span a reduction stands for: its symbols' spans joined; core
  // leaves out the blank, comment and directive lines that follow it.
  Span core;
  // Inlined into the reduction, as the reduction is into the loop.
  auto reduction_span = [&](int rule, int length) __attribute__((always_inline)) {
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

  // Inlined at each of its three calls: as a call, the loop's state went
  // through the closure on every reduction (7% of a plain translation's
  // instructions).
  auto reduce = [&](int rule) __attribute__((always_inline)) {
    int length = a.r2[rule];
    // A rule without an action passes its first symbol's record on.
    SemanticValue result = length > 0 ? stack.values[top + 1 - length] : SemanticValue{};
    if constexpr (positions) {
      actions.stack_values = stack.values;
      actions.stack_locs = stack.locs;
    }
    const int line = length > 0 ? stack.lines[top + 1 - length].line : ctx.scanner.lineno();
    actions.run(rule, &stack.values[top], result);
    Loc loc;
    if constexpr (positions) {
      loc.span = reduction_span(rule, length);
      if (a.r1[rule] == symbols->trailing_lines) loc.kind = Loc::kTrailingLines;
      const Text text = result.text();
      // Each text that reaches the document carries the core span it stands
      // for, unless it is already marked with that span (a rule passing its
      // one symbol on).
      if (a.r1[rule] != symbols->number && text != nullptr && ctx.pool.length(text) > 0) {
        const std::uint32_t mark = TextPool::mark_of(text);
        // A text that only joins its symbols' texts (a list growing, a
        // symbol passed on) adds no element: the marks inside it suffice.
        std::array<Text, 16> texts;
        std::size_t n = 0;
        for (int k = 0; k < length && n < texts.size(); ++k) {
          const std::size_t entry = top + 1 - static_cast<std::size_t>(length) + static_cast<std::size_t>(k);
          if (stack.lines[entry].symbol >= a.ntokens && stack.lines[entry].symbol != symbols->number) {
            texts[n++] = stack.values[entry].text();
          }
        }
        const bool joins = TextPool::only_joins(text, std::span<const Text>(texts.data(), n));
        if (!joins && (mark == 0 || !(record.marks[mark] == core))) {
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
    if constexpr (positions) stack.locs[top] = loc;
  };
  // Why the parse is abandoned, for the caller's message.
  auto abandon = [&] {
    if (first_error_after_complete) {
      ctx.abandoned = "the text from line " + std::to_string(first_error_line) +
                      " on, after the last complete declaration, could not be parsed";
      return ParseResult::Abandoned;
    }
    for (std::size_t i = top; i > 0; --i) {
      const int symbol = stack.lines[i].symbol;
      if (symbol >= a.ntokens) continue;
      const std::string_view construct = construct_opened_by(a.display_name(symbol));
      if (construct.empty()) continue;
      ctx.abandoned = "the input ended inside the " + std::string(construct) + " opened on line " +
                      std::to_string(stack.lines[i].line);
      return ParseResult::Abandoned;
    }
    ctx.abandoned = "the input ended inside an open block";
    return ParseResult::Abandoned;
  };

  // The caller's keep_going, asked once per this many tokens: well under a
  // millisecond apart, and nothing against the parse.
  constexpr std::uint32_t kTokensPerAsk = 4096;
  std::uint32_t until_asked = kTokensPerAsk;
  auto read_token = [&] {
    if (ctx.settings.keep_going && --until_asked == 0) {
      until_asked = kTokensPerAsk;
      if (!ctx.settings.keep_going()) throw std::runtime_error("the translation was stopped");
    }
    const int code = next_token(ctx);
    if constexpr (positions) {
      std::uint64_t begin, end;
      ctx.scanner.token_in_input(&begin, &end);
      const Span span{narrow_offset(begin), narrow_offset(end)};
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
      return ParseResult::StackOverflow;
    }

    // A state whose only action is one reduction reduces without reading.
    if (a.pact[state] == a.pact_ninf && a.defact[state] != 0) {
      reduce(a.defact[state]);
      continue;
    }

    // The next token: one the recovery inserted, else the scanner's.
    const bool inserted = !mender.pending.empty();
    if (!inserted && lookahead == kNoLookahead) {
      lookahead = a.symbol_of(read_token());
      if (mender.split_next(stack, top, lookahead)) {
        lookahead = kNoLookahead;
        continue;
      }
      if (mender.is_stray_end(stack, top, lookahead)) {
        // The rest of the stray End's line is skipped; its line end stays.
        const Text text = ctx.pool.copy(ctx.scanner.token());
        Loc loc = look_loc;
        do {
          lookahead = a.symbol_of(read_token());
          // The error line spans what it skips (a line end's span is none).
          if (positions && lookahead != kEndSymbol) loc.span = hull(loc.span, look_loc.span);
        } while (lookahead != a.symbol_of(LINE_TERMINATOR) && lookahead != kEndSymbol);
        mender.queue_stray_end(text, loc, lookahead == kEndSymbol);
        continue;
      }
    }
    const int symbol = inserted ? mender.pending.back().symbol : lookahead;
    ctx.line_bias = inserted ? mender.pending.back().line_bias : 0;
    bool found = false;
    int action = explicit_action(a, state, symbol, &found);
    if (!found) action = -a.defact[state];

    if (action > 0) {
      if (action == a.final_state) return ParseResult::Accepted;
      if (inserted) {
        stack.values[++top] = mender.pending.back().value;
        stack.lines[top] = {ctx.scanner.lineno(), symbol};
        if constexpr (positions) stack.locs[top] = mender.pending.back().loc;
        mender.pending.pop_back();
      } else {
        stack.values[++top] = ctx.token_value;
        stack.lines[top] = {ctx.scanner.lineno(), lookahead};
        if constexpr (positions) stack.locs[top] = look_loc;
        if (lookahead != kEndSymbol) lookahead = kNoLookahead;
      }
      if (recovering > 0) --recovering;
      mend = true;
      state = action;
      continue;
    }
    if (action < 0) {
      reduce(-action);
      continue;
    }

    if (inserted) {
      // The probe and the engine read the same tables, so this does not
      // happen; should it, the scanned token meets the ordinary recovery.
      mender.pending.clear();
      mend = false;
      continue;
    }

    // Open blocks before an End of an outer block or the end of the input.
    if (mend && mender.close_block(stack, top, lookahead)) continue;
    if (mender.enabled() && lookahead == kEndSymbol) {
      // The end of the input completes the parse: nothing is abandoned.
      if (recovering == 0 && !end_reported) {
        report_parse_error(ctx, syntax_error_message(a, state, lookahead, mender.unlisted()));
      }
      end_reported = true;
      recovering = kRecoveryTokens;
      const std::size_t before = top;
      if (!mender.complete_at_end(top)) return abandon();
      // What is given up was skipped.
      if constexpr (positions) {
        Span gone{};
        for (std::size_t i = top + 1; i <= before; ++i) gone = hull(gone, stack.locs[i].span);
        skipped = hull(skipped, gone);
        if (!gone.none()) record.given_up.push_back(gone);
      }
      state = stack.states[top];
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
        message = syntax_error_message(a, state, lookahead, mender.unlisted());
      } catch (const std::bad_alloc&) {
        message = "parse error; also virtual memory exhausted";
      }
      report_parse_error(ctx, message);
    }
    if (recovering == kRecoveryTokens) {
      // Nothing was shifted since the last error: drop the token that failed.
      if (lookahead == kEndSymbol) return abandon();
      lookahead = kNoLookahead;
      if constexpr (positions) skipped = hull(skipped, look_loc.span);
    }
    recovering = kRecoveryTokens;

    // Uncover the innermost state that acts on error.
    for (;;) {
      state = stack.states[top];
      int on_error = explicit_action(a, state, kErrorSymbol, &found);
      if (on_error > 0) {
        stack.values[++top] = ctx.token_value;
        stack.lines[top] = {ctx.scanner.lineno(), kErrorSymbol};
        if constexpr (positions) stack.locs[top] = Loc{skipped, Loc::kError};
        state = on_error;
        break;
      }
      if (on_error < 0) {
        reduce(-on_error);
        break;
      }
      if (top == 0) return abandon();
      // What is popped was skipped.
      if constexpr (positions) skipped = hull(skipped, stack.locs[top].span);
      --top;
    }
  }
}

}  // namespace

ParseResult run_automaton(Context& ctx, const Automaton& a, Actions& actions) {
  return ctx.settings.positions ? run<true>(ctx, a, actions) : run<false>(ctx, a, actions);
}

}  // namespace qv
