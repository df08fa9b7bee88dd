// The batch engine: many threads give exactly what one thread gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include <quilvane/run.h>
#include "tool.h"

namespace {

using qv::testing::CopyCorpus;
using qv::testing::ReadAll;
using qv::testing::RunTool;
using qv::testing::TempDir;
using qv::testing::Tree;

namespace fs = std::filesystem;

TEST(Batch, EightThreadsGiveWhatOneThreadGives) {
  // The same tree twice, so that paths in messages and reports agree.
  TempDir one_dir, eight_dir;
  for (const TempDir* dir : {&one_dir, &eight_dir}) {
    CopyCorpus(*dir);
    dir->Write("extra/open.vb", "Module M\nSub S()\n");
  }
  const auto one = RunTool(one_dir, "-j 1 -o out --report r.jsonl src extra missing.vb");
  const auto eight = RunTool(eight_dir, "-j 8 -o out --report r.jsonl src extra missing.vb");
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(eight.status, one.status);
  EXPECT_TRUE(eight.err == one.err) << "standard error differs";
  EXPECT_EQ(eight.out, "");
  EXPECT_NE(one.err.find("ERROR DETECTED("), std::string::npos);
  EXPECT_NE(one.err.find("quilvane: extra/open.vb: no document: the input ended inside the Sub opened on line 2\n"),
            std::string::npos)
      << one.err;
  const auto one_tree = Tree(one_dir.path() / "out");
  EXPECT_GT(one_tree.size(), 60u);
  EXPECT_TRUE(Tree(eight_dir.path() / "out") == one_tree) << "documents differ";

  // The JSON lines differ only in the milliseconds.
  auto strip = [](const std::string& text) {
    std::string out;
    for (std::size_t at = 0, ms; (ms = text.find("\"ms\":", at)) != std::string::npos; at = text.find('}', ms)) {
      out += text.substr(at, ms - at);
    }
    return out;
  };
  const std::string report = ReadAll((one_dir.path() / "r.jsonl").string());
  // One line per file: a document, or a failure (no document, or missing.vb unread).
  long failures = 1;
  for (std::size_t at = 0; (at = one.err.find(": no document: ", at)) != std::string::npos; ++at) ++failures;
  EXPECT_GE(failures, 3);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), static_cast<long>(one_tree.size()) + failures);
  EXPECT_TRUE(strip(ReadAll((eight_dir.path() / "r.jsonl").string())) == strip(report)) << "reports differ";
}

TEST(Batch, EachDocumentIsWhatTheOneFileModeWrites) {
  TempDir dir;
  CopyCorpus(dir);
  // Some golden inputs end inside an open block and give no document.
  ASSERT_EQ(RunTool(dir, "-q -j 8 -o out src").status, 1);
  for (const auto& [rel, document] : Tree(dir.path() / "out")) {
    const std::string source = "src/" + rel.substr(0, rel.size() - 4) + ".vb";
    const auto single = RunTool(dir, "--stdout '" + source + "'");
    ASSERT_EQ(single.out, document) << rel;
  }
}

TEST(Batch, TwoThousandFilesGiveTheDocumentsOfOneByOneRuns) {
  TempDir dir;
  std::vector<std::string> corpus;
  for (const auto& entry : fs::recursive_directory_iterator(QV_GOLDEN_DIR)) {
    if (entry.path().extension() == ".vb") corpus.push_back(ReadAll(entry.path().string()));
  }
  std::sort(corpus.begin(), corpus.end());
  for (std::size_t i = 0; i < 2000; ++i) {
    dir.Write("src/d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".vb",
              "' file " + std::to_string(i) + "\n" + corpus[i % corpus.size()]);
  }
  const auto batch = RunTool(dir, "-q -j 8 -o out --report r.jsonl src");
  EXPECT_EQ(batch.status, 1) << "some golden inputs give no document";
  const std::string report = ReadAll((dir.path() / "r.jsonl").string());
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2000);

  const auto single = RunTool(dir, "", "; cd src && for f in */*.vb; do mkdir -p ../single/${f%/*}; '" QV_TOOL
                                        "' --stdout \"$f\" >../single/${f%.vb}.xml 2>/dev/null || rm ../single/${f%.vb}.xml; done");
  EXPECT_EQ(single.status, 0) << single.err;
  const auto singles = Tree(dir.path() / "single");
  EXPECT_GT(singles.size(), 1800u);
  EXPECT_TRUE(Tree(dir.path() / "out") == singles) << "documents differ";
}

}  // namespace

namespace {

TEST(Batch, MemoryBudgetDefaultIsHalfThePhysicalMemoryOrTheControlGroupsLimitIfLower) {
  constexpr std::uint64_t kGiB = 1ull << 30;
  EXPECT_EQ(quilvane::MemoryLimitFrom(8 * kGiB, ""), 4 * kGiB);
  EXPECT_EQ(quilvane::MemoryLimitFrom(8 * kGiB, "max"), 4 * kGiB);
  EXPECT_EQ(quilvane::MemoryLimitFrom(8 * kGiB, "1073741824"), kGiB);
  EXPECT_EQ(quilvane::MemoryLimitFrom(8 * kGiB, "9223372036854771712"), 4 * kGiB);  // v1 without a limit
}

TEST(Batch, DefaultJobsAreTheUsableCoresOrTheControlGroupsQuotaIfLower) {
  const struct {
    unsigned usable;
    const char* quota;
    unsigned jobs;
  } cases[] = {
      {15, "", 15},                // no control group file
      {15, "max 100000", 15},      // v2 without a quota
      {15, "-1 100000", 15},       // v1 without a quota
      {15, "200000 100000", 2},    // two cores' worth
      {15, "150000 100000", 2},    // a part of a core counts as one
      {15, "50000 100000", 1},     // less than a core
      {4, "1600000 100000", 4},    // a quota above the affinity
      {0, "", 1},                  // never none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quilvane::JobsFrom(c.usable, c.quota), c.jobs) << c.usable << " / " << c.quota;
  }
  EXPECT_GE(quilvane::DefaultJobs(), 1u);
}

// Shares are served in the order asked: a large request is not starved by
// small ones that keep coming.
TEST(Batch, MemoryBudgetSharesAreServedInOrderAndNeverPastTheLimit) {
  quilvane::MemoryBudget budget(100);
  std::atomic<int> held{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 200; ++round) {
        const int want = i == 0 ? 100 : 10 + i;
        quilvane::BudgetShare share(&budget);
        share.Set(static_cast<std::uint64_t>(want));
        const int now = held.fetch_add(want) + want;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        held.fetch_sub(want);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(most.load(), 100);
}

}  // namespace
