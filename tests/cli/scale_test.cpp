// Shards of one run, merged by tools/merge-reports, against the single run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tool.h"

namespace {

using qv::testing::CopyCorpus;
using qv::testing::Has;
using qv::testing::JsonLines;
using qv::testing::kOpenBlock;
using qv::testing::kSyntaxError;
using qv::testing::ReadAll;
using qv::testing::RunTool;
using qv::testing::TempDir;
using qv::testing::ToolRun;
using qv::testing::Tree;

// A report's records without their timings, in a fixed order.
std::vector<std::string> Records(const std::string& text) {
  std::vector<std::string> records;
  for (auto record : JsonLines(text)) {
    record.erase("ms");
    records.push_back(record.dump());
  }
  std::sort(records.begin(), records.end());
  return records;
}

std::string SummaryLine(const std::string& err) {
  const auto at = err.rfind("quilvane: ", err.find(" files, "));
  return at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
}

// A shell command's exit status, run in dir; its standard output and error
// go to the files named.
int Shell(const TempDir& dir, const std::string& command, const std::string& out, const std::string& err) {
  const std::string line = "cd '" + dir.path().string() + "' && (" + command + ") >" + out + " 2>" + err + " </dev/null";
  const int raw = std::system(line.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The merge's exit status; its standard output and error in merged.out and merged.err.
int Merge(const TempDir& dir, const std::string& args) {
  return Shell(dir, "'" QV_PYTHON "' '" QV_MERGE_REPORTS "' " + args, "merged.out", "merged.err");
}

TEST(Scale, FourShardsMergeIntoTheSingleRunsReportRecordForRecord) {
  if (std::string(QV_PYTHON).empty()) GTEST_SKIP() << "no python3";
  TempDir dir;
  CopyCorpus(dir);
  dir.Write("src/broken/open.vb", kOpenBlock);
  dir.Write("src/broken/error.vb", kSyntaxError);
  // Two inputs with one output: the second fails in whichever shard takes it.
  dir.Write("src/twin.vb", "Class First\nEnd Class\n");
  dir.Write("twin.VB", "Class Second\nEnd Class\n");  // out/twin.xml as well
  const std::string inputs = " src missing.vb twin.VB";
  // Both write into out/, so that the reports name the same outputs.
  const ToolRun single = RunTool(dir, "-j 2 -o out --report single.jsonl" + inputs);
  ASSERT_EQ(single.status, 1) << single.err;
  std::filesystem::rename(dir.path() / "out", dir.path() / "single");
  EXPECT_TRUE(Has(single.err, "quilvane: twin.VB: output out/twin.xml is already written for src/twin.vb\n"))
      << single.err;
  for (int k = 1; k <= 4; ++k) {
    const std::string shard = std::to_string(k);
    const ToolRun run = RunTool(dir, "-j 2 -o out --shard " + shard + "/4 --report r" + shard + ".jsonl" + inputs);
    EXPECT_NE(run.status, 2) << run.err;
    EXPECT_GT(JsonLines(ReadAll((dir.path() / ("r" + shard + ".jsonl")).string())).size(), 5u) << "shard " << k;
  }
  EXPECT_TRUE(Tree(dir.path() / "out") == Tree(dir.path() / "single")) << "the shards' documents are the run's";

  const std::string shards = " r1.jsonl r2.jsonl r3.jsonl r4.jsonl";
  EXPECT_EQ(Merge(dir, "-o merged.jsonl" + shards), 1) << "a record failed";
  const std::string merged = ReadAll((dir.path() / "merged.jsonl").string());
  const std::string single_report = ReadAll((dir.path() / "single.jsonl").string());
  EXPECT_EQ(JsonLines(merged).size(), JsonLines(single_report).size());
  EXPECT_EQ(Records(merged), Records(single_report));
  EXPECT_EQ(SummaryLine(ReadAll((dir.path() / "merged.err").string())), SummaryLine(single.err));
  EXPECT_TRUE(Has(SummaryLine(single.err), " failures")) << "not two empty lines alike: " << single.err;

  // Counted as a run with --fail-on-syntax-error counts; the records are the same.
  // (It writes every document anew: out/ holds them already, and a re-run
  // would mark them unchanged.)
  const ToolRun strict =
      RunTool(dir, "-j 2 -o out --always-write --fail-on-syntax-error --report strict.jsonl" + inputs);
  EXPECT_EQ(Records(ReadAll((dir.path() / "strict.jsonl").string())), Records(single_report));
  EXPECT_EQ(Merge(dir, "--fail-on-syntax-error" + shards), 1);
  EXPECT_EQ(SummaryLine(ReadAll((dir.path() / "merged.err").string())), SummaryLine(strict.err));
  EXPECT_EQ(Records(ReadAll((dir.path() / "merged.out").string())), Records(single_report)) << "- is standard output";

  // The shards run again over their outputs: the merged summary counts the
  // unchanged ones as the single run over them does.
  for (int k = 1; k <= 4; ++k) {
    const std::string shard = std::to_string(k);
    RunTool(dir, "-j 2 -o out --shard " + shard + "/4 --report r" + shard + ".jsonl" + inputs);
  }
  const ToolRun again = RunTool(dir, "-j 2 -o out --report again.jsonl" + inputs);
  ASSERT_TRUE(Has(SummaryLine(again.err), " unchanged")) << again.err;
  EXPECT_EQ(Merge(dir, "-o merged.jsonl" + shards), 1);
  EXPECT_EQ(SummaryLine(ReadAll((dir.path() / "merged.err").string())), SummaryLine(again.err));
  EXPECT_EQ(Records(ReadAll((dir.path() / "merged.jsonl").string())), Records(ReadAll((dir.path() / "again.jsonl").string())));

  // A shard given twice, or a report that is missing, merges into nothing.
  for (const std::string& bad : std::vector<std::string>{shards + " r2.jsonl", " r1.jsonl r5.jsonl", " single.jsonl r1.jsonl"}) {
    EXPECT_EQ(Merge(dir, "-o bad.jsonl" + bad), 2) << bad;
    EXPECT_TRUE(Has(ReadAll((dir.path() / "merged.err").string()), "merge-reports: ")) << bad;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.jsonl")) << bad;
  }
}

// The i-th ```sh block of the document after the heading that starts with heading.
std::string ShellBlock(const std::string& doc, const std::string& heading, int i) {
  std::size_t at = doc.find("\n## " + heading);
  for (int n = 0; at != std::string::npos && n <= i; ++n) at = doc.find("```sh\n", at + 1);
  if (at == std::string::npos) return "";
  at += 6;
  return doc.substr(at, doc.find("```", at) - at);
}

// The array job's script and the merge's, as docs/scale.md gives them, run
// here as Slurm would run four tasks and the merge after them.
TEST(Scale, TheSlurmScriptsOfTheGuideRunTheShardsAndTheMerge) {
  if (std::string(QV_PYTHON).empty()) GTEST_SKIP() << "no python3";
  TempDir dir;
  CopyCorpus(dir);
  const std::string doc = ReadAll(QV_SCALE_GUIDE);
  const std::string shard = ShellBlock(doc, "Slurm", 0), merge = ShellBlock(doc, "Slurm", 1);
  ASSERT_TRUE(Has(shard, "#SBATCH --array=1-16")) << shard;
  ASSERT_TRUE(Has(merge, "merge-reports")) << merge;
  dir.Write("shard.sbatch", shard);
  dir.Write("merge.sbatch", merge);
  std::filesystem::create_directories(dir.path() / "bin");
  std::filesystem::create_directories(dir.path() / "tools");
  std::filesystem::create_symlink(QV_TOOL, dir.path() / "bin/quilvane");
  std::filesystem::create_symlink(QV_MERGE_REPORTS, dir.path() / "tools/merge-reports");
  const std::string env = "PATH=\"$PWD/bin:$PATH\" N=4 SRC=src OUT=out REPORTS=reports SLURM_CPUS_PER_TASK=2 ";
  // A task that fails (here -j 0, a usage error) leaves no report, not an earlier run's.
  dir.Write("reports/shard-4.jsonl", "{\"path\":\"stale.vb\",\"status\":\"ok\"}\n");
  EXPECT_NE(Shell(dir, env + "SLURM_CPUS_PER_TASK=0 SLURM_ARRAY_TASK_ID=4 sh shard.sbatch", "task.out", "task.err"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "reports/shard-4.jsonl"));
  for (int k = 1; k <= 4; ++k) {
    const int status = Shell(dir, env + "SLURM_ARRAY_TASK_ID=" + std::to_string(k) + " sh shard.sbatch", "task.out", "task.err");
    EXPECT_EQ(status, 0) << "a shard with failed files is a finished task: " << ReadAll((dir.path() / "task.err").string());
    ASSERT_TRUE(std::filesystem::exists(dir.path() / ("reports/shard-" + std::to_string(k) + ".jsonl")));
  }
  EXPECT_EQ(Shell(dir, env + "sh merge.sbatch", "merge.out", "merge.err"), 0) << ReadAll((dir.path() / "merge.err").string());
  EXPECT_TRUE(Has(ReadAll((dir.path() / "merge.err").string()), " failures\n")) << "the summary";
  std::filesystem::rename(dir.path() / "out", dir.path() / "sharded");
  RunTool(dir, "-o out --report single.jsonl src");
  EXPECT_EQ(Records(ReadAll((dir.path() / "reports/run.jsonl").string())),
            Records(ReadAll((dir.path() / "single.jsonl").string())));
  EXPECT_TRUE(Tree(dir.path() / "out") == Tree(dir.path() / "sharded"));
}

}  // namespace
