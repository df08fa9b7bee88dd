// The tool's own paths and options: lists, outputs and reports that could
// replace an input, report targets that are not regular files, entries of a
// walked folder that are not files, names with control bytes, bad values.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/io.h"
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

namespace fs = std::filesystem;

constexpr const char* kClean = "Class C\nEnd Class\n";

std::string CommentLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "' a comment line long enough to make a large input file\n";
  return text;
}

// Runs the tool with a shell command line around it (QV_TOOL is the tool);
// its status is read back from a file, standard error from .err2.
ToolRun RunShell(const TempDir& dir, const std::string& command) {
  const ToolRun run = RunTool(dir, "", "; { " + command + "; } 2>.err2; echo $? >.rc");
  return {std::atoi(ReadAll((dir.path() / ".rc").string()).c_str()), run.out, ReadAll((dir.path() / ".err2").string())};
}

const std::string kTool = "'" QV_TOOL "'";

std::string Base64Decode(const std::string& text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<unsigned>(digits.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>(bits >> count & 0xFF);
    }
  }
  return out;
}

// ---- the list of inputs ----------------------------------------------------

TEST(Paths, AListLineWithANulIsAnErrorAndNothingIsWritten) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  dir.Write("b.vb", kClean);
  dir.Write("list", std::string("b.vb\n\na.vb\0x\n", 13));
  // Cut at the NUL, "a.vb\0x" would write its document over a.vb.
  const ToolRun run = RunTool(dir, "--files-from - ", "<list");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err, "quilvane: --files-from <stdin>: line 3 holds a NUL byte (a list separated by NULs needs -0)\n");
  EXPECT_EQ(ReadAll((dir.path() / "a.vb").string()), kClean);
  EXPECT_FALSE(fs::exists(dir.path() / "b.xml"));
}

TEST(Paths, AListLongerThanAPathEndsWithAnError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit;
#else
  // Should the list ever grow without end again, it runs out here and not on the machine.
  const std::string limit = "ulimit -v 1000000; ";
#endif
  const std::string tool = "timeout 20 " + kTool + " --files-from -";
  struct Case {
    std::string pipeline;
    const char* message;
  } cases[] = {
      {tool + " </dev/zero", "line 1 holds a NUL byte"},
      {"head -c 5000 /dev/zero | tr '\\0' a | " + tool, "line 1 is longer than the system's path limit of 4096 bytes"},
      {"{ printf 'a.vb\\0'; head -c 5000 /dev/zero | tr '\\0' a; } | " + tool + " -0",
       "entry 2 is longer than the system's path limit of 4096 bytes"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("a.vb", kClean);
    const ToolRun run = RunShell(dir, "( " + limit + c.pipeline + " )");
    EXPECT_EQ(run.status, 2) << c.pipeline << ": " << run.err;
    EXPECT_TRUE(Has(run.err, c.message)) << c.pipeline << ": " << run.err;
    EXPECT_FALSE(fs::exists(dir.path() / "a.xml")) << c.pipeline;
  }
}

// ---- outputs never replace inputs ------------------------------------------

TEST(Paths, NoOutputReplacesAnInputOfTheRun) {
  struct Case {
    const char* args;
    const char* message;
    const char* kept;  // the input that must keep its bytes
  } cases[] = {
      {"a.vb a.xml", "quilvane: a.vb: output a.xml would replace the input a.xml\n", "a.xml"},
      {"a.xml a.vb", "quilvane: a.vb: output a.xml would replace the input a.xml\n", "a.xml"},
      {"a.vb ./sub/../a.xml", "quilvane: a.vb: output a.xml would replace the input ./sub/../a.xml\n", "a.xml"},
      // The same file under another name (a hard link).
      {"a.vb b.vb", "quilvane: a.vb: output a.xml would replace the input b.vb\n", "b.vb"},
      // Into an output folder, and through a folder walk.
      {"-o out a.vb out/a.xml", "quilvane: a.vb: output out/a.xml would replace the input out/a.xml\n", "out/a.xml"},
      {"--files-from list", "quilvane: a.vb: output a.xml would replace the input a.xml\n", "a.xml"},
      // An input that is a link to where an earlier output of the run lands.
      {"a.vb l.vb", "quilvane: a.vb: output a.xml would replace the input l.vb\n", "a.vb"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("a.vb", kClean);
    dir.Write("sub/keep", "");
    dir.Write("list", "a.vb\na.xml\n");
    dir.Write("out/a.xml", "Class O\nEnd Class\n");
    if (Has(c.args, "l.vb")) {
      fs::create_symlink("a.xml", dir.path() / "l.vb");
    } else if (Has(c.args, "b.vb")) {
      dir.Write("b.vb", "Class B\nEnd Class\n");
      fs::create_hard_link(dir.path() / "b.vb", dir.path() / "a.xml");
    } else {
      dir.Write("a.xml", "Class X\nEnd Class\n");
    }
    const std::string before = ReadAll((dir.path() / c.kept).string());
    const ToolRun run = RunTool(dir, c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_TRUE(Has(run.err, c.message)) << c.args << ": " << run.err;
    EXPECT_EQ(ReadAll((dir.path() / c.kept).string()), before) << c.args;
  }
}

TEST(Paths, ALongListLookedUpOnManyThreadsFindsTheSameClashesAsOne) {
  // The paths of a long list are looked up in slices on several threads:
  // a clash in any slice, with an input of any other, is found all the same.
  TempDir dir;
  std::string list;
  for (int i = 0; i < 1200; ++i) {
    dir.Write("s/f" + std::to_string(i) + ".vb", kClean);
    list += "s/f" + std::to_string(i) + ".vb\n";
  }
  // A late input whose output is an early input (a hard link); then an
  // earlier input again, spelled otherwise, a folder and a missing file.
  fs::create_hard_link(dir.path() / "s/f3.vb", dir.path() / "s/f1100.xml");
  dir.Write("sub/g.vb", kClean);
  list += "./s/f7.vb\nsub\nmissing.vb\n";
  dir.Write("list", list);
  std::string told[2];
  for (int k = 0; k < 2; ++k) {
    const ToolRun run = RunTool(dir, std::string("-q --report r.json --files-from list -j ") + (k == 0 ? "1" : "8"));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "quilvane: s/f1100.vb: output s/f1100.xml would replace the input s/f3.vb\n")) << run.err;
    EXPECT_TRUE(Has(run.err, "quilvane: missing.vb: Could not open input file.")) << run.err;
    EXPECT_FALSE(Has(run.err, "./s/f7.vb")) << run.err;  // dropped as a path seen before
    const auto lines = JsonLines(ReadAll((dir.path() / "r.json").string()));
    ASSERT_EQ(lines.size(), 1202u);  // 1200, sub/g.vb, missing.vb
    EXPECT_EQ(lines[1200]["path"], "sub/g.vb");
    told[k] = run.err;
  }
  EXPECT_EQ(told[0], told[1]);
  EXPECT_EQ(ReadAll((dir.path() / "s/f3.vb").string()), kClean);
}

// ---- the report ------------------------------------------------------------

TEST(Paths, AReportThatWouldReplaceAnInputOrADocumentIsAUsageError) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--report a.vb a.vb", "quilvane: --report a.vb would replace the input a.vb\n"},
      {"--report a.vb *.vb", "quilvane: --report a.vb would replace the input a.vb\n"},
      {"--report ./src/c.vb src", "quilvane: --report ./src/c.vb would replace the input src/c.vb\n"},
      {"--report a.vb --files-from list", "quilvane: --report a.vb would replace the input a.vb\n"},
      {"--report link.jsonl b.vb", "quilvane: --report link.jsonl would replace the input b.vb\n"},
      {"--report hard.jsonl a.vb", "quilvane: --report hard.jsonl would replace the input a.vb\n"},
      {"--report a.xml a.vb", "quilvane: --report a.xml would replace the document a.xml of a.vb\n"},
      {"-o out --report out/a.xml a.vb", "quilvane: --report out/a.xml would replace the document out/a.xml of a.vb\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("a.vb", kClean);
    dir.Write("b.vb", kSyntaxError);
    dir.Write("src/c.vb", kClean);
    dir.Write("list", "a.vb\n");
    fs::create_symlink("b.vb", dir.path() / "link.jsonl");
    fs::create_hard_link(dir.path() / "a.vb", dir.path() / "hard.jsonl");
    const ToolRun run = RunTool(dir, c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.message) << c.args;
    EXPECT_EQ(ReadAll((dir.path() / "a.vb").string()), kClean) << c.args;
    EXPECT_EQ(ReadAll((dir.path() / "b.vb").string()), kSyntaxError) << c.args;
    EXPECT_FALSE(fs::exists(dir.path() / "a.xml")) << "found before any file is read: " << c.args;
    EXPECT_FALSE(fs::exists(dir.path() / "src/c.xml")) << c.args;
  }
}

TEST(Paths, AReportGoesToStandardOutputFifosAndThroughLinks) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  auto one_line = [](const std::string& text) {
    const auto lines = JsonLines(text);
    return lines.size() == 1 && lines[0]["path"] == "a.vb";
  };

  const ToolRun out = RunTool(dir, "-q --report - a.vb");
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_TRUE(one_line(out.out)) << out.out;
  EXPECT_FALSE(fs::exists(dir.path() / "-"));
  for (const char* args : {"--report - --stdout a.vb", "--report - --xpath //Name a.vb"}) {
    const ToolRun run = RunTool(dir, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_TRUE(Has(run.err, "quilvane: --report -: standard output already carries the ")) << run.err;
  }

  // A FIFO is written, not replaced: a reader sees the report.
  ASSERT_EQ(::mkfifo((dir.path() / "r.fifo").c_str(), 0600), 0);
  const ToolRun fifo =
      RunShell(dir, "{ timeout 20 cat r.fifo >got.jsonl & } ; " + kTool + " -q --report r.fifo a.vb; s=$?; wait; (exit $s)");
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_TRUE(fs::is_fifo(dir.path() / "r.fifo"));
  EXPECT_TRUE(one_line(ReadAll((dir.path() / "got.jsonl").string())));

  // A link stays a link; its target is replaced, or made when missing.
  dir.Write("real.jsonl", "old\n");
  fs::create_symlink("real.jsonl", dir.path() / "link.jsonl");
  fs::create_symlink("sub/new.jsonl", dir.path() / "dangling.jsonl");
  fs::create_directories(dir.path() / "sub");
  for (const char* name : {"link.jsonl", "dangling.jsonl"}) {
    const ToolRun run = RunTool(dir, std::string("-q --report ") + name + " a.vb");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / name)) << name;
  }
  EXPECT_TRUE(one_line(ReadAll((dir.path() / "real.jsonl").string())));
  EXPECT_TRUE(one_line(ReadAll((dir.path() / "sub/new.jsonl").string())));

  // A link to a descriptor (what /dev/stdout is) writes to that descriptor.
  fs::create_symlink("/proc/self/fd/1", dir.path() / "fd.jsonl");
  const ToolRun through = RunTool(dir, "-q --report fd.jsonl a.vb");
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "fd.jsonl"));
  EXPECT_TRUE(one_line(through.out)) << through.out;

  // A regular file is replaced whole, as a new file.
  dir.Write("plain.jsonl", std::string(10000, 'x'));
  struct stat before {};
  ASSERT_EQ(::stat((dir.path() / "plain.jsonl").c_str(), &before), 0);
  EXPECT_EQ(RunTool(dir, "-q --report plain.jsonl a.vb").status, 0);
  struct stat after {};
  ASSERT_EQ(::stat((dir.path() / "plain.jsonl").c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_TRUE(one_line(ReadAll((dir.path() / "plain.jsonl").string())));

  // A folder is not a place for a report: told before any file is read.
  const ToolRun folder = RunTool(dir, "--report sub a.vb");
  EXPECT_EQ(folder.status, 1);
  EXPECT_TRUE(Has(folder.err, "quilvane: sub: cannot write: Is a directory\n")) << folder.err;
}

// ---- folder walks ----------------------------------------------------------

TEST(Paths, AFifoInAWalkedFolderIsSkippedAndOneNamedIsRead) {
  TempDir dir;
  dir.Write("src/a.vb", kClean);
  ASSERT_EQ(::mkfifo((dir.path() / "src/x.vb").c_str(), 0600), 0);
  dir.Write("other/b.vb", kClean);
  fs::create_symlink("../other/b.vb", dir.path() / "src/link.vb");
  const ToolRun quiet = RunShell(dir, "timeout 20 " + kTool + " src");
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "quilvane: 2 files, 6 lines, 0 syntax errors, 0 failures\n");
  EXPECT_TRUE(fs::exists(dir.path() / "src/link.xml")) << "a link to a file is taken";
  const ToolRun verbose = RunShell(dir, "timeout 20 " + kTool + " --verbose src");
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_TRUE(Has(verbose.err, "quilvane: src/x.vb: skipped: a FIFO, not a regular file\n")) << verbose.err;
  EXPECT_TRUE(Has(RunTool(dir, "--help").out, "--verbose"));

  // Named on the command line, a FIFO is read.
  const ToolRun named =
      RunShell(dir, "{ timeout 20 sh -c 'printf \"Class C\\nEnd Class\\n\" >src/x.vb' & } ; timeout 20 " + kTool +
                        " src/x.vb; s=$?; wait; (exit $s)");
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(Has(ReadAll((dir.path() / "src/x.xml").string()), "<SourceFile")) << named.err;
}

// ---- names on standard error and in the report -----------------------------

TEST(Paths, ControlBytesOfNamesAreEscapedAndTheReportKeepsExactNames) {
  TempDir dir;
  const std::string evil = "e\x1b]0;pwned\a.vb";
  const std::string shown = "e\\x1B]0;pwned\\x07.vb";
  dir.Write(evil, kSyntaxError);
  dir.Write("list", evil + "\nmissing\x1b[2J.vb\n");
  for (const char* format : {"block", "gnu"}) {
    const ToolRun run = RunTool(dir, std::string("--error-format ") + format + " --report r.jsonl --files-from list");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_FALSE(Has(run.err, "\x1b")) << run.err;
    EXPECT_FALSE(Has(run.err, "\a")) << run.err;
    EXPECT_TRUE(Has(run.err, std::string(format) == "gnu" ? shown + ":3:5: error: " : "ERROR DETECTED(" + shown + " line 3)"))
        << run.err;
    EXPECT_TRUE(Has(run.err, "quilvane: missing\\x1B[2J.vb: Could not open input file.")) << run.err;
    const auto lines = JsonLines(ReadAll((dir.path() / "r.jsonl").string()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["path"], evil);
    EXPECT_FALSE(lines[0].contains("path_bytes"));
  }

  // The progress line names each file as it goes.
  for (int i = 0; i < 3; ++i) dir.Write("src/f" + std::to_string(i) + "\x1b]0;x\a.vb", CommentLines(60000));
  RunTool(dir, "", "; script -qfec \"stty cols 200; " + kTool + " -j 1 src\" /dev/null >tty.txt");
  const std::string screen = ReadAll((dir.path() / "tty.txt").string());
  EXPECT_TRUE(Has(screen, " files/s ")) << screen;
  EXPECT_TRUE(Has(screen, "\\x1B]0;x\\x07.vb")) << screen;
  EXPECT_FALSE(Has(screen, "\x1b]")) << screen;
  EXPECT_FALSE(Has(screen, "\a")) << screen;
}

TEST(Paths, NamesThatAreNotUtf8KeepTheirBytesInTheReport) {
  TempDir dir;
  const std::string names[] = {"\xff.vb", "\xfe.vb", "ok\xc3\xa9.vb"};
  for (const std::string& name : names) dir.Write(name, kClean);
  const ToolRun run = RunTool(dir, "--report r.jsonl '\xff.vb' '\xfe.vb' 'ok\xc3\xa9.vb'");
  EXPECT_EQ(run.status, 0) << run.err;
  const auto lines = JsonLines(ReadAll((dir.path() / "r.jsonl").string()));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["path"], "\xef\xbf\xbd.vb") << "a marked replacement";
  EXPECT_EQ(lines[1]["path"], lines[0]["path"]);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(lines[i].contains("path_bytes")) << lines[i];
    EXPECT_EQ(Base64Decode(lines[i]["path_bytes"]), names[i]);
    EXPECT_EQ(Base64Decode(lines[i]["output_bytes"]), names[i].substr(0, 1) + ".xml");
  }
  EXPECT_EQ(lines[2]["path"], names[2]);
  EXPECT_FALSE(lines[2].contains("path_bytes"));
}

// ---- option values ---------------------------------------------------------

TEST(Paths, BadOptionValuesAreUsageErrorsBeforeAnyFileIsRead) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  const char* cases[] = {
      "-j 0", "-j -1", "-j 1x", "-j 1.5", "-j 100000", "--jobs ''",
      "--shard 1/-3", "--shard -1/3", "--shard 0/3", "--shard 4/3", "--shard 1/0", "--shard x", "--shard 1/2/3",
      "--shard 1/99999999999", "--shard ' 1/3'", "--shard '1/3 '", "--shard +1/3", "--shard ''",
      "--max-input-size -1", "--max-input-size lots", "--max-input-size 1Q", "--max-input-size ''",
      "--max-input-size ' 1K'", "--max-input-size +1", "--max-input-size 99999999999T", "--max-input-size 1KiBB",
      "--xpath 'foo('", "--xpath 'count('", "--xpath 'nosuch()'", "--xpath '//A[nosuch()]'", "--xpath '$v'",
      "--xpath '//['", "--xpath '//A]'", "--xpath '1|2'", "--xpath 'substring(1)'", "--xpath 'concat(1)'",
      "--xpath 'not()'", "--xpath '\"open'", "--xpath 'p:f()'", "--xpath-xml", "--xpath //A --xpath-xml=maybe",
      "--error-format xml", "--error-format ''", "--xpath ''", "--report ''", "--files-from ''", "-o ''",
      "-D =1", "-D 1X", "-D 'A B'", "-D ''", "-D _", "-D 'A;B=1'",
  };
  for (const char* args : cases) {
    const ToolRun run = RunTool(dir, std::string(args) + " a.vb");
    EXPECT_EQ(run.status, 2) << args << ": " << run.err;
    EXPECT_EQ(run.err.rfind("quilvane: ", 0), 0u) << args << ": " << run.err;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      const bool ours = line.rfind("quilvane: ", 0) == 0 || line.rfind("usage: ", 0) == 0 ||
                        line.rfind("       quilvane ", 0) == 0 || line.rfind("Try 'quilvane --help'", 0) == 0;
      EXPECT_TRUE(ours) << args << ": a line not the tool's own: " << line;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "a.xml")) << args;
  }
  // Good values of the same options still work.
  for (const char* args : {"-j 3", "--shard 1/1", "--max-input-size 1KiB", "--max-input-size 2M",
                           "--xpath 'count(//Name) > 0 and 1 div 2 < 3'", "--xpath '//*[contains(., \"(\")]'",
                           "--xpath 'substring(\"abc\", 2)'", "--xpath '//A/text() | //B/node()'", "-D A_1=x"}) {
    const ToolRun run = RunTool(dir, std::string(args) + " a.vb");
    EXPECT_NE(run.status, 2) << args << ": " << run.err;
  }
}

// What libxml2 says about one document comes as the tool's own message.
TEST(Paths, LibxmlMessagesAreTheToolsOwn) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  // Fine in an empty document, wrong in this one.
  const ToolRun run = RunTool(dir, "-q --xpath '//*/*[1 | 2]' a.vb");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err, "quilvane: a.vb: XPath: Invalid type\n");
}

// The report file's opening and committing give a Check: a target it cannot
// write is a failure with the tool's words, never a pass; one it can is
// written through its links.  A chain of links is followed to its end, even
// a missing one; a loop is ELOOP.
TEST(Paths, TheReportFileAndTheLinksItFollowsSayWhyTheyFailed) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink("real.jsonl", dir.path() / "link.jsonl");
  fs::create_symlink("loop-b", dir.path() / "loop-a");
  fs::create_symlink("loop-a", dir.path() / "loop-b");
  const std::string folder = (dir.path() / "folder").string();
  const std::string missing = (dir.path() / "nowhere" / "r.jsonl").string();
  struct Case {
    std::string path;
    std::string reason;  // "" when it opens and commits
  } cases[] = {
      {folder, folder + ": cannot write: Is a directory"},
      {missing, missing + ": cannot write: No such file or directory"},
      {(dir.path() / "link.jsonl").string(), ""},
  };
  for (const Case& c : cases) {
    qv::cli::ReportFile report;
    const quilvane::Check opened = report.Open(c.path);
    if (!c.reason.empty()) {
      EXPECT_FALSE(opened.ok()) << c.path;
      EXPECT_EQ(opened.reason, c.reason);
      continue;
    }
    ASSERT_TRUE(opened.ok()) << opened.reason;
    EXPECT_TRUE(report.Write("{}\n"));
    EXPECT_TRUE(report.Commit().ok());
  }
  EXPECT_EQ(ReadAll((dir.path() / "real.jsonl").string()), "{}\n");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.jsonl"));

  const auto end = qv::cli::FollowLinks((dir.path() / "link.jsonl").string());
  ASSERT_TRUE(end.ok());
  EXPECT_EQ(end.value().path, (dir.path() / "real.jsonl").string());
  EXPECT_FALSE(end.value().via_proc);
  const auto proc = qv::cli::FollowLinks("/proc/self/fd/1");
  ASSERT_TRUE(proc.ok());
  EXPECT_TRUE(proc.value().via_proc);
  const auto loop = qv::cli::FollowLinks((dir.path() / "loop-a").string());
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.failure(), ELOOP);
}

}  // namespace
