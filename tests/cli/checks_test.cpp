// Checks of finished documents (--verify, and any added later) as the batch
// engine applies them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "cli/batch.h"
#include "tests/host/temp_dir.h"

namespace {

using qv::testing::ReadAll;
using qv::testing::TempDir;

TEST(Checks, AFailedCheckIsThatFilesFailureAndTheDocumentIsStillWritten) {
  TempDir dir;
  const std::string a = dir.Write("a.vb", "Class C\nEnd Class\n");
  const std::string b = dir.Write("b.vb", "Class D\nEnd Class\n");
  qv::cli::RunSettings settings;
  settings.threads = 2;
  settings.quiet = true;
  int calls = 0;
  settings.checks.push_back({"rejected", [&](std::string_view document, std::string_view) -> std::string {
                               ++calls;
                               return document.find("<Name>D</Name>") != std::string_view::npos ? "line 1: no D" : "";
                             }});
  std::vector<qv::cli::Job> jobs(2);
  jobs[0].path = a;
  jobs[0].output = jobs[0].shown_output = dir.path() / "a.xml";
  jobs[1].path = b;
  jobs[1].output = jobs[1].shown_output = dir.path() / "b.xml";
  ::testing::internal::CaptureStderr();
  const int status = qv::cli::RunBatch(jobs, settings);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(err, "quilvane: " + b + ": rejected: line 1: no D\n");
  EXPECT_NE(ReadAll(jobs[1].output).find("<Name>D</Name>"), std::string::npos);
  EXPECT_NE(ReadAll(jobs[0].output).find("<Name>C</Name>"), std::string::npos);
}

TEST(Checks, ACheckSeesTheSourceItsDocumentWasMadeFrom) {
  TempDir dir;
  const std::string source = "Class C\r\nEnd Class\r\n";
  qv::cli::RunSettings settings;
  settings.quiet = true;
  std::string seen;
  settings.checks.push_back({"rejected", [&](std::string_view, std::string_view s) -> std::string {
                               seen = s;
                               return "";
                             }});
  std::vector<qv::cli::Job> jobs(1);
  jobs[0].path = dir.Write("a.vb", source);
  jobs[0].output = jobs[0].shown_output = dir.path() / "a.xml";
  EXPECT_EQ(qv::cli::RunBatch(jobs, settings), 0);
  EXPECT_EQ(seen, source);
}

}  // namespace
