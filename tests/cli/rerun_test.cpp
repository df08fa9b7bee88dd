// Runs over outputs that exist already, and documents streamed to standard
// output: an output that holds its document is left alone and counted, a
// changed one is written; the reports still come before a streamed document.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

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

constexpr long kOld = 1000000000;  // a time stamp long past

void MakeOld(const fs::path& path) {
  const struct timespec times[2] = {{kOld, 0}, {kOld, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

long ModifiedAt(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mtim.tv_sec;
}

std::string SummaryOf(const std::string& err) {
  const auto at = err.rfind("quilvane: 3 files,");
  return at == std::string::npos ? err : err.substr(at);
}

TEST(Rerun, AnOutputHoldingItsDocumentIsLeftAloneAndCountedAndAChangedOneIsWritten) {
  struct Layout {
    const char* options;
    const char* folder;  // where the documents land
  };
  for (const Layout& layout : {Layout{"-o out", "out"}, Layout{"", "src"}}) {
    TempDir dir;
    dir.Write("src/a.vb", "Class A\nEnd Class\n");
    dir.Write("src/b.vb", kSyntaxError);
    dir.Write("src/c.vb", "Class C\nEnd Class\n");
    const std::string run = std::string(layout.options) + " --report r.jsonl src";
    const ToolRun first = RunTool(dir, run);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(SummaryOf(first.err), "quilvane: 3 files, 12 lines, 1 syntax error, 0 failures\n"
                                    "quilvane: hint: --extended accepts the complete language\n");
    const fs::path out = dir.path() / layout.folder;
    for (const char* name : {"a.xml", "b.xml", "c.xml"}) MakeOld(out / name);
    dir.Write("src/c.vb", "Class D\nEnd Class\n");

    const ToolRun again = RunTool(dir, run);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(SummaryOf(again.err), "quilvane: 3 files, 12 lines, 1 syntax error, 0 failures, 2 unchanged\n"
                                    "quilvane: hint: --extended accepts the complete language\n")
        << layout.options;
    EXPECT_EQ(ModifiedAt(out / "a.xml"), kOld) << layout.options;
    EXPECT_EQ(ModifiedAt(out / "b.xml"), kOld) << layout.options;
    EXPECT_NE(ModifiedAt(out / "c.xml"), kOld) << layout.options;
    EXPECT_EQ(ReadAll((out / "c.xml").string()), RunTool(dir, "--stdout src/c.vb").out);
    EXPECT_TRUE(Has(ReadAll((out / "c.xml").string()), "<Name>D</Name>")) << ReadAll((out / "c.xml").string());
    const auto lines = JsonLines(ReadAll((dir.path() / "r.jsonl").string()));
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      // The fields of every record stay; the mark is only where it is true.
      EXPECT_TRUE(lines[i].contains("output") && lines[i].contains("bytes_out")) << lines[i].dump();
      EXPECT_EQ(lines[i].value("unchanged", false), i < 2) << lines[i].dump();
    }
    for (const fs::path& entry : fs::directory_iterator(out)) {
      EXPECT_NE(entry.filename().string().rfind(".qv-", 0), 0u) << "a temporary file is left: " << entry;
    }

    // --always-write gives every output a new time stamp, and counts none.
    MakeOld(out / "a.xml");
    const ToolRun always = RunTool(dir, run + " --always-write");
    EXPECT_FALSE(Has(always.err, "unchanged")) << always.err;
    EXPECT_NE(ModifiedAt(out / "a.xml"), kOld) << layout.options;
  }
}

// A streamed document follows the reports as a held one did: standard error
// and output sent to one file read as the reports, then the document.
TEST(Stdout, TheReportsComeBeforeTheStreamedDocumentAndTheStreamsAreAsApart) {
  TempDir dir;
  dir.Write("b.vb", kSyntaxError);
  dir.Write("open.vb", kOpenBlock);
  for (const char* args : {"--stdout b.vb", "--stdout --positions b.vb", "--stdout --error-format gnu b.vb",
                           "--stdout --verify b.vb", "--stdout --fail-on-syntax-error b.vb", "--stdout open.vb",
                           "--stdout --extended open.vb"}) {
    const ToolRun apart = RunTool(dir, args);
    RunTool(dir, "", std::string("; '" QV_TOOL "' ") + args + " >both.txt 2>&1 </dev/null");
    EXPECT_EQ(ReadAll((dir.path() / "both.txt").string()), apart.err + apart.out) << args;
    EXPECT_FALSE(apart.err.empty()) << args;
  }
  // The document is the one -o writes, byte for byte.
  ASSERT_EQ(RunTool(dir, "--positions -o out b.vb").status, 0);
  EXPECT_EQ(ReadAll((dir.path() / "out/b.xml").string()), RunTool(dir, "--stdout --positions b.vb").out);
}

// A streamed document that standard output cannot take whole: what went out
// is the document's beginning, exactly, and the run says so and fails; the
// same for a document long enough to be written on a thread of its own,
// which also equals the file -o writes.
TEST(Stdout, ADocumentCutShortIsItsBeginningAndTheRunFails) {
  for (const int lines : {20000, 100000}) {
    SCOPED_TRACE(lines);
    TempDir dir;
    std::string big = kSyntaxError;
    for (int i = 0; i < lines; ++i) big += "' a comment line long enough to make a large input file\n";
    dir.Write("big.vb", big);
    const std::string whole = RunTool(dir, "--stdout big.vb").out;
    ASSERT_GT(whole.size(), 256u * 512u);
    if (lines > 20000) {
      ASSERT_GT(whole.size(), 8u << 20) << "too short to be written behind";
      RunTool(dir, "-q -o out big.vb");
      EXPECT_TRUE(ReadAll((dir.path() / "out/big.xml").string()) == whole) << "-o and --stdout differ";
    }
    RunTool(dir, "", "; trap '' XFSZ; ulimit -f 256; '" QV_TOOL "' --stdout big.vb >part.xml 2>.err2; echo $? >.rc");
    const std::string err = ReadAll((dir.path() / ".err2").string());
    EXPECT_EQ(ReadAll((dir.path() / ".rc").string()), "1\n") << err;
    EXPECT_TRUE(Has(err, "ERROR DETECTED(big.vb line 3)")) << err;
    EXPECT_TRUE(Has(err, "quilvane: standard output: cannot write: File too large\n")) << err;
    const std::string part = ReadAll((dir.path() / "part.xml").string());
    EXPECT_EQ(part.size(), 256u * 512u);
    EXPECT_TRUE(whole.compare(0, part.size(), part) == 0) << "not the document's beginning";
  }
}

}  // namespace
