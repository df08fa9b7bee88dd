// The packed LALR(1) tables of a grammar and the engine that runs them.
#pragma once

#include <span>
#include <string_view>

#include "parser/context.h"

namespace qv {

class Actions;

// Tables in the generator's packed form.  Symbols 0 .. ntokens-1 are the
// terminals (0 end of input, 1 error, 2 undefined); the others are
// nonterminals.  Rules are numbered from 1; rule 0 accepts.
struct Automaton {
  std::span<const int> pact;       // per state: base of its row in table, or pact_ninf
  std::span<const int> defact;     // per state: default reduction, 0 for none
  std::span<const int> pgoto;      // per nonterminal: base of its goto row
  std::span<const int> defgoto;    // per nonterminal: the most common goto
  std::span<const int> table;      // > 0 shift, < 0 reduce, table_ninf error
  std::span<const int> check;      // the symbol (or state, for gotos) owning a table slot
  std::span<const int> r1;         // per rule: left-hand symbol
  std::span<const int> r2;         // per rule: right-hand length
  std::span<const int> translate;  // token code -> terminal symbol
  std::span<const int> toknum;     // terminal symbol -> token code
  std::span<const char* const> tname;  // symbol names as the grammar writes them
  int pact_ninf;
  int table_ninf;
  int last;
  int final_state;
  int ntokens;
  int nstates;
  int nrules;

  // The terminal of a scanner code.
  int symbol_of(int code) const;
  // The name that messages show for a symbol: the grammar name, with the
  // special terminals shown as "$", "error" and "$undefined.".
  std::string_view display_name(int symbol) const;
};

// Parses ctx's scanner input by a's tables.
ParseResult run_automaton(Context& ctx, const Automaton& a, Actions& actions);

// The tables of the translator's base grammar, and of the base plus the
// extension rules.
const Automaton& grammar_automaton();
const Automaton& extended_automaton();
const Automaton& automaton_for(Language language);

// Parses by one grammar regardless of ctx's language setting.
ParseResult default_parse(Context& ctx);
ParseResult extended_parse(Context& ctx);

// Records one syntax-error report of the current file in ctx.
void report_parse_error(Context& ctx, std::string_view message);
// The same for a given line and token text.
void report_parse_error_at(Context& ctx, int line, std::string_view token, std::string_view message);
// Source text as a report quotes it: its first 80 bytes (never half a UTF-8
// character), then "…" when there was more.
std::string clip_source(std::string_view text);

}  // namespace qv
