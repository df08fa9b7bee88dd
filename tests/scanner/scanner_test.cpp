// The Scanner object itself: the slots each token writes, the end-of-input
// sequence over several inputs, and independent scanners on two threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "dump_helpers.h"
#include "scanner/tokens.h"

namespace qv::test {
namespace {

struct Fixture {
  TextPool pool;
  SemanticValue value;
  Scanner scanner{pool, value};
  std::unique_ptr<Input> input;

  void start(std::string source) {
    input = Input::from_string(std::move(source));
    scanner.restart(input.get());
  }
  std::string text(Text t) { return t ? std::string(pool.view(t)) : std::string("<null>"); }
};

TEST(Scanner, TokensWriteOnlyTheirOwnSlots) {
  Fixture f;
  f.value.slot[4].num = 77;
  f.start("x = 1 \"q\"c #1/2/2003#");
  ASSERT_EQ(f.scanner.lex(), IDENTIFIER);
  EXPECT_EQ(f.text(f.value.text()), "x");
  ASSERT_EQ(f.scanner.lex(), '=');
  EXPECT_EQ(f.text(f.value.text()), "x");
  ASSERT_EQ(f.scanner.lex(), INTEGRAL_LITERAL);
  EXPECT_EQ(f.value.sign(), nullptr);
  EXPECT_EQ(f.text(f.value.value()), "1");
  EXPECT_EQ(f.value.exponent(), nullptr);
  EXPECT_EQ(f.value.type_char(), nullptr);
  EXPECT_EQ(f.value.slot[4].num, 77);
  // A character literal replaces only the low byte of slot 0.
  f.value.slot[0].num = 0x12345600;
  ASSERT_EQ(f.scanner.lex(), CHARACTER_LITERAL);
  EXPECT_EQ(f.value.slot[0].num, 0x12345671);
  EXPECT_EQ(f.value.slot[4].num, 77);
  ASSERT_EQ(f.scanner.lex(), DATE_LITERAL);
  EXPECT_EQ(f.value.slot[4].num, 0);
  ASSERT_EQ(f.scanner.lex(), LINE_TERMINATOR);
  EXPECT_EQ(f.value.year(), 2003);
}

TEST(Scanner, TokenTextAfterGivingBack) {
  Fixture f;
  f.start("Me!Item");
  ASSERT_EQ(f.scanner.lex(), ME);
  EXPECT_STREQ(f.scanner.token_text(), "Me");
  EXPECT_EQ(f.scanner.token_length(), 2u);
  ASSERT_EQ(f.scanner.lex(), '!');
  ASSERT_EQ(f.scanner.lex(), IDENTIFIER);
  EXPECT_STREQ(f.scanner.token_text(), "Item");
}

TEST(Scanner, EndOfInputSequence) {
  Fixture f;
  f.start("a");
  EXPECT_EQ(f.scanner.lex(), IDENTIFIER);
  EXPECT_EQ(f.scanner.lex(), LINE_TERMINATOR);
  EXPECT_EQ(f.scanner.lex(), END_OF_INPUT);
  // Asking again reads the exhausted input again.
  EXPECT_EQ(f.scanner.lex(), LINE_TERMINATOR);
  EXPECT_EQ(f.scanner.lex(), END_OF_INPUT);

  // A scan that stops after the final LINE_TERMINATOR leaves the next input
  // ending with the end code alone.
  f.start("b");
  EXPECT_EQ(f.scanner.lex(), IDENTIFIER);
  EXPECT_EQ(f.scanner.lex(), LINE_TERMINATOR);
  f.start("#If c");
  EXPECT_EQ(f.scanner.lex(), IF_DIRECTIVE);
  EXPECT_EQ(f.scanner.lex(), IDENTIFIER);
  EXPECT_EQ(f.scanner.lex(), END_OF_INPUT);
}

TEST(Scanner, LineCounterIsTheCallersToSet) {
  Fixture f;
  f.scanner.set_lineno(40);
  f.start("a\nb");
  EXPECT_EQ(f.scanner.lex(), IDENTIFIER);
  EXPECT_EQ(f.scanner.lineno(), 40);
  EXPECT_EQ(f.scanner.lex(), LINE_TERMINATOR);
  EXPECT_EQ(f.scanner.lineno(), 41);
  f.scanner.set_lineno(1);
  f.start("c");
  EXPECT_EQ(f.scanner.lex(), IDENTIFIER);
  EXPECT_EQ(f.scanner.lineno(), 1);
}

TEST(Scanner, TwoScannersOnTwoThreads) {
  std::string a, b;
  for (int i = 0; i < 3000; ++i) {
    a += "Dim x" + std::to_string(i) + " As Integer = -" + std::to_string(i) + " ' note\r\n";
    b += "#If B Then\n  s = \"" + std::string(i % 50, 'z') + "\" & #1/2/2003# : y = y-&H1F\n#End If\n";
  }
  const std::string expect_a = dump(a);
  const std::string expect_b = dump(b);
  std::string got_a, got_b;
  std::thread ta([&] {
    for (int k = 0; k < 3; ++k) got_a = dump(a);
  });
  std::thread tb([&] {
    for (int k = 0; k < 3; ++k) got_b = dump(b);
  });
  ta.join();
  tb.join();
  EXPECT_EQ(got_a, expect_a);
  EXPECT_EQ(got_b, expect_b);
  EXPECT_NE(expect_a.find("3001\tLINE_TERMINATOR"), std::string::npos);
  EXPECT_NE(expect_b.find("\tIF_DIRECTIVE\t#If"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
