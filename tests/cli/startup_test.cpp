// What the tool loads when it starts: libxml2 (with its part of the tool)
// only for the options that use it, and a clear message when that part is
// missing.  The loader's own account (LD_DEBUG=files) names every object
// mapped, the part loaded later among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/tool.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTiny = "Module M\n    Dim x As Integer\nEnd Module\n";

// Runs command (a shell command line) in dir.
ToolRun RunIn(const TempDir& dir, const std::string& command) {
  const std::string out = (dir.path() / ".stdout").string();
  const std::string err = (dir.path() / ".stderr").string();
  const std::string line = "cd '" + dir.path().string() + "' && " + command + " >'" + out + "' 2>'" + err + "' </dev/null";
  const int raw = std::system(line.c_str());
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
  fs::remove(out);
  fs::remove(err);
  return run;
}

struct LoadCase {
  const char* args;
  bool loads_xml;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.args; }

class Loads : public ::testing::TestWithParam<LoadCase> {};

TEST_P(Loads, LibxmlOnlyForTheOptionsThatUseIt) {
  TempDir dir;
  dir.Write("tiny.vb", kTiny);
  const ToolRun run = RunIn(dir, std::string("LD_DEBUG=files '" QV_TOOL "' ") + GetParam().args + " tiny.vb");
  ASSERT_EQ(run.status, 0) << run.err;
  // The account is there at all: the C library is in every run's.
  ASSERT_TRUE(Has(run.err, "file=libc.so")) << run.err;
  EXPECT_EQ(Has(run.err, "file=libxml2.so"), GetParam().loads_xml) << run.err;
  EXPECT_EQ(Has(run.err, "quilvane-xml.so"), GetParam().loads_xml) << run.err;
  // ICU is read at build time: only libxml2 may bring it.
  if (!GetParam().loads_xml) {
    EXPECT_FALSE(Has(run.err, "libicu")) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Startup, Loads,
                         ::testing::Values(LoadCase{"--stdout", false}, LoadCase{"-q", false},
                                           LoadCase{"--positions --stdout", false}, LoadCase{"--html -q", false},
                                           LoadCase{"--verify --stdout", true},
                                           LoadCase{"--positions --verify --stdout", true},
                                           LoadCase{"--validate --stdout", true},
                                           LoadCase{"--xpath //Name", true}));

// A copy of the tool with no part, or something else in the part's place,
// still translates, and says what it lacks when an option needs the part.
TEST(Startup, APartMissingOrForeignIsToldAndOnlyWhenNeeded) {
  struct Place {
    const char* file;  // written in the part's place beside the tool, or null
    std::string told;
  };
  for (const Place& place : {Place{nullptr, "cannot find quilvane-xml.so"},
                             Place{"not a shared object\n", "cannot load "}}) {
    TempDir dir;
    dir.Write("tiny.vb", kTiny);
    fs::create_directories(dir.path() / "bin");
    const fs::path tool = dir.path() / "bin" / "quilvane";
    fs::copy_file(QV_TOOL, tool);
    if (place.file != nullptr) dir.Write("bin/quilvane-xml.so", place.file);
    const std::string self = "'" + tool.string() + "' ";
    const ToolRun plain = RunIn(dir, self + "--stdout tiny.vb");
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(Has(plain.out, "<SourceFile")) << plain.out;
    for (const std::string option : {"--verify", "--validate", "--xpath"}) {
      const ToolRun run = RunIn(dir, self + option + (option == "--xpath" ? " //Name" : " --stdout") + " tiny.vb");
      EXPECT_EQ(run.status, 2) << option;
      EXPECT_TRUE(Has(run.err, "quilvane: " + option + " needs the tool's XML part: " + place.told)) << run.err;
      EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // Where it looked: beside the tool, and the installation's library folder.
    if (place.file == nullptr) {
      const ToolRun run = RunIn(dir, self + "--verify --stdout tiny.vb");
      EXPECT_TRUE(Has(run.err, (dir.path() / "lib" / "quilvane" / "quilvane-xml.so").string())) << run.err;
    }
  }
}

}  // namespace
}  // namespace qv::testing
