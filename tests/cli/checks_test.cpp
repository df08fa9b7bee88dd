// Checks of finished documents (--verify, and any added later) as the batch
// engine applies them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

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
  std::atomic<int> calls{0};  // the two workers call it at once
  settings.checks.push_back({"rejected", [&](std::string_view document, std::string_view) -> quilvane::Check {
                               calls.fetch_add(1);
                               return quilvane::Check::of(document.find("<Name>D</Name>") != std::string_view::npos ? "line 1: no D" : "");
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
  EXPECT_EQ(calls.load(), 2);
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
  settings.checks.push_back({"rejected", [&](std::string_view, std::string_view s) -> quilvane::Check {
                               seen = s;
                               return {};
                             }});
  std::vector<qv::cli::Job> jobs(1);
  jobs[0].path = dir.Write("a.vb", source);
  jobs[0].output = jobs[0].shown_output = dir.path() / "a.xml";
  EXPECT_EQ(qv::cli::RunBatch(jobs, settings), 0);
  EXPECT_EQ(seen, source);
}

// A check with state of its own (a Validator) is made by each worker, and
// each made check is only ever called by the worker that made it.
TEST(Batch, EachWorkerMakesItsOwnCheckAndOnlyItCallsIt) {
  TempDir dir;
  constexpr int kFiles = 24;
  std::vector<qv::cli::Job> jobs(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    jobs[i].path = dir.Write(name + ".vb", "Class C" + std::to_string(i) + "\nEnd Class\n");
    jobs[i].output = jobs[i].shown_output = dir.path() / (name + ".xml");
  }
  qv::cli::RunSettings settings;
  settings.threads = 3;
  settings.quiet = true;
  std::atomic<int> made{0}, calls{0}, strangers{0};
  std::mutex mutex;
  std::set<std::thread::id> makers;
  settings.checks.push_back({"rejected", nullptr, [&] {
                               made.fetch_add(1);
                               const auto maker = std::this_thread::get_id();
                               {
                                 std::lock_guard lock(mutex);
                                 makers.insert(maker);
                               }
                               return qv::cli::DocumentCheck::Function(
                                   [&, maker](std::string_view, std::string_view) -> quilvane::Check {
                                     calls.fetch_add(1);
                                     if (std::this_thread::get_id() != maker) strangers.fetch_add(1);
                                     return {};
                                   });
                             }});
  EXPECT_EQ(qv::cli::RunBatch(jobs, settings), 0);
  EXPECT_EQ(calls.load(), kFiles);
  EXPECT_EQ(strangers.load(), 0);
  EXPECT_GE(made.load(), 1);
  EXPECT_LE(made.load(), 3);
  EXPECT_EQ(static_cast<int>(makers.size()), made.load());  // one each, never twice
}

}  // namespace
