// --validate: every document the tool writes is checked against the schema.
#include <gtest/gtest.h>

#include <filesystem>

#include "tool.h"

namespace {

using qv::testing::RunTool;
using qv::testing::TempDir;

namespace fs = std::filesystem;

TEST(Validate, EveryGoldenInputAndTheSampleMatchTheSchema) {
  TempDir dir;
  qv::testing::CopyCorpus(dir);
  const auto run = RunTool(dir, "-q -j 4 --validate -o out src");
  // Some golden inputs give no document (status 1); none may fail the schema.
  EXPECT_EQ(run.err.find("does not match the schema"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("no document"), std::string::npos) << run.err;
  int written = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "out")) written += entry.is_regular_file();
  EXPECT_GT(written, 60);
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "sample.xml"));
}

TEST(Validate, WithPositionsEveryGoldenInputAndTheSampleHoldTheirPositionsAndMatchTheSchema) {
  TempDir dir;
  qv::testing::CopyCorpus(dir);
  const auto run = RunTool(dir, "-q -j 4 --positions --verify --validate -o out src");
  EXPECT_EQ(run.err.find("does not match the schema"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("positions do not hold"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("not a well-formed document"), std::string::npos) << run.err;
  const std::string sample = qv::testing::ReadAll((dir.path() / "out" / "sample.xml").string());
  EXPECT_NE(sample.find(" xmlns:p=\"urn:quilvane:positions\">"), std::string::npos);
  EXPECT_NE(sample.find(" p:offset=\""), std::string::npos);
}

TEST(Validate, ADocumentOutsideTheSchemaFailsButIsWritten) {
  TempDir dir;
  dir.Write("a.vb", "Module M\nEnd Module\n");
  dir.Write("other.rng",
            "<grammar xmlns='http://relaxng.org/ns/structure/1.0'>"
            "<start><element name='Other'><empty/></element></start></grammar>");
  const auto run = RunTool(dir, "-q --validate --schema other.rng a.vb");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quilvane: a.vb: does not match the schema: line 1: element SourceFile: "
                     "Did not expect element SourceFile there\n");
  EXPECT_TRUE(fs::exists(dir.path() / "a.xml"));
  EXPECT_EQ(RunTool(dir, "-q --validate a.vb").status, 0);
}

TEST(Validate, ASchemaThatCannotBeLoadedStopsTheRun) {
  TempDir dir;
  dir.Write("a.vb", "Module M\nEnd Module\n");
  dir.Write("bad.rng", "<grammar");
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--validate --schema missing.rng a.vb",
       "quilvane: cannot load the schema: missing.rng: cannot read: No such file or directory\n"},
      {"--validate --schema bad.rng a.vb", "quilvane: cannot load the schema: bad.rng: line "},
      {"--schema bad.rng a.vb", "quilvane: --schema needs --validate\n"},
  };
  for (const Case& c : cases) {
    const auto run = RunTool(dir, c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "a.xml"));
}

}  // namespace
