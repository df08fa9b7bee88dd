// The terminals of the grammar's tables: numbering, names and the
// translation of scanner codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/automaton.h"
#include "scanner/scanner.h"
#include "scanner/tokens.h"

namespace qv {
namespace {

// Terminals after the named tokens 257..460, in symbol order.
const std::vector<std::string> kOperatorTerminals = {
    "'='",           "'<'",
    "'>'",           "NOT_EQUAL",
    "LESS_THAN_EQUAL", "GREATER_THAN_EQUAL",
    "IS_EXPRESSION", "ISNOT_EXPRESSION",
    "SHIFT_LEFT",    "SHIFT_RIGHT",
    "'&'",           "'+'",
    "'-'",           "'\\\\'",
    "'*'",           "'/'",
    "UNARY",         "'^'",
    "'.'",           "'!'",
    "LOWER_THAN_ELSE", "','",
    "'('",           "')'",
    "':'",           "\"IsFalse\"",
    "\"IsTrue\"",    "'{'",
    "'}'"};

TEST(Symbols, TerminalsAreNumberedInTheFixedOrder) {
  const Automaton& a = grammar_automaton();
  ASSERT_EQ(a.ntokens, 236);
  ASSERT_EQ(a.tname.size(), 512u);  // terminals and nonterminals
  EXPECT_EQ(a.display_name(0), "$");
  EXPECT_EQ(a.display_name(1), "error");
  EXPECT_EQ(a.display_name(2), "$undefined.");
  for (int code = 257; code <= 460; ++code) {
    int symbol = code - 254;
    EXPECT_EQ(a.display_name(symbol), token_display_name(code)) << "symbol " << symbol;
    EXPECT_EQ(a.toknum[symbol], code) << "symbol " << symbol;
  }
  for (int i = 0; i < static_cast<int>(kOperatorTerminals.size()); ++i) {
    EXPECT_EQ(a.display_name(207 + i), kOperatorTerminals[i]) << "symbol " << 207 + i;
  }
  EXPECT_EQ(a.display_name(a.ntokens), "$accept");
  EXPECT_EQ(a.display_name(a.ntokens + 1), "start");
}

// The names generated from the %token lines (the token dump's) against the
// names bison gives the same codes in its tables (the messages').
TEST(Symbols, EveryScannerCodeShowsUnderTheScannersName) {
  const Automaton& a = grammar_automaton();
  for (int code = 0; code <= 480; ++code) {
    if (code == ERROR_TOKEN) continue;  // the scanner never returns it
    EXPECT_EQ(a.display_name(a.symbol_of(code)), token_display_name(code)) << "code " << code;
  }
  EXPECT_EQ(a.symbol_of(ERROR_TOKEN), 1);
  EXPECT_EQ(a.symbol_of('#'), 2);
  EXPECT_EQ(a.symbol_of(100000), 2);
}

TEST(Symbols, TablesHaveTheExpectedSize) {
  const Automaton& a = grammar_automaton();
  // 1663 LR(0) item sets plus the generator's own accepting state.
  EXPECT_EQ(a.nstates, 1664);
  EXPECT_EQ(a.nrules, 904);  // 903 grammar rules and the accepting rule
}

// The terminals on which a state acts; empty when a default reduction
// covers every other terminal, since such a state never detects an error.
std::vector<int> expected_terminals(const Automaton& a, int state) {
  std::vector<int> out;
  if (a.defact[state] != 0 || a.pact[state] == a.pact_ninf) return out;
  for (int symbol = 0; symbol < a.ntokens; ++symbol) {
    int index = a.pact[state] + symbol;
    if (index >= 0 && index <= a.last && a.check[index] == symbol && a.table[index] != a.table_ninf) {
      out.push_back(symbol);
    }
  }
  return out;
}

TEST(Symbols, StatesThatDetectErrorsByTheirExpectedTerminals) {
  const Automaton& a = grammar_automaton();
  int by_count[6] = {};
  int shifting_error_with_default = 0;
  for (int state = 0; state < a.nstates; ++state) {
    auto expected = expected_terminals(a, state);
    if (!expected.empty()) ++by_count[std::min<std::size_t>(expected.size(), 5)];
    int on_error = a.pact[state] + 1;
    bool shifts_error = a.pact[state] != a.pact_ninf && on_error <= a.last && a.check[on_error] == 1 &&
                        a.table[on_error] > 0;
    if (shifts_error && a.defact[state] != 0) ++shifting_error_with_default;
  }
  EXPECT_EQ(by_count[1], 137);
  EXPECT_EQ(by_count[2], 37);
  EXPECT_EQ(by_count[3], 8);
  EXPECT_EQ(by_count[4], 99);
  EXPECT_EQ(by_count[5], 291);  // five or more
  EXPECT_EQ(shifting_error_with_default, 0);
}

}  // namespace
}  // namespace qv
