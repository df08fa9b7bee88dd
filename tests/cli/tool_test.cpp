// The tool's options and odd inputs, run as a process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "tool.h"

namespace {

using qv::testing::Has;
using qv::testing::JsonLines;
using qv::testing::kOpenBlock;
using qv::testing::kSyntaxError;
using qv::testing::ReadAll;
using qv::testing::RunTool;
using qv::testing::TempDir;
using qv::testing::ToolRun;
using qv::testing::Tree;

namespace fs = std::filesystem;

constexpr const char* kClean = "Class C\nEnd Class\n";

std::string CommentLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "' a comment line long enough to make a large input file\n";
  return text;
}

// ---- inputs ----------------------------------------------------------------

TEST(Inputs, FoldersAreWalkedInSortedOrderForSourceFilesOfAnyCase) {
  TempDir dir;
  dir.Write("src/b.vb", kSyntaxError);
  dir.Write("src/A.VB", kSyntaxError);
  dir.Write("src/sub/c.Vb", kSyntaxError);
  dir.Write("src/notes.txt", kSyntaxError);
  dir.Write("src/x.vbx", kSyntaxError);
  fs::create_directories(dir.path() / "empty");
  const ToolRun run = RunTool(dir, "-j 4 src empty");
  EXPECT_EQ(run.status, 0) << run.err;
  const auto a = run.err.find("ERROR DETECTED(src/A.VB ");
  const auto b = run.err.find("ERROR DETECTED(src/b.vb ");
  const auto c = run.err.find("ERROR DETECTED(src/sub/c.Vb ");
  ASSERT_NE(c, std::string::npos) << run.err;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_TRUE(Has(run.err, "quilvane: 3 files, ")) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "src/A.xml"));
  EXPECT_TRUE(fs::exists(dir.path() / "src/sub/c.xml"));
  EXPECT_FALSE(fs::exists(dir.path() / "src/notes.xml"));

  const ToolRun none = RunTool(dir, "empty");
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "quilvane: 0 files, 0 lines, 0 syntax errors, 0 failures\n");
}

TEST(Inputs, APathOrFolderGivenTwiceIsTranslatedOnce) {
  TempDir dir;
  dir.Write("src/a.vb", kSyntaxError);
  dir.Write("src/b.vb", kClean);
  const ToolRun run = RunTool(dir, "src/a.vb src ./src/ src/../src/a.vb");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "quilvane: 2 files, ")) << run.err;
  EXPECT_EQ(run.err.find("ERROR DETECTED"), run.err.rfind("ERROR DETECTED")) << run.err;
}

TEST(Inputs, OddNamesAreFilesLikeAnyOther) {
  TempDir dir;
  for (const char* name : {"with space.vb", "caf\xC3\xA9 \xE6\x97\xA5.vb", "-dash.vb"}) dir.Write(name, kClean);
  const ToolRun run = RunTool(dir, "-- 'with space.vb' 'caf\xC3\xA9 \xE6\x97\xA5.vb' -dash.vb");
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* name : {"with space.xml", "caf\xC3\xA9 \xE6\x97\xA5.xml", "-dash.xml"}) {
    EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
  }
  // Without "--" a leading dash is an option.
  EXPECT_EQ(RunTool(dir, "-dash.vb").status, 2);
}

TEST(Inputs, AnUnreadableFileInAFolderFailsAloneAndTheOthersGoOn) {
  TempDir dir;
  dir.Write("src/a.vb", kClean);
  fs::create_symlink(dir.path() / "nowhere.vb", dir.path() / "src/b.vb");
  dir.Write("src/c.vb", kClean);
  const ToolRun run = RunTool(dir, "src");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "quilvane: src/b.vb: Could not open input file. (No such file or directory)\n"))
      << run.err;
  EXPECT_TRUE(Has(run.err, "quilvane: 3 files, 6 lines, 0 syntax errors, 1 failure\n")) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "src/a.xml"));
  EXPECT_TRUE(fs::exists(dir.path() / "src/c.xml"));
}

TEST(Inputs, FolderLinksAreFollowedOnlyWithFollowAndLoopsEnd) {
  TempDir dir;
  dir.Write("src/a.vb", kClean);
  dir.Write("other/b.vb", kClean);
  fs::create_directory_symlink(dir.path() / "other", dir.path() / "src/link");
  fs::create_directory_symlink(dir.path() / "src", dir.path() / "src/loop");
  EXPECT_TRUE(Has(RunTool(dir, "src").err, "quilvane: 1 file, "));
  const ToolRun followed = RunTool(dir, "--follow src");
  EXPECT_EQ(followed.status, 0) << followed.err;
  EXPECT_TRUE(Has(followed.err, "quilvane: 2 files, ")) << followed.err;
  EXPECT_TRUE(fs::exists(dir.path() / "other/b.xml"));
}

TEST(Inputs, ALinkGivenAsAnArgumentIsReadAsWhatItLeadsTo) {
  // One lstat tells a file, a folder and a link apart; only a link costs a stat more.
  struct Case {
    const char* args;
    int status;
    const char* told;      // in standard error
    const char* written;   // an output that must exist, or ""
  } cases[] = {
      {"tree", 0, "quilvane: 1 file, ", "real/a.xml"},  // a link to a folder is walked
      {"la.vb", 0, "quilvane: 1 file, ", "la.xml"},       // a link to a file: the document beside the link
      {"gone.vb", 1, "quilvane: gone.vb: Could not open input file. (No such file or directory)\n", ""},
      {"missing.vb real", 1, "quilvane: missing.vb: Could not open input file.", "real/a.xml"},
      // The file a link leads to is one input, however it is named.
      {"real/a.vb la.vb", 0, "quilvane: 1 file, ", "real/a.xml"},
      {"tree la.vb", 0, "quilvane: 1 file, ", "real/a.xml"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("real/a.vb", kClean);
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "tree");
    fs::create_symlink("real/a.vb", dir.path() / "la.vb");
    fs::create_symlink("nowhere.vb", dir.path() / "gone.vb");
    const ToolRun run = RunTool(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
    EXPECT_TRUE(Has(run.err, c.told)) << c.args << ": " << run.err;
    if (*c.written != 0) EXPECT_TRUE(fs::exists(dir.path() / c.written)) << c.args;
  }
}

TEST(Inputs, FilesFromReadsLinesOrNulSeparatedPaths) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  dir.Write("line\nbreak.vb", kClean);
  dir.Write("crlf.vb", kClean);
  dir.Write("list.txt", "a.vb\n\nmissing.vb\ncrlf.vb\r\n");
  const ToolRun listed = RunTool(dir, "--files-from list.txt");
  EXPECT_EQ(listed.status, 1);
  EXPECT_TRUE(Has(listed.err, "quilvane: missing.vb: Could not open input file.")) << listed.err;
  EXPECT_TRUE(Has(listed.err, "quilvane: 3 files, ")) << listed.err;
  EXPECT_TRUE(fs::exists(dir.path() / "crlf.xml"));

  dir.Write("list0", std::string("a.vb\0line\nbreak.vb\0", 20));
  const ToolRun piped = RunTool(dir, "--files-from - -0", "<list0");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(Has(piped.err, "quilvane: 2 files, ")) << piped.err;
  EXPECT_TRUE(fs::exists(dir.path() / "line\nbreak.xml"));
}

TEST(Inputs, StandardInputGoesWithStdoutAndIsCalledStdin) {
  TempDir dir;
  dir.Write("a.vb", kSyntaxError);
  const ToolRun run = RunTool(dir, "--stdout -", "<a.vb");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, RunTool(dir, "--stdout a.vb").out);
  EXPECT_TRUE(Has(run.err, "ERROR DETECTED(<stdin> line 3)")) << run.err;
  EXPECT_EQ(RunTool(dir, "-", "<a.vb").status, 2);
}

TEST(Inputs, ShardsCoverEveryFileExactlyOnce) {
  TempDir dir;
  for (int i = 0; i < 40; ++i) dir.Write("src/f" + std::to_string(i) + ".vb", kClean);
  std::multiset<std::string> seen;
  for (int k = 1; k <= 3; ++k) {
    const std::string report = "r" + std::to_string(k) + ".jsonl";
    const ToolRun run = RunTool(dir, "--shard " + std::to_string(k) + "/3 --report " + report + " src");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = JsonLines(ReadAll((dir.path() / report).string()));
    EXPECT_GT(lines.size(), 3u) << "every slice gets some of 40 files";
    for (const auto& line : lines) seen.insert(line["path"].get<std::string>());
  }
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 40u);
  for (const char* bad : {"0/3", "4/3", "1/0", "x", "1/2/3"}) {
    EXPECT_EQ(RunTool(dir, std::string("--shard ") + bad + " src").status, 2) << bad;
  }
}

// ---- outputs ---------------------------------------------------------------

TEST(Outputs, AnOutputFolderMirrorsInputsAndNeverReachesOutside) {
  TempDir dir;
  dir.Write("work/src/a/b.vb", kClean);
  dir.Write("work/top.vb", kClean);
  dir.Write("up.vb", kClean);
  const std::string absolute = dir.Write("abs/c.vb", kClean);
  const ToolRun run = RunTool(dir, "-o out work/src work/top.vb ../" + dir.path().filename().string() +
                                       "/up.vb '" + absolute + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  std::set<std::string> names;
  for (const auto& [rel, bytes] : Tree(dir.path() / "out")) names.insert(rel);
  // "../X/up.vb" loses its "..".
  const std::string up = dir.path().filename().string() + "/up.xml";
  EXPECT_EQ(names, (std::set<std::string>{"a/b.xml", "work/top.xml", up, "abs/c.xml"}));
  EXPECT_FALSE(fs::exists(dir.path() / "work/top.xml"));
}

TEST(Outputs, ALinkInsideTheOutputFolderIsNotFollowedOut) {
  TempDir dir;
  dir.Write("src/sub/a.vb", kClean);
  fs::create_directories(dir.path() / "out");
  fs::create_directories(dir.path() / "elsewhere");
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "out/sub");
  const ToolRun run = RunTool(dir, "-o out src");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "quilvane: out/sub/a.xml: cannot write: ")) << run.err;
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

TEST(Outputs, AnOutputFolderInsideTheInputTreeIsNotTranslated) {
  TempDir dir;
  dir.Write("src/a.vb", kClean);
  dir.Write("src/out/stale.vb", kClean);
  for (int round = 0; round < 2; ++round) {
    const ToolRun run = RunTool(dir, "-o src/out src");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "quilvane: 1 file, ")) << run.err;
  }
  EXPECT_TRUE(fs::exists(dir.path() / "src/out/a.xml"));
  EXPECT_FALSE(fs::exists(dir.path() / "src/out/out"));
}

TEST(Outputs, InputsThatMapToOneOutputAreFailuresNamingTheFirst) {
  TempDir dir;
  dir.Write("a.vb", "Class First\nEnd Class\n");
  dir.Write("a.VB", "Class Second\nEnd Class\n");
  dir.Write("a", "Class Third\nEnd Class\n");
  const ToolRun run = RunTool(dir, "-j 3 a.vb a.VB a");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "quilvane: a.VB: output a.xml is already written for a.vb\n")) << run.err;
  EXPECT_TRUE(Has(run.err, "quilvane: a: output a.xml is already written for a.vb\n")) << run.err;
  EXPECT_TRUE(Has(run.err, ", 2 failures\n")) << run.err;
  EXPECT_TRUE(Has(ReadAll((dir.path() / "a.xml").string()), "First"));
}

// ---- reports while it runs and after ---------------------------------------

TEST(Report, OneJsonLinePerInputInInputOrder) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  dir.Write("b.vb", kSyntaxError);
  dir.Write("c.vb", kOpenBlock);
  const ToolRun run = RunTool(dir, "-j 3 --report r.jsonl a.vb b.vb c.vb missing.vb");
  EXPECT_EQ(run.status, 1);
  const auto lines = JsonLines(ReadAll((dir.path() / "r.jsonl").string()));
  ASSERT_EQ(lines.size(), 4u);
  const char* paths[] = {"a.vb", "b.vb", "c.vb", "missing.vb"};
  const char* statuses[] = {"ok", "syntax-errors", "failed", "failed"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i]["path"], paths[i]);
    EXPECT_EQ(lines[i]["status"], statuses[i]) << lines[i];
  }
  EXPECT_EQ(lines[0]["output"], "a.xml");
  EXPECT_EQ(lines[0]["bytes_in"], std::string(kClean).size());
  EXPECT_EQ(lines[0]["bytes_out"], ReadAll((dir.path() / "a.xml").string()).size());
  EXPECT_EQ(lines[1]["syntax_errors"], 1);
  ASSERT_EQ(lines[1]["errors"].size(), 1u);
  EXPECT_EQ(lines[1]["errors"][0]["line"], 3);
  EXPECT_EQ(lines[1]["errors"][0]["column"], 5);
  EXPECT_EQ(lines[1]["errors"][0]["token"], "=");
  EXPECT_TRUE(lines[3]["output"].is_null());
  EXPECT_TRUE(lines[3]["ms"].is_number());
}

// A byte the code page cannot decode is a warning: on standard error and in
// the report line, which has the key only then; the file still succeeds.
TEST(Report, UndecodableBytesAreWarnings) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  dir.Write("b.vb", "' \x81\nModule M\nEnd Module\n");
  const ToolRun run = RunTool(dir, "--encoding cp932 --report r.jsonl a.vb b.vb");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "quilvane: b.vb: warning: byte 0x81 at offset 2 is not cp932; read as U+FFFD\n")) << run.err;
  const auto lines = JsonLines(ReadAll((dir.path() / "r.jsonl").string()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FALSE(lines[0].contains("warnings"));
  ASSERT_EQ(lines[1]["warnings"].size(), 1u);
  EXPECT_EQ(lines[1]["status"], "ok");
  // The source text of a query, and its column, read through the code page.
  dir.Write("c.vb", "Module M\n    Const S = \"\x93\xfa\x96\x7b\" : Const T = 1\nEnd Module\n");
  const ToolRun query = RunTool(dir, "--encoding cp932 --xpath-source //ConstantDeclaration/Value c.vb");
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(query.out, "c.vb:2:15:\n\"\xE6\x97\xA5\xE6\x9C\xAC\"\nc.vb:2:32:\n1\n") << query.out;
}

TEST(Report, GnuErrorFormatAndFailingOnSyntaxErrors) {
  TempDir dir;
  dir.Write("b.vb", kSyntaxError);
  const ToolRun gnu = RunTool(dir, "--error-format gnu b.vb");
  EXPECT_EQ(gnu.status, 0);
  EXPECT_EQ(gnu.err.substr(0, gnu.err.find('\n') + 1), "b.vb:3:5: error: parse error, unexpected '=' (near '=')\n");
  // An error at a line end is told at the end of that line, not on the next.
  dir.Write("c.vb", "Module M\nSub S()\nx =\nEnd Sub\nEnd Module\n");
  const ToolRun eol = RunTool(dir, "--error-format gnu c.vb");
  EXPECT_EQ(eol.err.substr(0, eol.err.find(':', eol.err.find(':', 5) + 1) + 1), "c.vb:3:4:") << eol.err;
  const ToolRun strict = RunTool(dir, "--fail-on-syntax-error b.vb");
  EXPECT_EQ(strict.status, 1);
  // b.xml holds that document already, from the first run.
  EXPECT_TRUE(Has(strict.err, ", 1 failure, 1 unchanged\n")) << strict.err;
  EXPECT_TRUE(fs::exists(dir.path() / "b.xml"));
  EXPECT_EQ(RunTool(dir, "--error-format xml b.vb").status, 2);
}

TEST(Report, QuietKeepsOnlyReportsAndFailuresAndTheHintNamesExtended) {
  TempDir dir;
  dir.Write("b.vb", kSyntaxError);
  const ToolRun loud = RunTool(dir, "b.vb missing.vb");
  EXPECT_TRUE(Has(loud.err, "quilvane: 2 files, 6 lines, 1 syntax error, 1 failure\n"
                            "quilvane: hint: --extended accepts the complete language\n"))
      << loud.err;
  const ToolRun quiet = RunTool(dir, "-q b.vb missing.vb");
  EXPECT_EQ(quiet.status, 1);
  EXPECT_TRUE(Has(quiet.err, "ERROR DETECTED(b.vb line 3)"));
  EXPECT_TRUE(Has(quiet.err, "quilvane: missing.vb: Could not open input file."));
  EXPECT_FALSE(Has(quiet.err, "files,")) << quiet.err;
  EXPECT_FALSE(Has(quiet.err, "hint")) << quiet.err;
}

// Each failed record's reason is its message on standard error, less
// "quilvane: " and the file's own name; a message about an output keeps the
// output's name.  Two failing checks give both, in order.
TEST(Report, AFailedRecordCarriesTheReasonStandardErrorTells) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  dir.Write("c.vb", kOpenBlock);
  dir.Write("big.vb", CommentLines(100));
  dir.Write("o.vb", kClean);
  dir.Write("o.xml/keep", "");  // a folder where o.vb's document goes
  const ToolRun run = RunTool(dir, "--max-input-size 1K --report r.jsonl a.vb c.vb big.vb missing.vb o.vb");
  EXPECT_EQ(run.status, 1);
  const auto lines = JsonLines(ReadAll((dir.path() / "r.jsonl").string()));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_FALSE(lines[0].contains("reason")) << lines[0];
  const struct {
    std::size_t record;
    const char* reason;
  } failed[] = {
      {1, "no document: the input ended inside the Sub opened on line 2"},
      {2, nullptr},
      {3, nullptr},
      {4, nullptr},
  };
  for (const auto& f : failed) {
    const auto& line = lines[f.record];
    ASSERT_EQ(line["status"], "failed") << line;
    ASSERT_TRUE(line["reason"].is_string()) << line;
    const std::string reason = line["reason"];
    if (f.reason) {
      EXPECT_EQ(reason, f.reason);
    }
    const std::string path = line["path"];
    const std::string told = "quilvane: " + (f.record == 4 ? "" : path + ": ") + reason + "\n";
    EXPECT_TRUE(Has(run.err, told)) << told << " in " << run.err;
    EXPECT_FALSE(line.contains("reasons")) << line;
  }
  EXPECT_EQ(lines[4]["reason"].get<std::string>().rfind("o.xml: cannot write: ", 0), 0u) << lines[4];

  // With --stdout the report block alone explains it; the record still has the reason.
  const ToolRun shown = RunTool(dir, "--stdout --report s.jsonl c.vb");
  EXPECT_FALSE(Has(shown.err, "quilvane: c.vb:")) << shown.err;
  const auto single = JsonLines(ReadAll((dir.path() / "s.jsonl").string()));
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0]["reason"], lines[1]["reason"]);

  // A file that the schema refuses and whose document cannot be written
  // either: both messages, the first as the reason.
  dir.Write("schema.rng",
            "<element name='Other' xmlns='http://relaxng.org/ns/structure/1.0'><empty/></element>\n");
  const ToolRun checked = RunTool(dir, "--validate --schema schema.rng --report v.jsonl o.vb");
  const auto both = JsonLines(ReadAll((dir.path() / "v.jsonl").string()));
  ASSERT_EQ(both.size(), 1u);
  ASSERT_TRUE(both[0]["reasons"].is_array()) << both[0] << checked.err;
  ASSERT_EQ(both[0]["reasons"].size(), 2u) << both[0];
  EXPECT_EQ(both[0]["reason"], both[0]["reasons"][0]);
  EXPECT_TRUE(Has(checked.err, "quilvane: o.vb: " + both[0]["reasons"][0].get<std::string>() + "\n")) << checked.err;
  EXPECT_TRUE(Has(checked.err, "quilvane: " + both[0]["reasons"][1].get<std::string>() + "\n")) << checked.err;
  EXPECT_EQ(both[0]["reasons"][0].get<std::string>().rfind("does not match the schema: ", 0), 0u) << both[0];
}

// Every syntax error goes into the record, each where the gnu line puts it.
TEST(Report, ARecordCarriesEverySyntaxErrorWithItsLineAndColumn) {
  TempDir dir;
  std::string source = "Module M\nSub S()\n";
  for (int i = 0; i < 12; ++i) source += "x" + std::to_string(i) + " = = " + std::to_string(i) + "\n";
  source += "End Sub\nEnd Module\n";
  dir.Write("b.vb", source);
  const ToolRun run = RunTool(dir, "--error-format gnu --report r.jsonl b.vb");
  EXPECT_EQ(run.status, 0) << run.err;
  const auto lines = JsonLines(ReadAll((dir.path() / "r.jsonl").string()));
  ASSERT_EQ(lines.size(), 1u);
  const auto& errors = lines[0]["errors"];
  ASSERT_EQ(errors.size(), 12u) << lines[0];
  std::istringstream told(run.err);
  for (const auto& e : errors) {
    std::string gnu;
    std::getline(told, gnu);
    const std::string at = "b.vb:" + std::to_string(e["line"].get<int>()) + ":" +
                           std::to_string(e["column"].get<int>()) + ": error: ";
    EXPECT_EQ(gnu.rfind(at, 0), 0u) << gnu << " vs " << e;
  }
  EXPECT_EQ(errors[11]["line"], 14);
  EXPECT_EQ(errors[11]["column"], 7);  // x11 = = 11
}

// --no-error-reports: no block and no gnu line, while the summary, the exit
// status, the matches and the report are those of the run that tells them.
TEST(Report, NoErrorReportsSilencesTheErrorsAndKeepsEverythingThatCounts) {
  TempDir dir;
  dir.Write("src/a.vb", kClean);
  dir.Write("src/b.vb", kSyntaxError);
  dir.Write("src/c.vb", kOpenBlock);
  auto record = [&](const std::string& name) {
    auto lines = JsonLines(ReadAll((dir.path() / name).string()));
    for (auto& line : lines) line.erase("ms");
    return lines;
  };
  for (const std::string mode : {"", "--error-format gnu", "--fail-on-syntax-error", "--xpath //MethodDeclaration/Name"}) {
    // Both write their documents anew, so that the second run differs from
    // the first by the option alone, not by finding its outputs unchanged.
    const ToolRun loud = RunTool(dir, mode + " --always-write --report loud.jsonl src");
    const ToolRun quiet = RunTool(dir, mode + " --always-write --no-error-reports --report quiet.jsonl src");
    EXPECT_TRUE(Has(loud.err, mode == "--error-format gnu" ? "b.vb:3:5: error:" : "ERROR DETECTED(")) << loud.err;
    EXPECT_FALSE(Has(quiet.err, "ERROR DETECTED")) << mode << quiet.err;
    EXPECT_FALSE(Has(quiet.err, ": error:")) << mode << quiet.err;
    EXPECT_EQ(quiet.status, loud.status) << mode;
    EXPECT_EQ(quiet.out, loud.out) << mode;
    // What is left of standard error is the loud run's, less the reports.
    std::string rest;
    std::istringstream in(loud.err);
    for (std::string line; std::getline(in, line);) {
      if (Has(line, "quilvane: ")) rest += line + "\n";
    }
    EXPECT_EQ(quiet.err, rest) << mode;
    EXPECT_TRUE(Has(quiet.err, "quilvane: 3 files, ")) << mode << quiet.err;
    EXPECT_EQ(record("quiet.jsonl"), record("loud.jsonl")) << mode;
  }
}

// --no-error-reports with --stdout, standard error exactly: a failure that
// the untold report would explain is told by its own message; warnings stay.
TEST(Report, NoErrorReportsWithStdoutTellsWhatNoReportExplains) {
  TempDir dir;
  dir.Write("b.vb", kSyntaxError);
  dir.Write("c.vb", kOpenBlock);
  dir.Write("w.vb", std::string("' \x81\n") + kSyntaxError);
  const struct {
    const char* args;
    int status;
    const char* err;
  } cases[] = {
      {"b.vb", 0, ""},
      {"--error-format gnu b.vb", 0, ""},
      {"c.vb", 1, "quilvane: c.vb: no document: the input ended inside the Sub opened on line 2\n"},
      {"--encoding cp932 w.vb", 0, "quilvane: w.vb: warning: byte 0x81 at offset 2 is not cp932; read as U+FFFD\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool(dir, std::string("--no-error-reports --stdout ") + c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
    EXPECT_EQ(run.out, RunTool(dir, std::string("--stdout ") + c.args).out) << c.args;
  }
}

TEST(Report, ProgressLineOnATerminalOnly) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) dir.Write("src/f" + std::to_string(i) + ".vb", CommentLines(60000));
  dir.Write("src/z.vb", kSyntaxError);
  const std::string tool = "'" QV_TOOL "' -j 1 src";
  const ToolRun terminal = RunTool(dir, "", "; script -qfec \"" + tool + "\" /dev/null >tty.txt");
  const std::string screen = ReadAll((dir.path() / "tty.txt").string());
  EXPECT_TRUE(Has(screen, " files/s ")) << screen;
  EXPECT_TRUE(Has(screen, "\r\x1b[KERROR DETECTED(src/z.vb")) << "erased before a report: " << screen;
  const auto summary = screen.find("quilvane: 4 files, ");
  ASSERT_NE(summary, std::string::npos) << screen;
  EXPECT_TRUE(screen[summary - 1] == '\n' || screen.compare(summary - 4, 4, "\r\x1b[K") == 0)
      << "the summary starts a clean line: " << screen;
  const ToolRun piped = RunTool(dir, "-j 1 src");
  EXPECT_FALSE(Has(piped.err, "files/s")) << piped.err;
  EXPECT_FALSE(Has(piped.err, "\r")) << piped.err;
  const ToolRun quiet = RunTool(dir, "", "; script -qfec \"" + tool + " -q\" /dev/null >tty.txt");
  EXPECT_FALSE(Has(ReadAll((dir.path() / "tty.txt").string()), "files/s"));
}

// ---- queries ---------------------------------------------------------------

TEST(XPath, MatchesArePrintedLikeGrep) {
  TempDir dir;
  dir.Write("a.vb", "Module M\nSub S()\nx = 1\ny = 2\nEnd Sub\nEnd Module\n");
  dir.Write("b.vb", std::string(kSyntaxError) + "Module N\nSub T()\nz = 3\nEnd Sub\nEnd Module\n");
  // Each match at the line and column where its source text starts.
  const ToolRun run = RunTool(dir, "--xpath //AssignTo a.vb b.vb");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "a.vb:3:1: x\na.vb:4:1: y\nb.vb:8:1: z\n");
  EXPECT_TRUE(Has(run.err, "ERROR DETECTED(b.vb line 3)")) << run.err;
  EXPECT_FALSE(fs::exists(dir.path() / "a.xml"));

  const ToolRun xml = RunTool(dir, "--xpath '//AssignTo/*/Child' --xpath-xml a.vb");
  EXPECT_EQ(xml.out, "a.vb:3:1:\n<Child>x</Child>\na.vb:4:1:\n<Child>y</Child>\n");
  const ToolRun kept = RunTool(dir, "--positions --xpath '//AssignTo/*/Child' --xpath-xml a.vb");
  EXPECT_TRUE(Has(kept.out, "a.vb:3:1:\n<Child p:start=\"3:1\" p:end=\"3:2\" p:offset=\"17\" p:length=\"1\"")) << kept.out;
  // A text node and an element made from no source text take their
  // nearest positioned ancestor's start; the prefix p names the positions.
  EXPECT_EQ(RunTool(dir, "--xpath '//AssignTo//Child/text()' a.vb").out, "a.vb:3:1: x\na.vb:4:1: y\n");
  EXPECT_EQ(RunTool(dir, "--xpath '//ImportsDirectiveCollection' a.vb").out, "a.vb:1:1: \n");
  EXPECT_EQ(RunTool(dir, "--xpath '//AssignmentStatement[@p:offset > 20]/AssignTo' a.vb").out, "a.vb:4:1: y\n");
  const ToolRun count = RunTool(dir, "-q --xpath 'count(//AssignTo)' a.vb");
  EXPECT_EQ(count.out, "a.vb: 2\n");

  EXPECT_EQ(RunTool(dir, "--xpath '//NoSuchElement' a.vb").status, 1);
  EXPECT_EQ(RunTool(dir, "--xpath '//[' a.vb").status, 2);
  EXPECT_EQ(RunTool(dir, "--xpath //AssignTo a.vb missing.vb").status, 2);
}

TEST(XPath, SourcePrintsEachMatchAsWritten) {
  TempDir dir;
  dir.Write("a.vb", "Module M\n  Sub Main()\n\tx = 1 ' set\n  End Sub\n  Sub Other()\n  End Sub\nEnd Module\n");
  const ToolRun main = RunTool(dir, "--xpath-source '//MethodDeclaration[Name=\"Main\"]' a.vb");
  EXPECT_EQ(main.status, 0) << main.err;
  EXPECT_EQ(main.out, "a.vb:2:3:\nSub Main()\n\tx = 1 ' set\n  End Sub\n");
  // A tab counts as one column; a comment's span is its own text.
  EXPECT_EQ(RunTool(dir, "--xpath-source '//AssignFrom' a.vb").out, "a.vb:3:6:\n1\n");
  EXPECT_EQ(RunTool(dir, "--xpath-source '//NoSuchElement' a.vb").status, 1);
  EXPECT_EQ(RunTool(dir, "--xpath //Name --xpath-source //Name a.vb").status, 2);
}

// ---- conventions -----------------------------------------------------------

// The list of options comes from the tool's own registry (the hidden
// --list-options), so that an option added there and not to --help fails.
TEST(Options, HelpAndTheManualPageListEveryRegisteredOptionAndVersionNamesLibxml2) {
  TempDir dir;
  const ToolRun help = RunTool(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "Example"));
  const ToolRun listed = RunTool(dir, "--list-options");
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::vector<std::string> names;
  for (std::size_t at = 0, end; (end = listed.out.find('\n', at)) != std::string::npos; at = end + 1) {
    names.push_back(listed.out.substr(at, end - at));
  }
  // Those every version of the tool has; a registry read wrong would lack them.
  for (const char* known : {"-h", "--help", "--version", "-j", "--jobs", "--validate", "--schema", "--memory-limit"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), known), names.end()) << known;
  }
  EXPECT_EQ(std::find(names.begin(), names.end(), "--list-options"), names.end());
  // name as a whole word: --xpath is not found in --xpath-xml, nor -j in --jobs.
  auto has_name = [](const std::string& text, const std::string& name) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      const char before = at > 0 ? text[at - 1] : ' ';
      const char after = at + name.size() < text.size() ? text[at + name.size()] : ' ';
      if (before != '-' && after != '-' && after != '\\' && !std::isalnum(static_cast<unsigned char>(after))) return true;
    }
    return false;
  };
  const std::string manual = ReadAll(QV_MANUAL_PAGE);
  for (const std::string& name : names) {
    EXPECT_TRUE(has_name(help.out, name)) << name;
    std::string roff;  // the manual page writes each - as \-
    for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_TRUE(has_name(manual, roff)) << name;
  }
  const ToolRun version = RunTool(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(Has(version.out, "quilvane 0.")) << version.out;
  EXPECT_TRUE(Has(version.out, "\nlibxml2 2.")) << version.out;
}

// A define turns conditional compilation on, as the module's defines= does:
// without it the define would mean nothing.
TEST(Options, ADefineTurnsConditionalCompilationOn) {
  TempDir dir;
  dir.Write("a.vb", "#If DEBUG Then\nModule A\nEnd Module\n#Else\nModule B\nEnd Module\n#End If\n");
  const ToolRun plain = RunTool(dir, "--stdout a.vb");
  const ToolRun conditional = RunTool(dir, "--stdout --conditional -D DEBUG a.vb");
  const ToolRun defined = RunTool(dir, "--stdout -D DEBUG a.vb");
  ASSERT_EQ(defined.status, 0) << defined.err;
  EXPECT_EQ(defined.out, conditional.out);
  EXPECT_NE(defined.out, plain.out);
  EXPECT_TRUE(Has(defined.out, "InactiveLine")) << defined.out;
  for (const char* bad : {"-D '1 X=3'", "-D _", "-D 'A B'", "-D =1"}) {
    const ToolRun run = RunTool(dir, std::string(bad) + " a.vb");
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_TRUE(Has(run.err, "quilvane: --define: expected NAME[=VALUE] with NAME a constant's name: ")) << run.err;
  }
}

TEST(Options, LanguageOptionsAreAcceptedEverywhere) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  for (const char* args : {"--extended a.vb", "--conditional -D DEBUG -D LEVEL=2 a.vb",
                           "--stdout --extended --define X=1 a.vb", "--verify -j 2 a.vb",
                           "--encoding windows-1251 a.vb", "--dump-tokens --extended --encoding cp932 a.vb"}) {
    const ToolRun run = RunTool(dir, args);
    EXPECT_EQ(run.status, 0) << args << ": " << run.err;
  }
  EXPECT_EQ(RunTool(dir, "-D =1 a.vb").status, 2);
  const ToolRun unknown = RunTool(dir, "--encoding no-such-code-page a.vb");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(Has(unknown.err, "quilvane: --encoding: not a code page iconv knows: no-such-code-page")) << unknown.err;
  EXPECT_EQ(RunTool(dir, "-j 0 a.vb").status, 2);
}

// ---- bad input and failing output ------------------------------------------

TEST(BadInput, DevicesFoldersAndOversizedInputsAreRefusedAndTheBatchGoesOn) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  dir.Write("big.vb", CommentLines(100));
  const ToolRun batch = RunTool(dir, "/dev/zero --max-input-size 2K big.vb a.vb");
  EXPECT_EQ(batch.status, 1);
  EXPECT_TRUE(Has(batch.err, "quilvane: /dev/zero: cannot read: a device, not a source file\n")) << batch.err;
  EXPECT_TRUE(Has(batch.err, "quilvane: big.vb: cannot read: larger than the input size limit of 2 KiB")) << batch.err;
  EXPECT_TRUE(Has(batch.err, "quilvane: 3 files, 3 lines, 0 syntax errors, 2 failures\n")) << batch.err;
  EXPECT_TRUE(fs::exists(dir.path() / "a.xml"));

  struct Case {
    const char* args;
    const char* input;
    const char* message;
  } cases[] = {
      {"--stdout /dev/zero", "", "quilvane: /dev/zero: cannot read: a device, not a source file\n"},
      {"--stdout .", "", "quilvane: .: cannot read: Is a directory\n"},
      {"--dump-tokens .", "", "quilvane: .: cannot read: Is a directory\n"},
      {"--stdout --max-input-size 1K -", "<big.vb", "quilvane: <stdin>: cannot read: larger than the input size limit"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(dir, c.args, c.input);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_TRUE(Has(run.err, c.message)) << c.args << ": " << run.err;
  }
  EXPECT_EQ(RunTool(dir, "--max-input-size lots a.vb").status, 2);
}

TEST(BadInput, MemoryRunningOutIsThatFilesFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under ulimit -v";
#endif
  TempDir dir;
  dir.Write("a.vb", kClean);
  // A sparse file far larger than the memory the run may have.
  ::truncate(dir.Write("huge.vb", "").c_str(), 800ll << 20);
  // Limits wide enough to let it be read, so that the allocation fails.
  const ToolRun run = RunTool(
      dir, "", "; ulimit -v 400000; '" QV_TOOL "' -j 1 --max-input-size 1G --memory-limit 64G huge.vb a.vb 2>.err2; echo $? >.rc");
  const std::string err = ReadAll((dir.path() / ".err2").string());
  EXPECT_EQ(ReadAll((dir.path() / ".rc").string()), "1\n") << err;
  EXPECT_TRUE(Has(err, "quilvane: huge.vb: cannot read: out of memory\n")) << err;
  EXPECT_TRUE(Has(err, "quilvane: 2 files, 3 lines, 0 syntax errors, 1 failure\n")) << err;
  EXPECT_TRUE(fs::exists(dir.path() / "a.xml"));
}

// Under a memory budget no file takes the process past it: under ulimit -v
// a little above the budget, every file either is translated or fails
// with the budget's own reason and figures; none meets the system's
// out-of-memory, and the process is never killed.
TEST(BadInput, TheMemoryBudgetKeepsTheBatchWithinItsMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under ulimit -v";
#endif
  TempDir dir;
  const std::string sample = ReadAll(QV_SAMPLE);
  std::string modules;
  while (modules.size() < (2u << 20)) modules += sample + "\n";
  for (int i = 0; i < 4; ++i) dir.Write("src/m" + std::to_string(i) + ".vb", modules);
  dir.Write("src/blank.vb", std::string(3u << 19, '\n'));  // past the first estimate, within the second
  std::string parens;
  while (parens.size() < (4u << 20)) parens += ")\n";
  dir.Write("src/parens.vb", parens);                      // past what the budget gives one file
  dir.Write("src/big.vb", CommentLines(200000));           // 11 MB: its estimate alone is too large
  const ToolRun run = RunTool(dir, "", "; ulimit -v 1500000; '" QV_TOOL
                              "' -q -j 4 --memory-limit 600M src 2>.err2; echo $? >.rc");
  const std::string err = ReadAll((dir.path() / ".err2").string());
  EXPECT_EQ(ReadAll((dir.path() / ".rc").string()), "1\n") << err.substr(0, 2000);
  EXPECT_TRUE(Has(err, "quilvane: src/big.vb: cannot read: its estimated peak memory of 716 MiB (64 x 11 MiB + 32 MiB) "
                       "exceeds the memory budget of 600 MiB (--memory-limit)\n"))
      << err.substr(0, 2000);
  EXPECT_TRUE(Has(err, "quilvane: src/parens.vb: no document: out of memory: its translation needs more than 600 MiB, "
                       "the share of the memory budget (--memory-limit 600 MiB) one file may have\n"))
      << err.substr(0, 2000);
  EXPECT_FALSE(Has(err, ": out of memory\n")) << err.substr(0, 2000);
  EXPECT_FALSE(Has(err, "cannot read: out of memory")) << err.substr(0, 2000);
  for (const char* out : {"m0.xml", "m1.xml", "m2.xml", "m3.xml", "blank.xml"}) {
    EXPECT_TRUE(fs::exists(dir.path() / "src" / out)) << out;
  }
  // A budget too small for any file refuses each before it is read.
  const ToolRun tiny = RunTool(dir, "-q --memory-limit 16M src/m0.vb");
  EXPECT_EQ(tiny.status, 1);
  EXPECT_TRUE(Has(tiny.err, "exceeds the memory budget of 16 MiB (--memory-limit)")) << tiny.err;
  EXPECT_EQ(RunTool(dir, "--memory-limit 0 src/m0.vb").status, 2);
  EXPECT_EQ(RunTool(dir, "--memory-limit lots src/m0.vb").status, 2);
  // Standard input is held to the budget as it is read.
  const ToolRun piped = RunTool(dir, "--stdout --memory-limit 100M -", "<src/big.vb");
  EXPECT_EQ(piped.status, 1);
  EXPECT_TRUE(Has(piped.err, "quilvane: <stdin>: cannot read: its estimated peak memory")) << piped.err;
}

TEST(BadInput, WriteErrorsAreToldWithTheSystemsReason) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  for (const char* args : {"--stdout a.vb", "--dump-tokens a.vb", "--xpath //Name a.vb"}) {
    const ToolRun run = RunTool(dir, "", std::string("; '" QV_TOOL "' ") + args + " >/dev/full 2>.err2; echo $? >.rc");
    const std::string err = ReadAll((dir.path() / ".err2").string());
    EXPECT_NE(ReadAll((dir.path() / ".rc").string()), "0\n") << args;
    EXPECT_TRUE(Has(err, "quilvane: standard output: cannot write: No space left on device\n")) << args << err;
  }
  dir.Write("blocked", "a file where a folder should be");
  const ToolRun run = RunTool(dir, "-o blocked a.vb");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "quilvane: blocked: cannot write: ")) << run.err;
  dir.Write("out/sub", "a file where a folder should be");
  dir.Write("sub/b.vb", kClean);
  const ToolRun nested = RunTool(dir, "-o out sub/b.vb a.vb");
  EXPECT_EQ(nested.status, 1);
  EXPECT_TRUE(Has(nested.err, "quilvane: out/sub/b.xml: cannot write: Not a directory\n")) << nested.err;
  EXPECT_TRUE(fs::exists(dir.path() / "out/a.xml"));
}

// A write that fails part way (a full disk; here the file size limit) is
// that file's failure and leaves no temporary file; the batch goes on.
TEST(BadInput, AFailedWriteLeavesNoTemporaryFile) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  dir.Write("big.vb", CommentLines(20000));
  const ToolRun run =
      RunTool(dir, "", "; trap '' XFSZ; ulimit -f 256; '" QV_TOOL "' -j 1 big.vb a.vb 2>.err2; echo $? >.rc");
  const std::string err = ReadAll((dir.path() / ".err2").string());
  EXPECT_EQ(ReadAll((dir.path() / ".rc").string()), "1\n") << err;
  EXPECT_TRUE(Has(err, "quilvane: big.xml: cannot write: File too large\n")) << err;
  EXPECT_TRUE(fs::exists(dir.path() / "a.xml"));
  EXPECT_FALSE(fs::exists(dir.path() / "big.xml"));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".qv-", 0), 0u) << entry.path();
  }
}

// The construct still open, with its line; or, after a complete file, that
// the rest could not be parsed.
TEST(BadInput, AnAbandonedParseSaysWhatHappened) {
  const struct {
    const char* source;
    const char* reason;
  } cases[] = {
      {"Class C\n", "the input ended inside the Class opened on line 1"},
      {"Module M\nSub S()\n", "the input ended inside the Sub opened on line 2"},
      {"Module M\n  Sub S()\n    For i = 1 To 3\n    Next\n    While x\n", "the input ended inside the While opened on line 5"},
      {"Module M\n  Sub S()\n    y = F(1,\n", "the input ended inside the parenthesis opened on line 3"},
      {"Class C\nEnd Class\nEnd Namespace\nNamespace N\n",
       "the text from line 3 on, after the last complete declaration, could not be parsed"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("e.vb", c.source);
    const ToolRun file = RunTool(dir, "e.vb");
    EXPECT_EQ(file.status, 1) << c.source;
    EXPECT_TRUE(Has(file.err, std::string("quilvane: e.vb: no document: ") + c.reason + "\n")) << file.err;
    EXPECT_FALSE(Has(file.err, "open block")) << file.err;
    EXPECT_FALSE(fs::exists(dir.path() / "e.xml"));
    EXPECT_FALSE(Has(file.err, "Could not read input file.")) << file.err;
  }
}

// A parallel batch stopped by SIGINT or SIGTERM at a random moment, sent to
// a random one of its threads, leaves no temporary file, whichever thread
// takes the signal.  Bounded in rounds and in time.
TEST(BadInput, ASignalToAnyThreadOfAParallelBatchLeavesNoTemporaryFile) {
  TempDir dir;
  for (int i = 0; i < 60; ++i) dir.Write("src/f" + std::to_string(i) + ".vb", CommentLines(1500));
  std::mt19937 random(std::random_device{}());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  int stopped = 0;
  for (int round = 0; round < 60 && std::chrono::steady_clock::now() < deadline; ++round) {
    const int sig = round % 2 == 0 ? SIGINT : SIGTERM;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(99);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(QV_TOOL, QV_TOOL, "-q", "-j", "15", "-o", "out", "src", static_cast<char*>(nullptr));
      ::_exit(98);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
    // A random thread of the process, the main one included.
    std::vector<pid_t> threads;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      threads.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    const pid_t target = threads.empty() ? pid : threads[random() % threads.size()];
    if (::syscall(SYS_tgkill, pid, target, sig) != 0) ::kill(pid, sig);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    // A signal that comes before the handlers are installed ends the process
    // before it has made any file.
    if (WIFSIGNALED(raw)) {
      EXPECT_EQ(WTERMSIG(raw), sig) << "round " << round;
    } else if (WEXITSTATUS(raw) != 0) {
      EXPECT_EQ(WEXITSTATUS(raw), 128 + sig) << "round " << round;
      ++stopped;
    }
    if (fs::exists(dir.path() / "out")) {
      for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "out")) {
        ASSERT_NE(entry.path().filename().string().rfind(".qv-", 0), 0u) << "round " << round << ": " << entry.path();
      }
      fs::remove_all(dir.path() / "out");
    }
  }
  EXPECT_GT(stopped, 0) << "no round was stopped by its signal";
}

// Starts the tool on a large input, waits until its temporary file exists,
// and sends sig.
TEST(BadInput, ASignalRemovesTheTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM}) {
    TempDir dir;
    dir.Write("big.vb", CommentLines(300000));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(99);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(QV_TOOL, QV_TOOL, "big.vb", static_cast<char*>(nullptr));
      ::_exit(98);
    }
    auto temp_exists = [&] {
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind(".qv-", 0) == 0) return true;
      }
      return false;
    };
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      seen = temp_exists();
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, sig);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ASSERT_TRUE(seen) << "the run ended before its temporary file was seen";
    EXPECT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + sig);
    EXPECT_FALSE(temp_exists());
    EXPECT_FALSE(fs::exists(dir.path() / "big.xml"));
  }
}

}  // namespace
