// The in-memory interface, checked against the golden cases the tool is held to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <quilvane/quilvane.h>

#include "golden_cases.h"

namespace {

using namespace qv_test;

std::string Joined(const std::vector<std::string>& reports) {
  std::string all;
  for (const auto& r : reports) all += r;
  return all;
}

TEST(Api, GivesTheGoldenDocumentsAndReports) {
  const auto cases = GoldenCases();
  ASSERT_GT(cases.size(), 50u);
  quilvane::Translator translator;  // reused: nothing of one case may leak into the next
  for (const auto& c : cases) {
    const auto t = translator.translate(c.source, c.vb.filename().string(), c.options);
    EXPECT_EQ(t.ok(), c.status == 0) << c.vb;
    if (c.status == 0) {
      EXPECT_EQ(t.document, c.xml) << c.vb;
      EXPECT_EQ(quilvane::check_document(t.document), "") << c.vb;
      // The tool writes the warnings after the reports.
      std::string warnings;
      for (const auto& w : t.warnings) warnings += "quilvane: " + c.vb.filename().string() + ": warning: " + w + "\n";
      EXPECT_EQ(Joined(t.reports) + warnings, c.err) << c.vb;
    } else {
      EXPECT_EQ(t.document, "") << c.vb;
      EXPECT_FALSE(t.reason.empty()) << c.vb;
    }
    ASSERT_EQ(t.errors.size(), t.reports.size()) << c.vb;
    for (std::size_t i = 0; i < t.errors.size(); ++i) {
      const auto& e = t.errors[i];
      EXPECT_EQ(t.reports[i].find("ERROR DETECTED(" + c.vb.filename().string() + " line " +
                                  std::to_string(e.line) + "): \n  " + e.message + " \nYYTEXT: " + e.token +
                                  "\n"),
                0u)
          << c.vb;
    }
  }
}

TEST(Api, NamesWhyNoDocumentWasMade) {
  struct Row {
    std::string source;
    quilvane::Outcome outcome;
  };
  const std::vector<Row> rows = {
      {"Module M\nSub S()\n", quilvane::Outcome::Abandoned},
      {"Module M\nSub S()\nx = " + std::string(20000, '(') + "\n", quilvane::Outcome::StackOverflow},
  };
  for (const auto& row : rows) {
    const auto t = quilvane::translate(row.source, "t.vb");
    EXPECT_EQ(t.outcome, row.outcome);
    EXPECT_FALSE(t.ok());
    EXPECT_EQ(t.document, "");
    EXPECT_FALSE(t.reason.empty());
  }
}

// A code page decodes a source that is not UTF-8 in either language; what it
// cannot decode is told once; a name iconv does not know gives no document.
TEST(Api, EncodingDecodesLegacySourcesAndTellsWhatItCannot) {
  const std::string source = "Module M\n    Const S = \"\xCF\xF0\xE8\"\nEnd Module\n";
  for (const auto language : {quilvane::Language::Default, quilvane::Language::Extended}) {
    quilvane::Options options;
    options.language = language;
    const auto plain = quilvane::translate(source, "t.vb", options);
    EXPECT_NE(plain.document.find("\"\xC3\x8F\xC3\xB0\xC3\xA8\""), std::string::npos);  // Windows-1252
    options.encoding = "windows-1251";
    const auto t = quilvane::translate(source, "t.vb", options);
    EXPECT_NE(t.document.find("\"\xD0\x9F\xD1\x80\xD0\xB8\""), std::string::npos) << t.document;
    EXPECT_TRUE(t.warnings.empty());
  }
  quilvane::Options options;
  options.encoding = "cp932";
  const auto bad = quilvane::translate("' \x81\n' \x81\n' \x81\n", "t.vb", options);
  ASSERT_EQ(bad.warnings.size(), 1u);
  EXPECT_EQ(bad.warnings[0], "byte 0x81 at offset 2 is not cp932; read as U+FFFD (and 2 more such bytes)");
  // Columns count the code page's characters, offsets the input's bytes;
  // a slice reads through the code page.
  const std::string cjk = "Module M\nx = \"\x96\x7b\" )\nEnd Module\n";  // x = "本" )
  const auto err = quilvane::translate(cjk, "t.vb", options);
  ASSERT_EQ(err.errors.size(), 1u);
  EXPECT_EQ(err.errors[0].token, ")");
  EXPECT_EQ(err.errors[0].column, 9);
  EXPECT_EQ(err.errors[0].offset, 18);
  EXPECT_EQ(quilvane::source_position(cjk, 18, "cp932").column, 9);
  EXPECT_EQ(quilvane::source_position(cjk, 18).column, 10);  // two bytes a character as Windows-1252
  EXPECT_EQ(quilvane::source_slice(cjk, 14, 2, "cp932"), "\xE6\x9C\xAC");
  EXPECT_EQ(quilvane::source_slice("caf\xC3\xA9", 3, 2, "cp932"), "\xC3\xA9");  // valid UTF-8 wins
  EXPECT_TRUE(quilvane::encoding_known("gb18030"));
  EXPECT_FALSE(quilvane::encoding_known("no-such-code-page"));
  EXPECT_FALSE(quilvane::encoding_known(""));
  options.encoding = "no-such-code-page";
  const auto unknown = quilvane::translate("Module M\nEnd Module\n", "t.vb", options);
  EXPECT_EQ(unknown.outcome, quilvane::Outcome::Failed);
  EXPECT_EQ(unknown.reason, "unknown encoding no-such-code-page");
}

// Reports quote at most 80 bytes of source, then an ellipsis, however long
// the token or the directive expression.
TEST(Api, ReportsQuoteAtMostEightyBytesOfSource) {
  const std::string big(1 << 20, 'a');
  quilvane::Options conditional;
  conditional.conditional = true;
  const struct {
    std::string source;
    quilvane::Options options;
  } cases[] = {
      {"Module M\nSub S()\nx = \"" + big + "\" \"" + big + "\"\nEnd Sub\nEnd Module\n", {}},
      {"#If " + [&] {
         std::string terms;
         while (terms.size() < big.size()) terms += "a + ";
         return terms;
       }() + "1 / 0 Then\n#End If\n", conditional},
      {"#Const X = \"" + big + "\"\n#If X Then\n#End If\n", conditional},
      {"#If 1 + \"" + big + "\" Then\n#End If\n", conditional},
      // The cut falls inside the two bytes of the e with acute: both go.
      {"#If 1 + \"" + std::string(78, 'a') + "\xC3\xA9" + big + "\" Then\n#End If\n", conditional},
  };
  for (const auto& c : cases) {
    const auto t = quilvane::translate(c.source, "t.vb", c.options);
    ASSERT_FALSE(t.reports.empty()) << c.source.substr(0, 40);
    for (const auto& report : t.reports) {
      EXPECT_LT(report.size(), 400u) << report.substr(0, 400);
      EXPECT_NE(report.find("\u2026"), std::string::npos) << report.substr(0, 400);
      EXPECT_EQ(report.find("\xC3\u2026"), std::string::npos) << report.substr(0, 400);
    }
    for (const auto& e : t.errors) {
      EXPECT_LE(e.token.size(), 80u + 3) << e.token.substr(0, 100);
      EXPECT_LT(e.message.size(), 300u) << e.message.substr(0, 300);
    }
  }
  // A short token is quoted whole, without an ellipsis.
  const auto t = quilvane::translate("Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n", "t.vb");
  ASSERT_EQ(t.errors.size(), 1u);
  EXPECT_EQ(t.errors[0].token, "=");
}

// A memory limit ends a translation that needs more as OutOfMemory, says
// so, and leaves the translator as good as new.
TEST(Api, AMemoryLimitEndsALargerTranslationAndNothingElse) {
  const std::string source = "Module M\nSub S()\n" + std::string(200000, '\n') + "End Sub\nEnd Module\n";
  quilvane::Translator translator;
  quilvane::Options limited;
  limited.memory_limit = 1 << 20;
  const auto t = translator.translate(source, "t.vb", limited);
  EXPECT_EQ(t.outcome, quilvane::Outcome::OutOfMemory);
  EXPECT_TRUE(t.memory_limit_reached);
  EXPECT_EQ(t.document, "");
  EXPECT_NE(t.reason.find("memory limit"), std::string::npos) << t.reason;
  const auto unlimited = translator.translate(source, "t.vb");
  EXPECT_TRUE(unlimited.ok()) << unlimited.reason;
  EXPECT_FALSE(unlimited.memory_limit_reached);
  EXPECT_EQ(unlimited.document, quilvane::translate(source, "t.vb").document);
  limited.memory_limit = 1ull << 30;
  const auto roomy = translator.translate(source, "t.vb", limited);
  EXPECT_TRUE(roomy.ok()) << roomy.reason;
  EXPECT_EQ(roomy.document, unlimited.document);
}

// keep_going is asked during a long parse: false ends the translation, with
// its reason, and leaves the translator as good as new; true changes nothing.
TEST(Api, KeepGoingAskedDuringTheParseStopsItWhenFalse) {
  std::string source = "Module M\nSub S()\n";
  for (int i = 0; i < 20000; ++i) source += "x = " + std::to_string(i) + " + 1\n";
  source += "End Sub\nEnd Module\n";
  const auto plain = quilvane::translate(source, "t.vb");
  ASSERT_TRUE(plain.ok());
  quilvane::Translator translator;
  int asked = 0;
  quilvane::Options watched;
  watched.keep_going = [&] { return ++asked < 3; };
  const auto stopped = translator.translate(source, "t.vb", watched);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(stopped.outcome, quilvane::Outcome::Failed);
  EXPECT_EQ(stopped.reason, "the translation was stopped");
  EXPECT_EQ(stopped.document, "");
  asked = -1000000;
  const auto again = translator.translate(source, "t.vb", watched);
  EXPECT_GT(asked, -1000000);
  ASSERT_TRUE(again.ok()) << again.reason;
  EXPECT_EQ(again.document, plain.document);
  EXPECT_EQ(translator.translate(source, "t.vb").document, plain.document);
}

// With positions, keep_going is asked while the long document is written
// too, after the parse: false there stops it as well, also while helper
// threads read the document ahead (its 8 MB are worth them).
TEST(Api, KeepGoingIsAskedWhileADocumentWithPositionsIsWritten) {
  std::string source = "Module M\nSub S()\n";
  for (int i = 0; i < 20000; ++i) source += "x = " + std::to_string(i) + " + 1\n";
  source += "End Sub\nEnd Module\n";
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "with helper threads" : "on one thread");
    int asked = 0, answer_true = 1 << 30;
    quilvane::Options options;
    options.write_behind = behind;
    options.keep_going = [&] { return ++asked <= answer_true; };
    ASSERT_TRUE(quilvane::translate(source, "t.vb", options).ok());
    const int in_the_parse = asked;
    options.positions = true;
    asked = 0;
    const auto whole = quilvane::translate(source, "t.vb", options);
    ASSERT_TRUE(whole.ok());
    ASSERT_GT(asked, in_the_parse);
    asked = 0;
    answer_true = in_the_parse;  // true through the parse, false at the writer's first ask
    const auto stopped = quilvane::translate(source, "t.vb", options);
    EXPECT_EQ(asked, in_the_parse + 1);
    EXPECT_EQ(stopped.outcome, quilvane::Outcome::Failed);
    EXPECT_EQ(stopped.reason, "the translation was stopped");
    EXPECT_EQ(stopped.document, "");
  }
}

// A moved-from Translator starts afresh and gives what a new one gives.
TEST(Api, AMovedFromTranslatorWorksWithAFreshState) {
  const std::string source = "Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n";
  const auto expected = quilvane::translate(source, "t.vb");
  quilvane::Translator a;
  a.translate("Class C\n", "first.vb");
  quilvane::Translator b(std::move(a));
  const auto from_b = b.translate(source, "t.vb");
  const auto from_a = a.translate(source, "t.vb");  // NOLINT(bugprone-use-after-move): what is tested
  quilvane::Translator c;
  c = std::move(b);
  std::string streamed;
  const auto from_b_again = b.translate(source, "t.vb", {}, [&](std::string_view bytes) {  // NOLINT(bugprone-use-after-move)
    streamed += bytes;
    return true;
  });
  for (const auto* t : {&from_a, &from_b}) {
    EXPECT_EQ(t->document, expected.document);
    EXPECT_EQ(t->reports, expected.reports);
    EXPECT_EQ(t->error_elements, expected.error_elements);
  }
  EXPECT_EQ(from_b_again.reports, expected.reports);
  EXPECT_EQ(streamed, expected.document);
  EXPECT_EQ(c.translate(source, "t.vb").document, expected.document);
}

TEST(Api, CountsLinesAndErrorElements) {
  const auto t = quilvane::translate("Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n", "t.vb");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.lines, 6);
  EXPECT_EQ(t.error_elements, 1);
  ASSERT_EQ(t.errors.size(), 1u);
  EXPECT_EQ(t.errors[0].line, 3);
  EXPECT_EQ(t.errors[0].token, "=");
}

TEST(Api, ThreadsTranslatingAtOnceAgreeWithOneThread) {
  const auto cases = GoldenCases();
  std::vector<quilvane::Translation> expected;
  for (const auto& c : cases) expected.push_back(quilvane::translate(c.source, c.vb.filename().string(), c.options));
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  std::latch start(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      quilvane::Translator translator;
      start.arrive_and_wait();
      for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
          // Odd threads take a fresh translator each time, even ones reuse theirs;
          // every thread walks the cases from its own starting point.
          const std::size_t j = (k + static_cast<std::size_t>(i) * 7) % cases.size();
          const auto& c = cases[j];
          const auto t = i % 2 ? quilvane::translate(c.source, c.vb.filename().string(), c.options)
                               : translator.translate(c.source, c.vb.filename().string(), c.options);
          if (t.document != expected[j].document || t.reports != expected[j].reports ||
              t.lines != expected[j].lines || t.outcome != expected[j].outcome)
            ++mismatches[i];
          if (t.ok() && !quilvane::check_document(t.document).empty()) ++mismatches[i];
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mismatches[i], 0) << "thread " << i;
}

TEST(Api, SampleTranslatesWithoutSyntaxErrors) {
  const auto t = quilvane::translate(ReadAll(QV_SAMPLE), "sample.vb");
  ASSERT_TRUE(t.ok()) << t.reason;
  EXPECT_TRUE(t.errors.empty());
  EXPECT_EQ(t.document.rfind("<SourceFile ", 0), 0u);
  EXPECT_EQ(t.document.back(), '\n');
}

TEST(Api, SinkGetsTheDocumentInRunsAndMayStopIt) {
  // Large enough for several runs, with a stray byte at a run's edge or not.
  std::string source;
  for (int i = 0; i < 20000; ++i) source += "' line " + std::to_string(i) + " caf\xE9 \xC3\xA9\x01\n";
  quilvane::Translator translator;
  const auto whole = translator.translate(source, "big.vb");
  ASSERT_TRUE(whole.ok());
  std::string joined;
  int calls = 0;
  const auto sent = translator.translate(source, "big.vb", {}, [&](std::string_view run) {
    joined.append(run);
    return ++calls > 0;
  });
  EXPECT_TRUE(sent.ok());
  EXPECT_GT(calls, 1);
  EXPECT_EQ(sent.document, "");
  EXPECT_EQ(joined, whole.document);
  calls = 0;
  const auto refused = translator.translate(source, "big.vb", {}, [&](std::string_view) {
    ++calls;
    return false;
  });
  EXPECT_TRUE(refused.ok());
  EXPECT_EQ(calls, 1);
}

// The hook is told what the translation will say before the document's
// first byte, once, and only when there is a document to send.
TEST(Api, TheParsedHookComesOnceBeforeTheFirstByteWithTheReports) {
  struct Case {
    const char* what;
    std::string source;
    quilvane::Options options;
    bool document;
    bool reports, warns;  // what the held translation has, for the hook to match
  };
  quilvane::Options positions;
  positions.positions = true;
  quilvane::Options code_page;
  code_page.encoding = "windows-1251";
  const std::vector<Case> cases = {
      {"a syntax error", "Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n", {}, true, true, false},
      {"with positions", "Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n", positions, true, true, false},
      {"a warning", "Module M\n' \x98\nEnd Module\n", code_page, true, false, true},
      {"no document", "Module M\nSub S()\n", {}, false, true, false},
  };
  quilvane::Translator translator;
  for (const Case& c : cases) {
    const auto held = translator.translate(c.source, "a.vb", c.options);
    EXPECT_EQ(!held.reports.empty(), c.reports) << c.what;
    EXPECT_EQ(!held.warnings.empty(), c.warns) << c.what;
    std::vector<std::string> events;
    quilvane::Translation told;
    const auto sent = translator.translate(
        c.source, "a.vb", c.options,
        [&](std::string_view run) {
          events.push_back("bytes");
          return !run.empty();
        },
        [&](const quilvane::Translation& parsed) {
          events.push_back("parsed");
          told = parsed;
        });
    EXPECT_EQ(sent.outcome, held.outcome) << c.what;
    if (!c.document) {
      EXPECT_TRUE(events.empty()) << c.what;
      continue;
    }
    ASSERT_GE(events.size(), 2u) << c.what;
    EXPECT_EQ(events[0], "parsed") << c.what;
    EXPECT_EQ(std::count(events.begin(), events.end(), "parsed"), 1) << c.what;
    EXPECT_EQ(told.reports, held.reports) << c.what;
    EXPECT_EQ(told.warnings, held.warnings) << c.what;
    EXPECT_EQ(told.lines, held.lines) << c.what;
    EXPECT_EQ(told.error_elements, held.error_elements) << c.what;
    EXPECT_EQ(told.errors.size(), held.errors.size()) << c.what;
    EXPECT_TRUE(told.document.empty()) << c.what;
  }
}

TEST(Api, DumpTokensListsByLanguageAndStopsWhenTheSinkRefuses) {
  const auto dump = [](std::string_view source, const quilvane::Options& options, int most = -1) {
    std::string out;
    int lines = 0;
    const bool read = quilvane::dump_tokens(source, options, [&](std::string_view line) {
      out.append(line);
      return ++lines != most;
    });
    return std::make_pair(read, out);
  };
  EXPECT_EQ(dump("x <<= 1\n", {}),
            std::make_pair(true, std::string("1\tIDENTIFIER\tx\n1\tSHIFT_LEFT\t\n1\t'='\t\n"
                                             "1\tINTEGRAL_LITERAL\t|1||\n2\tLINE_TERMINATOR\t\n"
                                             "2\tLINE_TERMINATOR\t\n2\t$\t\n")));
  quilvane::Options extended;
  extended.language = quilvane::Language::Extended;
  // The extended language's own tokens name no token of the base grammar.
  EXPECT_EQ(dump("x <<= 1\n", extended, 2), std::make_pair(true, std::string("1\tIDENTIFIER\tx\n1\t$undefined.\t\n")));
  quilvane::Options unknown;
  unknown.encoding = "no-such-code-page";
  EXPECT_FALSE(dump("x\n", unknown).first);
}

TEST(Api, CheckDocumentTellsWellFormedFromBroken) {
  EXPECT_EQ(quilvane::check_document("<SourceFile LineNumber='1'><![CDATA[<&]]></SourceFile>\n"), "");
  for (const char* broken : {"", "<A>", "<A></B>", "<A>&x;</A>", "<A>\x01</A>", "<A/><B/>"}) {
    const std::string problem = quilvane::check_document(broken);
    EXPECT_EQ(problem.rfind("line ", 0), 0u) << broken << " -> " << problem;
  }
}

TEST(Api, VersionIsDotted) {
  const std::string v = quilvane::version();
  EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 2) << v;
}

}  // namespace
