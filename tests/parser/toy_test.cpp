// The engine on a small grammar of its own (toy.y).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parser/automaton.h"
#include "scanner/scanner.h"
#include "tests/parser/parse_helpers.h"

namespace qv {

const Automaton& toy_automaton();
ParseResult toy_parse(Context& ctx);

namespace {

test::Parsed parse_toy(std::string source) { return test::parse_text(std::move(source), "test.vb", toy_parse); }

TEST(Toy, ParsesThroughTheDefaultReduction) {
  test::Parsed p = parse_toy("a +\nb =\nf ()\n");
  EXPECT_EQ(p.result, ParseResult::Accepted);
  EXPECT_EQ(p.output, "[plus two:a][equals two:b][call f]");
}

TEST(Toy, RecoveryCarriesOutAReductionOnError) {
  test::Parsed p = parse_toy("a -\nf ( =\nb +\n");
  EXPECT_EQ(p.result, ParseResult::Accepted);
  ASSERT_EQ(p.reports().size(), 1u);
  EXPECT_EQ(test::message_of(p.reports()[0]), "parse error, unexpected '=', expecting ')'");
  EXPECT_EQ(p.output, "[minus two:a][recovered one:f][plus two:b]");
}

TEST(Toy, AbandonsWhenNoStateActsOnError) {
  test::Parsed p = parse_toy(")\na +\n");
  EXPECT_EQ(p.result, ParseResult::Abandoned);
  ASSERT_EQ(p.reports().size(), 1u);
  EXPECT_EQ(test::message_of(p.reports()[0]), "parse error, unexpected ')', expecting $");
}

}  // namespace
}  // namespace qv
