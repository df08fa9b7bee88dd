#include "host/framework.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "host/xml_text.h"
#include "temp_dir.h"

namespace qv {
namespace {

using testing::ReadAll;
using testing::TempDir;

TEST(Counter, IndexerSetsAndReadsByName) {
  Counter counter;
  EXPECT_EQ(counter.Get("parser error"), 0);
  counter["parser error"] = 7;
  counter["parser warning"] = 2;
  counter["parser error"] = 3;
  EXPECT_EQ(static_cast<std::int32_t>(counter["parser error"]), 3);
  EXPECT_EQ(counter.Values(), (std::map<std::string, std::int32_t>{{"parser error", 3}, {"parser warning", 2}}));
}

TEST(Counter, AddsFromManyThreadsWithoutLosingAny) {
  Counter counter;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) counter.Add("n", 1);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter.Get("n"), 8000);
}

TEST(Result, KeepsBothFormsOfEntryInOrderAndTellsTheListener) {
  Result result;
  std::vector<std::string> heard;
  result.AddLogEntry(LevelEnum::Success, "before listener");
  result.SetListener([&](const LogEntry& e) { heard.push_back(e.message); });
  result.AddLogEntry(LevelEnum::Failure, "bare");
  result.AddLogEntry(LevelEnum::Success, "located", "a.vb", 4);

  const auto entries = result.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(static_cast<int>(entries[1].level), 0);
  EXPECT_FALSE(entries[1].hasLocation);
  EXPECT_EQ(static_cast<int>(entries[2].level), 2);
  EXPECT_TRUE(entries[2].hasLocation);
  EXPECT_EQ(entries[2].fileName, "a.vb");
  EXPECT_EQ(entries[2].line, 4);
  EXPECT_EQ(heard, (std::vector<std::string>{"bare", "located"}));
}

TEST(Result, ConcurrentEntriesAreAllKept) {
  IntermediateResult result;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) result.AddLogEntry(LevelEnum::Success, "x", "f", i);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(result.EntryCount(), 4000u);
}

TEST(ReplaceSuffix, ReplacesTheInputSuffixOrAppends) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"dir/Form1.vb", "dir/Form1.xml"}, Case{"UPPER.VB", "UPPER.xml"},
                        Case{"notes.txt", "notes.txt.xml"}, Case{"page.xml", "page.xml.xml"},
                        Case{".vb", ".vb.xml"}}) {
    EXPECT_EQ(ReplaceSuffix(c.in, ".vb", ".xml"), c.out) << c.in;
  }
}

TEST(ProgressEvent, ReachesLiveSubscriptionsOfItsOwnRunOnly) {
  IntermediateResult run, other;
  std::optional<IntermediateResult> moved;  // outlives the subscription
  std::vector<int> seen;
  {
    ProgressEvents::Subscription sub(run.Progress(), [&](const XMLVisitorEventArgs& e) {
      seen.push_back(e.Current * 10 + e.Total);
    });
    run.Progress().Raise(XMLVisitorEventArgs("framework-test", 1, 2));
    other.Progress().Raise(XMLVisitorEventArgs("framework-test", 9, 9));
    run.Progress().Raise(XMLVisitorEventArgs("framework-test", 2, 2));
    // A result moved keeps its events and their subscriptions.
    moved.emplace(std::move(run));
    moved->Progress().Raise(XMLVisitorEventArgs("framework-test", 3, 3));
  }
  moved->Progress().Raise(XMLVisitorEventArgs("framework-test", 4, 4));
  EXPECT_EQ(seen, (std::vector<int>{12, 22, 33}));
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
  TempDir dir;
  const std::string path = dir.Write("out.xml", "old contents that are longer");
  const std::string bytes("new\0bytes\n", 10);
  const quilvane::Check written = WriteFileAtomically(path, bytes);
  ASSERT_TRUE(written.ok()) << written.reason;
  EXPECT_EQ(written.reason, "");
  EXPECT_EQ(ReadAll(path), bytes);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.xml"});
}

TEST(WriteFileAtomically, FailsCleanlyWhenTheDirectoryIsMissing) {
  TempDir dir;
  const quilvane::Check written = WriteFileAtomically((dir.path() / "no" / "out.xml").string(), "x");
  EXPECT_FALSE(written.ok());
  EXPECT_NE(written.reason.find("No such file"), std::string::npos) << written.reason;
  EXPECT_TRUE(dir.Names().empty());
}

// The writer the host shares with the tool: a process that installed no
// handler of its own still loses its temporary file to SIGINT or SIGTERM,
// and still ends by that signal.  The child keeps the dispositions it is
// born with: an earlier writer in this process may have installed the
// cleanup already, and resetting the signal would remove it.
TEST(WriteFileAtomically, ASignalMidWriteLeavesNoTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM}) {
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int dirfd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
      quilvane::AtomicFile file;
      if (dirfd < 0 || !file.Open(dirfd, "out.xml", "out.xml").ok() || !file.Write(std::string(1 << 20, 'x'))) {
        ::_exit(3);
      }
      ::raise(sig);
      ::_exit(4);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(dir.Names().empty());
  }
}

// A visitor whose hooks record their order and make a document from text.
class FakeVisitor : public XMLVisitor {
 public:
  FakeVisitor(std::string in, IntermediateResult& r, std::string text)
      : XMLVisitor(std::move(in), r), text_(std::move(text)) {}
  std::int32_t LOCTotal() const override { return 0; }
  std::string inputSuffix() const override { return ".in"; }
  std::string outputSuffix() const override { return ".out"; }
  std::vector<std::string> calls;

 protected:
  bool ReadData() override {
    calls.push_back("read");
    return true;
  }
  bool ProcessData() override {
    calls.push_back("process");
    doc = LoadXmlText(text_).doc;
    return doc != nullptr;
  }

 private:
  std::string text_;
};

TEST(XMLVisitor, ProcessFileReadsThenProcessesThenSaves) {
  TempDir dir;
  IntermediateResult result;
  FakeVisitor visitor((dir.path() / "a.in").string(), result, "<r>x</r>");
  EXPECT_TRUE(visitor.ProcessFile());
  EXPECT_EQ(visitor.calls, (std::vector<std::string>{"read", "process"}));
  EXPECT_EQ(visitor.OutputFile(), (dir.path() / "a.out").string());
  EXPECT_NE(ReadAll(visitor.OutputFile()).find("<r>x</r>"), std::string::npos);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.out"});
}

TEST(XMLVisitor, NoDocumentMeansNothingSaved) {
  TempDir dir;
  IntermediateResult result;
  FakeVisitor visitor((dir.path() / "a.in").string(), result, "<r>");
  EXPECT_FALSE(visitor.ProcessFile());
  EXPECT_TRUE(dir.Names().empty());
}

TEST(XMLVisitor, RedirectedOutputWritesNoFile) {
  TempDir dir;
  IntermediateResult result;
  FakeVisitor visitor((dir.path() / "a.in").string(), result, "<r/>");
  std::string captured;
  visitor.RedirectOutput([&](std::string_view bytes) {
    captured.append(bytes);
    return true;
  });
  EXPECT_TRUE(visitor.ProcessFile());
  EXPECT_NE(captured.find("<r/>"), std::string::npos);
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace qv
