// What reaches the recogniser: line ends, byte-order marks, UTF-16, read
// errors, interactive sources and tokens far longer than the buffer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dump_helpers.h"
#include "scanner/tokens.h"

namespace qv::test {
namespace {

std::string read_all(Input& in, std::size_t max) {
  std::string out;
  char buf[64];
  while (std::size_t n = in.read(buf, std::min(max, sizeof buf))) out.append(buf, n);
  return out;
}

TEST(Input, LineEndsAcrossReads) {
  const char* sources[] = {"a\r\nb\r\n", "a\rb\r", "\r\r\n\r", "x\r\n\r\n"};
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const std::string whole = dump(source);
    for (std::size_t chunk : {1, 2, 3}) {
      auto in = chunked(source, chunk);
      EXPECT_EQ(dump(*in).text, whole) << "chunk " << chunk;
    }
  }
  EXPECT_EQ(dump("a\r\nb\r\n"), dump("a\nb\n"));
}

TEST(Input, DecodedBytes) {
  struct Row {
    std::string raw;
    std::string decoded;
  };
  const Row rows[] = {
      {"a\r\nb", "a\nb"},
      {"a\rb\r", "a\nb\n"},
      {"\r\r\n", "\n\n"},
      {"\r\r\r", "\n\n\n"},
      {"\xEF\xBB\xBFx", "x"},
      {"x\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
      {"\xEF\xBBx", "\xEF\xBBx"},
      {"\xEF\xBB", "\xEF\xBB"},
      {"\xFF", "\xFF"},
      {"\xFFx", "\xFFx"},
      {std::string("\xFF\xFE" "a\0\r\0\n\0\xE9\0\xAC\x20", 12), "a\n\xC3\xA9\xE2\x82\xAC"},
      {std::string("\xFE\xFF\0a\0\r\0\n\xD8\x3D\xDE\x00", 12), "a\n\xF0\x9F\x98\x80"},
      // A lone surrogate or a dangling byte becomes the replacement character.
      {std::string("\xFF\xFE\x00\xDC" "b\0c", 7), "\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"\xFE\xFF", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.raw));
    EXPECT_EQ(read_all(*Input::from_string(r.raw), 64), r.decoded);
    EXPECT_EQ(read_all(*chunked(r.raw, 1), 64), r.decoded);
    EXPECT_EQ(read_all(*chunked(r.raw, 3), 1), r.decoded);
  }
}

// A code page decodes only what has no byte-order mark and is not valid
// UTF-8, after which line ends are handled as ever; each byte it cannot
// decode becomes U+FFFD, and the first is told with its offset.
TEST(Input, CodePageDecodesWhatIsNotUtf8) {
  struct Row {
    std::string code_page;
    std::string raw;
    std::string decoded;
    std::uint64_t bad_count = 0;
    std::uint64_t bad_offset = 0;
  };
  const Row rows[] = {
      {"windows-1251", "\xC8\xEC\xFF\r\n\xE0", "\xD0\x98\xD0\xBC\xD1\x8F\n\xD0\xB0"},
      {"windows-1251", "plain ASCII\r\n", "plain ASCII\n"},
      {"windows-1251", "caf\xC3\xA9", "caf\xC3\xA9"},                                // valid UTF-8 wins
      {"windows-1251", "\xEF\xBB\xBF\xE9", "\xE9"},                                  // so does a byte-order mark
      {"windows-1251", std::string("\xFF\xFE" "a\0", 4), "a"},                      // and UTF-16
      {"cp932", "\x82\xA0\x82\xA2", "\xE3\x81\x82\xE3\x81\x84"},
      {"cp932", "a\x81\nb\x82", "a\xEF\xBF\xBD\nb\xEF\xBF\xBD", 2, 1},               // a lead byte without its trail
      {"gb18030", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"gb18030", "\xFF", "\xEF\xBF\xBD", 1, 0},
      {"", "caf\xE9", "caf\xE9"},                                                    // no code page: bytes as they are
      {"windows-1251", "\xEF", "\xD0\xBF"},                                           // decided at the very end
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code_page + " " + testing::PrintToString(r.raw));
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      auto in = chunk == 0 ? Input::from_string(r.raw) : chunked(r.raw, chunk);
      ASSERT_TRUE(in->set_code_page(r.code_page));
      EXPECT_EQ(read_all(*in, chunk == 0 ? 64 : 2), r.decoded) << "chunk " << chunk;
      EXPECT_EQ(in->undecodable().count, r.bad_count);
      if (r.bad_count > 0) {
        EXPECT_EQ(in->undecodable().offset, r.bad_offset);
      }
    }
  }
  EXPECT_FALSE(Input::from_string("x")->set_code_page("no-such-code-page"));
}

std::string utf16(const std::string& ascii_or_latin, bool little_endian) {
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const unsigned char c : ascii_or_latin) {
    const char lo = static_cast<char>(c);
    out += little_endian ? std::string{lo, '\0'} : std::string{'\0', lo};
  }
  return out;
}

TEST(Input, ByteOrderMarksTranslateLikeUtf8) {
  const std::string utf8 = "#If A Then\nDim s = \"\xC3\xA9\"\n";
  const std::string expected = dump(utf8);
  EXPECT_EQ(dump("\xEF\xBB\xBF" + utf8), expected);
  // The same text in UTF-16 (e with acute is U+00E9), with CR LF line ends.
  const std::string latin = "#If A Then\r\nDim s = \"\xE9\"\r\n";
  EXPECT_EQ(dump(utf16(latin, true)), expected);
  EXPECT_EQ(dump(utf16(latin, false)), expected);
  auto slow = chunked(utf16(latin, false), 1);
  EXPECT_EQ(dump(*slow).text, expected);
}

TEST(Input, ReadErrorEndsTheScanQuietly) {
  auto in = Input::from_source(std::make_unique<ChunkSource>("a b", 2, /*fail_at_end=*/true));
  const DumpResult r = dump(*in);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.text, lines({"1 IDENTIFIER a", "1 IDENTIFIER b", "1 LINE_TERMINATOR", "1 $"}));

  // An Input of its own, bypassing the decoding layer.
  class Failing final : public Input {
   public:
    std::size_t read(char* buf, std::size_t) override {
      if (calls_++ > 0) return 0;
      buf[0] = 'x';
      return 1;
    }
    bool interactive() const override { return false; }
    bool failed() const override { return calls_ > 1; }

   private:
    int calls_ = 0;
  } failing;
  const DumpResult f = dump(failing);
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.text, lines({"1 IDENTIFIER x", "1 LINE_TERMINATOR", "1 $"}));

  auto fine = Input::from_string("a b");
  EXPECT_EQ(dump(*fine).status, 0);
}

TEST(Input, MissingFile) { EXPECT_EQ(Input::open_file("/nonexistent/dir/x.vb"), nullptr); }

TEST(Input, FileAndStreamInputs) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::string text = "x = 1\r\n' c\r\n";
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  auto in = Input::from_stream(f);
  EXPECT_FALSE(in->interactive());
  const DumpResult r = dump(*in);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, dump("x = 1\n' c\n"));
  std::fclose(f);
}

TEST(Input, InteractiveSourceGivesOneLinePerRead) {
  auto source = std::make_unique<ChunkSource>("a\r\nbb\ncc", 100, false, /*interactive=*/true);
  ChunkSource* raw = source.get();
  auto in = Input::from_source(std::move(source));
  char buf[100];
  std::string got;
  std::size_t n;
  while ((n = in->read(buf, sizeof buf)) > 0) got += "[" + std::string(buf, n) + "]";
  EXPECT_EQ(got, "[a\n][bb\n][cc]");

  // The first line's tokens are complete before the second line is read.
  auto lazy = std::make_unique<ChunkSource>("a\nb\n", 100, false, true);
  raw = lazy.get();
  auto lazy_in = Input::from_source(std::move(lazy));
  TextPool pool;
  SemanticValue value;
  Scanner scanner(pool, value);
  scanner.restart(lazy_in.get());
  EXPECT_EQ(scanner.lex(), IDENTIFIER);
  EXPECT_EQ(scanner.lex(), LINE_TERMINATOR);
  EXPECT_EQ(raw->reads(), 1);
  EXPECT_EQ(scanner.lex(), IDENTIFIER);
  EXPECT_EQ(raw->reads(), 2);
}

// One scanner reads a terminal with the recogniser that stops at a decided
// token and any other input with the full-table one; switching between them
// keeps the line counter and the one-line-ahead behaviour.
TEST(Input, AScannerSwitchesRecognisersWithItsInput) {
  TextPool pool;
  SemanticValue value;
  Scanner scanner(pool, value);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto lazy = std::make_unique<ChunkSource>("a\nb\n", 100, false, true);
    ChunkSource* raw = lazy.get();
    auto lazy_in = Input::from_source(std::move(lazy));
    scanner.set_lineno(1);
    scanner.restart(lazy_in.get());
    EXPECT_EQ(scanner.lex(), IDENTIFIER);
    EXPECT_EQ(scanner.lex(), LINE_TERMINATOR);
    EXPECT_EQ(raw->reads(), 1);
    auto file = std::make_unique<ChunkSource>("x\ny\n", 3);
    auto file_in = Input::from_source(std::move(file));
    scanner.set_lineno(7);
    scanner.restart(file_in.get());
    EXPECT_EQ(scanner.lineno(), 7);
    EXPECT_EQ(scanner.lex(), IDENTIFIER);
    EXPECT_EQ(std::string(scanner.token_text(), scanner.token_length()), "x");
    EXPECT_EQ(scanner.lex(), LINE_TERMINATOR);
    EXPECT_EQ(scanner.lex(), IDENTIFIER);
    EXPECT_EQ(std::string(scanner.token_text(), scanner.token_length()), "y");
    EXPECT_EQ(scanner.lineno(), 8);
  }
}

TEST(Input, TokensLongerThanTheBuffer) {
  const std::size_t kMega = 1 << 20;
  struct Row {
    std::string prefix;
    std::size_t length;
  };
  // Around the buffer size and one read, and far beyond, starting at varied offsets.
  const Row rows[] = {{"", 16382},   {"x ", 16383},     {"x = 1 ", 16384}, {"", 16385},
                      {"y ", 8191},  {"ab ", 8193},     {"", kMega},       {"x = 1 ", kMega}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.length);
    const std::string body(r.length, 'c');
    const std::string before = dump(r.prefix);
    // before ends with the end-of-input pair; what precedes it stays the same.
    const std::string head = before.substr(0, before.size() - lines({"1 LINE_TERMINATOR", "1 $"}).size());

    EXPECT_EQ(dump(r.prefix + "'" + body + "\nz"),
              head + lines({"1 COMMENT " + body, "2 LINE_TERMINATOR", "2 IDENTIFIER z", "2 LINE_TERMINATOR",
                            "2 $"}));
    EXPECT_EQ(dump(r.prefix + "\"" + body + "\""),
              head + lines({"1 STRING_LITERAL \"" + body + "\"", "1 LINE_TERMINATOR", "1 $"}));
  }
  // An unterminated string on a long line falls back after reading all of it.
  const std::string body(kMega, 'q');
  EXPECT_EQ(dump("\"" + body), lines({"1 UNKNOWN_TOKEN \"", "1 IDENTIFIER " + body, "1 LINE_TERMINATOR", "1 $"}));
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Reads the whole input a few bytes at a time; returns the scanned text.
std::string scanned_of(Input& in, std::size_t max) { return read_all(in, max); }

// Where each scanned byte came from in the input, and where the text ends.
std::vector<std::uint64_t> origins(const Input& in, std::size_t scanned) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i <= scanned; ++i) out.push_back(in.source_map()->to_input(i));
  return out;
}

TEST(Input, TheMapBackToTheInputDoesNotDependOnHowItWasRead) {
  using namespace std::string_literals;
  const std::vector<std::string> sources = {
      "a\r\nb\r\n"s, "a\rb\r"s, "\r\r\n\r"s, "x\r\n\r\n"s, "\xEF\xBB\xBFx = 1\r\n"s, "caf\xC3\xA9\n"s,
      "stray \xE9\n"s, "\xFF\xFEx\0\r\0\n\0\xE9\0y\0"s, "\xFE\xFF\0x\0\r\xD8\x3D\xDE\x00\0z"s,
      "\xFF\xFE\0\xD8x\0"s,  // an unpaired surrogate
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(testing::PrintToString(source));
    auto whole = Input::from_view(source);
    const std::string text = scanned_of(*whole, 64);
    const auto expected = origins(*whole, text.size());
    EXPECT_EQ(expected.back(), source.size());
    for (std::size_t i = 1; i < expected.size(); ++i) EXPECT_LE(expected[i - 1], expected[i]);
    for (std::size_t chunk : {1, 2, 3}) {
      for (std::size_t max : {1, 2, 5}) {
        auto in = chunked(source, chunk);
        EXPECT_EQ(scanned_of(*in, max), text);
        EXPECT_EQ(origins(*in, text.size()), expected) << "chunk " << chunk << ", reads of " << max;
        EXPECT_EQ(in->raw(), source);
      }
    }
  }
}

TEST(Input, TheMapPutsALineEndAtItsCarriageReturn) {
  auto in = Input::from_view("a\r\nb\rc");
  EXPECT_EQ(read_all(*in, 64), "a\nb\nc");
  const std::vector<std::uint64_t> want = {0, 1, 3, 4, 5, 6};  // a, CR LF, b, CR, c, the end
  EXPECT_EQ(origins(*in, 5), want);

  // The view reads the caller's bytes in place: they must outlive it.
  const std::string utf16_bytes("\xFF\xFE" "a\0\xE9\0\r\0\n\0", 10);
  auto utf16 = Input::from_view(utf16_bytes);
  EXPECT_EQ(read_all(*utf16, 64), "a\xC3\xA9\n");
  // a at 2; both bytes of the e-acute at its unit, 4; the line end at its CR, 6; the end, 10.
  const std::vector<std::uint64_t> want16 = {2, 4, 4, 6, 10};
  EXPECT_EQ(origins(*utf16, 4), want16);
}

}  // namespace
}  // namespace qv::test
