                                                            -*- C++ -*-
# Bison skeleton that emits only what the parse engine needs from a grammar:
# the packed tables, the symbol names, the token translation, the rule
# lengths and left-hand sides, and the rule actions as one member function.
# The parse loop itself lives in parser/engine.cpp.

m4_include(b4_skeletonsdir/[c.m4])

m4_define([b4_null], [nullptr])

# The grammar's entry points: default_parse() and grammar_automaton() for
# the default prefix, PREFIX_parse() and PREFIX_automaton() otherwise.
m4_define([qv_name],
[m4_if(b4_prefix, [yy], [$2], [b4_prefix[_]$1])])

# A right-hand record is counted back from the top of the value stack.
m4_define([b4_rhs_value],
[yytop@{b4_subtract([$2], [$1])@}.m4_ifval([$4], [$4], [text])()])
m4_define([b4_lhs_value],
[yyval.m4_ifval([$2], [$2], [text])()])

# Every table as plain int: the engine reads them through one type.
m4_define([qv_table],
[constexpr int yy$1[[]] = {
  $2
};
])

b4_output_begin([b4_parser_file_name])
[// Generated from the grammar; do not edit.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "parser/actions.h"
#include "parser/automaton.h"

]b4_user_pre_prologue[
]b4_user_post_prologue[
namespace qv {
namespace {

]b4_integral_parser_tables_map([qv_table])[
]qv_table([translate], [b4_translate])[
]qv_table([toknum], [b4_toknum])[
constexpr const char* yytname[] = {
  ]b4_tname[
};

// The line-number attribute, evaluated when the action runs.
#define LN (line_number())
// The rule actions' joins keep their markup in shapes (actions.h).
#define J(...) QV_JOIN(__VA_ARGS__)

class RuleActions final : public Actions {
 public:
  using Actions::Actions;

  void run(int yyrule, SemanticValue* yytop, SemanticValue& yyval) override {
    (void)yytop;
    (void)yyval;
    switch (yyrule) {
]b4_user_actions[
      default:
        break;
    }
  }
};

#undef J
#undef LN

template <typename T, std::size_t N>
constexpr std::span<const int> span_of(const T (&a)[N]) {
  return {a, N};
}

constexpr Automaton yyautomaton = {
    .pact = span_of(yypact),
    .defact = span_of(yydefact),
    .pgoto = span_of(yypgoto),
    .defgoto = span_of(yydefgoto),
    .table = span_of(yytable),
    .check = span_of(yycheck),
    .r1 = span_of(yyr1),
    .r2 = span_of(yyr2),
    .translate = span_of(yytranslate),
    .toknum = span_of(yytoknum),
    .tname = {yytname, std::size(yytname) - 1},
    .pact_ninf = ]b4_pact_ninf[,
    .table_ninf = ]b4_table_ninf[,
    .last = ]b4_last[,
    .final_state = ]b4_final_state_number[,
    .ntokens = ]b4_tokens_number[,
    .nstates = ]b4_states_number[,
    .nrules = ]b4_rules_number[,
};

}  // namespace

const Automaton& ]qv_name([automaton], [grammar_automaton])[() { return yyautomaton; }

ParseResult ]qv_name([parse], [default_parse])[(Context& ctx) {
  RuleActions actions(ctx);
  return run_automaton(ctx, yyautomaton, actions);
}

}  // namespace qv
]b4_output_end
