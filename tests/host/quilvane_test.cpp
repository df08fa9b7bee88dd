#include "host/quilvane_visitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>

#include <libxml/tree.h>

#include "temp_dir.h"

namespace qv {
namespace {

using testing::ReadAll;
using testing::TempDir;

// Opens the translator's steps to the tests.
class OpenQuilvane : public Quilvane {
 public:
  using Quilvane::Quilvane;
  using Quilvane::ProcessData;
  using Quilvane::ReadData;
  using Quilvane::RemoveUnsupportedCharsFromXml;
  std::string Text() const { return DocumentText(); }
};

struct Logged {
  int level;
  std::string message;
  std::string file;
  bool operator==(const Logged&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Logged& e) {
  return os << "{" << e.level << ", \"" << e.message << "\", " << e.file << "}";
}

// Every entry as (level, message, file); located entries all name line 0.
std::vector<Logged> Log(const Result& result) {
  std::vector<Logged> out;
  for (const auto& e : result.Entries()) {
    EXPECT_EQ(e.line, 0);
    out.push_back({static_cast<int>(e.level), e.message, e.hasLocation ? e.fileName : "-"});
  }
  return out;
}

std::string RootName(const xmlDoc* doc) {
  const xmlNode* root = doc ? xmlDocGetRootElement(const_cast<xmlDoc*>(doc)) : nullptr;
  return root ? reinterpret_cast<const char*>(root->name) : "";
}

TEST(RemoveUnsupportedChars, RemovesEveryOccurrenceAndLoadsAgain) {
  const LoadedDocument loaded = OpenQuilvane::RemoveUnsupportedCharsFromXml(
      "<SourceFile><Comment><![CDATA[' a\x01 b\x01]]></Comment></SourceFile>\n");
  EXPECT_EQ(loaded.removed, std::vector<unsigned char>{0x01});
  EXPECT_EQ(loaded.text, "<SourceFile><Comment><![CDATA[' a b]]></Comment></SourceFile>\n");
  EXPECT_EQ(RootName(loaded.doc.get()), "SourceFile");
}

TEST(RemoveUnsupportedChars, TwoDifferentCharactersTakeTwoRetries) {
  const LoadedDocument loaded =
      OpenQuilvane::RemoveUnsupportedCharsFromXml("<r><![CDATA[\x02x\x1B]]>\x02<c>\x1B</c></r>");
  EXPECT_EQ(loaded.removed, (std::vector<unsigned char>{0x02, 0x1B}));
  EXPECT_EQ(loaded.text, "<r><![CDATA[x]]><c></c></r>");
  EXPECT_NE(loaded.doc, nullptr);
}

TEST(RemoveUnsupportedChars, TextThatStillDoesNotLoadThrowsTheLoadersMessage) {
  for (const std::string text : {"<r></q>", "", "<r a='\x01'/>", "<r>\x01</q>"}) {
    try {
      OpenQuilvane::RemoveUnsupportedCharsFromXml(text);
      ADD_FAILURE() << "loaded: " << text;
    } catch (const XmlLoadFailure& e) {
      EXPECT_STRNE(e.what(), "") << text;
    }
  }
}

class Translator : public ::testing::Test {
 protected:
  TempDir dir;
  IntermediateResult result;
};

TEST_F(Translator, EmptyFileGivesASourceFileDocumentSavedBesideIt) {
  const std::string in = dir.Write("empty.vb", "");
  OpenQuilvane q(in, result);
  EXPECT_TRUE(q.ProcessFile());
  EXPECT_EQ(Log(result), (std::vector<Logged>{{2, "Read file.", in}, {2, "Processed data.", in}}));
  EXPECT_EQ(RootName(q.Document()), "SourceFile");
  const std::string saved = ReadAll((dir.path() / "empty.xml").string());
  EXPECT_EQ(saved, q.Text());
  EXPECT_EQ(saved.rfind("<SourceFile", 0), 0u) << saved;
  EXPECT_EQ(saved.back(), '\n');
  EXPECT_EQ(result.ErrorCounter().Get("parser error"), 0);
  // Written through a temporary file that is gone now.
  auto names = dir.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"empty.vb", "empty.xml"}));
}

TEST_F(Translator, FileThatCannotBeOpened) {
  const std::string in = (dir.path() / "missing.vb").string();
  OpenQuilvane q(in, result);
  EXPECT_FALSE(q.ProcessFile());
  EXPECT_EQ(Log(result), (std::vector<Logged>{{0, "Could not open input file.", in}, {0, "", in}}));
  EXPECT_EQ(q.Document(), nullptr);
  EXPECT_TRUE(dir.Names().empty());
}

TEST_F(Translator, UnreadableInputMakesNoDocument) {
  // A directory opens but cannot be read.
  std::filesystem::create_directory(dir.path() / "folder.vb");
  const std::string in = (dir.path() / "folder.vb").string();
  OpenQuilvane q(in, result);
  EXPECT_FALSE(q.ProcessFile());
  EXPECT_EQ(Log(result), (std::vector<Logged>{{0, "Could not read input file.", in}, {0, "", in}}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "folder.xml"));
}

// Read as the tool reads: a device (which would never end) and a file over
// the tool's size limit are refused before a byte is read.
TEST_F(Translator, DevicesAndFilesOverTheSizeLimitAreNotRead) {
  const std::string big = dir.Write("big.vb", "");
  std::filesystem::resize_file(big, (30u << 20) + 1);  // sparse: nothing to write
  for (const std::string& in : {std::string("/dev/zero"), std::string("/dev/null"), big}) {
    IntermediateResult log;
    OpenQuilvane q(in, log);
    EXPECT_FALSE(q.ProcessFile()) << in;
    EXPECT_EQ(Log(log), (std::vector<Logged>{{0, "Could not read input file.", in}, {0, "", in}})) << in;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "big.xml"));
}

TEST_F(Translator, ParserStackOverflowMakesNoDocument) {
  const std::string in = dir.Write(
      "deep.vb", "Module M\nSub S()\nx = " + std::string(12000, '(') + "1" + std::string(12000, ')') +
                     "\nEnd Sub\nEnd Module\n");
  OpenQuilvane q(in, result);
  EXPECT_FALSE(q.ProcessFile());
  EXPECT_EQ(Log(result), (std::vector<Logged>{{0, "Could not read input file.", in}, {0, "", in}}));
  ASSERT_FALSE(q.Reports().empty());
  EXPECT_NE(q.Reports().back().find("parser stack overflow"), std::string::npos) << q.Reports().back();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "deep.xml"));
}

TEST_F(Translator, DocumentTextIsReleasedAfterProcessing) {
  const std::string in = dir.Write("a.vb", "");
  OpenQuilvane q(in, result);
  ASSERT_TRUE(q.ReadData());
  ASSERT_TRUE(q.ProcessData());
  // The text went with the pool: a second round finds none.
  EXPECT_FALSE(q.ProcessData());
  EXPECT_EQ(Log(result).back(), (Logged{0, "", in}));
}

TEST_F(Translator, ControlAndWindows1252BytesInACommentStillGiveADocument) {
  const std::string in = dir.Write("bytes.vb", "' caf\xE9 \x01 \x93quoted\x94\x01\n");
  OpenQuilvane q(in, result);
  ASSERT_TRUE(q.ProcessFile()) << ::testing::PrintToString(Log(result));
  const std::string saved = ReadAll((dir.path() / "bytes.xml").string());
  EXPECT_NE(saved.find("caf\xC3\xA9  \xE2\x80\x9Cquoted\xE2\x80\x9D"), std::string::npos) << saved;
  EXPECT_EQ(saved.find('\x01'), std::string::npos);
}

// A translator whose loader always gives up, as on a document that is not
// well-formed.
class UnloadableQuilvane : public OpenQuilvane {
 public:
  using OpenQuilvane::OpenQuilvane;

 protected:
  LoadedDocument LoadXML(std::string) override { throw XmlLoadFailure("loader says no"); }
};

TEST_F(Translator, DocumentThatDoesNotLoadLeavesTheRawText) {
  const std::string in = dir.Write("raw.vb", "' caf\xE9\n");
  UnloadableQuilvane q(in, result);
  EXPECT_FALSE(q.ProcessFile());
  EXPECT_EQ(Log(result), (std::vector<Logged>{{2, "Read file.", in},
                                              {0, "loader says no", "-"},
                                              {0, "Could not process data.", in}}));
  const std::string raw = ReadAll((dir.path() / "raw.xml").string());
  EXPECT_NE(raw.find("caf\xE9"), std::string::npos) << raw;
  EXPECT_EQ(q.Document(), nullptr);
}

std::string SyntaxErrorSource() { return "Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n"; }

TEST_F(Translator, SyntaxErrorsAreReportedAndTotalledOverTheRun) {
  const std::string a = dir.Write("a.vb", SyntaxErrorSource());
  const std::string b = dir.Write("b.vb", SyntaxErrorSource());
  std::vector<std::string> reports;
  std::vector<std::int32_t> perFile;
  Quilvane::Hooks hooks;
  hooks.onReport = [&](const std::string& r) { reports.push_back(r); };
  hooks.onFileDone = [&](const Quilvane& q, bool made) {
    EXPECT_TRUE(made);
    perFile.push_back(q.ErrorCount());
  };
  const IntermediateResult run = Quilvane::Process({a, b}, hooks);
  ASSERT_EQ(perFile.size(), 2u);
  EXPECT_GT(perFile[0], 0);
  EXPECT_EQ(perFile[0], perFile[1]);
  EXPECT_EQ(run.ErrorCounter().Get("parser error"), perFile[0] + perFile[1]);
  EXPECT_EQ(run.WarningCounter().Get("parser warning"), 0);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().rfind("ERROR DETECTED(" + a + " line ", 0), 0u) << reports.front();
}

TEST_F(Translator, OverlongPathIsOpenedButReportedAsTooLong) {
  // Exactly 1024 bytes, in directories of at most 200.
  std::string path = dir.path().string();
  while (path.size() + 1 + 200 < 1024 - 8) {
    path += "/" + std::string(200, 'd');
  }
  const std::string name = "/" + std::string(1024 - path.size() - 1 - 3, 'f') + ".vb";
  std::filesystem::create_directories(path);
  path += name;
  ASSERT_EQ(path.size(), 1024u);
  { std::ofstream(path) << SyntaxErrorSource(); }

  OpenQuilvane q(path, result);
  EXPECT_TRUE(q.ProcessFile()) << ::testing::PrintToString(Log(result));
  ASSERT_FALSE(q.Reports().empty());
  EXPECT_EQ(q.Reports().front().rfind("ERROR DETECTED(File name too long line ", 0), 0u)
      << q.Reports().front();
  EXPECT_TRUE(std::filesystem::exists(path.substr(0, path.size() - 3) + ".xml"));
}

TEST(Process, EmptyListGivesNoEntriesAndNoEvent) {
  int events = 0;
  Quilvane::Hooks hooks;
  hooks.onProgress = [&](const XMLVisitorEventArgs&) { ++events; };
  const IntermediateResult run = Quilvane::Process({}, hooks);
  EXPECT_EQ(run.EntryCount(), 0u);
  EXPECT_EQ(events, 0);
}

TEST(Process, OneProgressEventPerFileEvenWhenOneFails) {
  TempDir dir;
  const std::string a = dir.Write("a.vb", "");
  const std::string b = (dir.path() / "missing.vb").string();
  const std::string c = dir.Write("c.vb", "");
  std::vector<std::string> events;
  Quilvane::Hooks hooks;
  hooks.onProgress = [&](const XMLVisitorEventArgs& e) {
    events.push_back(e.Name + " " + std::to_string(e.Current) + "/" + std::to_string(e.Total));
  };
  const IntermediateResult run = Quilvane::Process({a, b, c}, hooks);
  EXPECT_EQ(events, (std::vector<std::string>{"Quilvane 1/3", "Quilvane 2/3", "Quilvane 3/3"}));
  EXPECT_EQ(run.EntryCount(), 6u);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "c.xml"));
}

// Two runs at once, each held at its first event until the other has
// raised one too: each sees its own events and none of the other's.
TEST(Process, TwoRunsAtOnceSeeOnlyTheirOwnProgressEvents) {
  TempDir dir;
  const std::vector<std::string> short_run{dir.Write("a1.vb", ""), dir.Write("a2.vb", "")};
  const std::vector<std::string> long_run{dir.Write("b1.vb", ""), dir.Write("b2.vb", ""), dir.Write("b3.vb", "")};
  std::latch both_started(2);
  auto run = [&](const std::vector<std::string>& files, std::vector<std::string>& seen) {
    Quilvane::Hooks hooks;
    hooks.onProgress = [&](const XMLVisitorEventArgs& e) {
      seen.push_back(std::to_string(e.Current) + "/" + std::to_string(e.Total));
      if (e.Current == 1) both_started.arrive_and_wait();
    };
    Quilvane::Process(files, hooks);
  };
  std::vector<std::string> seen_short, seen_long;
  std::thread other([&] { run(long_run, seen_long); });
  run(short_run, seen_short);
  other.join();
  EXPECT_EQ(seen_short, (std::vector<std::string>{"1/2", "2/2"}));
  EXPECT_EQ(seen_long, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
}

TEST(Process, RunsOnSeveralThreadsAtOnceWithoutSharingState) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(dir.Write("f" + std::to_string(i) + ".vb", "' file " + std::to_string(i) + "\n" +
                                                               SyntaxErrorSource()));
  }
  IntermediateResult alone;
  OpenQuilvane single(files[0], alone);
  ASSERT_TRUE(single.ProcessFile());
  const std::string expected = single.Text();
  const std::int32_t perFile = single.ErrorCount();
  ASSERT_GT(perFile, 0);

  constexpr int kThreads = 4;
  std::vector<std::int32_t> totals(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::string> mine;
      for (int round = 0; round < 5; ++round) mine.insert(mine.end(), files.begin(), files.end());
      const IntermediateResult run = Quilvane::Process(mine);
      totals[static_cast<std::size_t>(t)] = run.ErrorCounter().Get("parser error");
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(totals[static_cast<std::size_t>(t)], 15 * perFile);
  // Every thread wrote the same files whole, one rename at a time.
  EXPECT_EQ(ReadAll(single.OutputFile()), expected);
}

}  // namespace
}  // namespace qv
