// The command-line tool, run as a process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "temp_dir.h"

namespace {

using qv::testing::ReadAll;
using qv::testing::TempDir;

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

constexpr const char* kSyntaxError = "Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n";

// Runs the tool in dir with args (already quoted for the shell).
ToolRun Tool(const TempDir& dir, const std::string& args) {
  const std::string out = (dir.path() / ".stdout").string();
  const std::string err = (dir.path() / ".stderr").string();
  const std::string command = "cd '" + dir.path().string() + "' && '" QV_TOOL "' " + args + " >'" + out +
                              "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

TEST(Cli, UsageErrorsExitWithTwo) {
  TempDir dir;
  dir.Write("a.vb", "");
  for (const char* args : {"", "--bogus a.vb", "--stdout", "--stdout a.vb a.vb", "--dump-tokens",
                           "--stdout --dump-tokens a.vb", "-x"}) {
    const ToolRun run = Tool(dir, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("usage: quilvane"), std::string::npos) << args;
    EXPECT_EQ(run.out, "") << args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.xml"));
}

TEST(Cli, MissingFileExitsWithOneInEveryMode) {
  TempDir dir;
  for (const char* args : {"missing.vb", "--stdout missing.vb", "--dump-tokens missing.vb"}) {
    const ToolRun run = Tool(dir, args);
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_NE(run.err.find("missing.vb: Could not open input file."), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << args;
  }
}

TEST(Cli, StdoutIsByteForByteWhatTheFileModeSaves) {
  TempDir dir;
  dir.Write("a.vb", std::string("' caf\xE9 \x01\n\n") + kSyntaxError);
  const ToolRun piped = Tool(dir, "--stdout a.vb");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.xml"));
  EXPECT_NE(piped.err.find("ERROR DETECTED(a.vb line "), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find("quilvane:"), std::string::npos) << "no summary: " << piped.err;

  const ToolRun saved = Tool(dir, "a.vb");
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "");
  EXPECT_EQ(ReadAll((dir.path() / "a.xml").string()), piped.out);
  EXPECT_EQ(saved.err.rfind(piped.err, 0), 0u) << "reports first: " << saved.err;
}

TEST(Cli, SummaryCountsFilesLinesErrorsAndFailures) {
  TempDir dir;
  dir.Write("a.vb", "");
  dir.Write("b.vb", kSyntaxError);
  const ToolRun run = Tool(dir, "a.vb b.vb missing.vb");
  EXPECT_EQ(run.status, 1);
  const auto last = run.err.rfind("quilvane: 3 files, ");
  ASSERT_NE(last, std::string::npos) << run.err;
  const std::string summary = run.err.substr(last);
  EXPECT_NE(summary.find(" syntax error"), std::string::npos) << summary;
  EXPECT_NE(summary.find(", 1 failure\n"), std::string::npos) << summary;
  EXPECT_EQ(summary.find(", 0 syntax errors"), std::string::npos) << summary;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a.xml"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "b.xml"));
}

TEST(Cli, DumpTokensListsTokensOnStdout) {
  TempDir dir;
  dir.Write("a.vb", "Class C\nEnd Class\n");
  const ToolRun run = Tool(dir, "--dump-tokens a.vb");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\tIDENTIFIER\t"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.xml"));
}

}  // namespace
