// The batch engine: many threads give exactly what one thread gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "tool.h"

namespace {

using qv::testing::RunTool;
using qv::testing::TempDir;
using qv::testing::Tree;

namespace fs = std::filesystem;

// Every golden input and the sample, in a tree of folders, with syntax
// errors, abandoned parses and a missing file among them.
void CopyCorpus(const TempDir& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(QV_GOLDEN_DIR)) {
    if (entry.path().extension() != ".vb") continue;
    const fs::path rel = fs::relative(entry.path(), QV_GOLDEN_DIR);
    fs::create_directories(dir.path() / "src" / rel.parent_path());
    fs::copy_file(entry.path(), dir.path() / "src" / rel);
  }
  fs::copy_file(QV_SAMPLE, dir.path() / "src" / "sample.vb");
}

TEST(Batch, EightThreadsGiveWhatOneThreadGives) {
  TempDir dir;
  CopyCorpus(dir);
  dir.Write("extra/open.vb", "Module M\nSub S()\n");
  const auto one = RunTool(dir, "-j 1 -o one --report one.jsonl src extra missing.vb");
  const auto eight = RunTool(dir, "-j 8 -o eight --report eight.jsonl src extra missing.vb");
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(eight.status, one.status);
  EXPECT_EQ(eight.err, one.err);
  EXPECT_EQ(eight.out, "");
  EXPECT_NE(one.err.find("ERROR DETECTED("), std::string::npos);
  EXPECT_NE(one.err.find("quilvane: extra/open.vb: no document: the input ended inside an open block\n"),
            std::string::npos)
      << one.err;
  const auto one_tree = Tree(dir.path() / "one");
  EXPECT_GT(one_tree.size(), 60u);
  EXPECT_EQ(Tree(dir.path() / "eight"), one_tree);

  // The JSON lines differ only in the milliseconds.
  auto strip = [](std::string text) {
    std::string out;
    for (std::size_t at = 0, ms; (ms = text.find("\"ms\":", at)) != std::string::npos; at = text.find('}', ms)) {
      out += text.substr(at, ms - at);
    }
    return out;
  };
  const std::string report = qv::testing::ReadAll((dir.path() / "one.jsonl").string());
  EXPECT_EQ(strip(qv::testing::ReadAll((dir.path() / "eight.jsonl").string())), strip(report));
}

TEST(Batch, EachDocumentIsWhatTheOneFileModeWrites) {
  TempDir dir;
  CopyCorpus(dir);
  // Three golden inputs end inside an open block and give no document.
  ASSERT_EQ(RunTool(dir, "-q -j 8 -o out src").status, 1);
  for (const auto& [rel, document] : Tree(dir.path() / "out")) {
    const std::string source = "src/" + rel.substr(0, rel.size() - 4) + ".vb";
    const auto single = RunTool(dir, "--stdout '" + source + "'");
    ASSERT_EQ(single.out, document) << rel;
  }
}

}  // namespace
