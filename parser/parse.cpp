// The choice of grammar for one translation.

#include "parser/automaton.h"
#include "parser/context.h"

namespace qv {

const Automaton& automaton_for(Language language) {
  return language == Language::Extended ? extended_automaton() : grammar_automaton();
}

ParseResult parse(Context& ctx) {
  return ctx.settings.language == Language::Extended ? extended_parse(ctx) : default_parse(ctx);
}

}  // namespace qv
