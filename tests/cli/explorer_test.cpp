// --html: what goes into the pages and where the tool writes them.  The
// pages' behaviour in a browser is tested in tests/explorer/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/explorer.h"
#include "tool.h"

namespace {

using qv::testing::Has;
using qv::testing::JsonLines;
using qv::testing::kOpenBlock;
using qv::testing::kSyntaxError;
using qv::testing::ReadAll;
using qv::testing::RunTool;
using qv::testing::TempDir;
using qv::testing::ToolRun;

namespace fs = std::filesystem;

constexpr const char* kClean = "Module M\n    Sub S()\n        F(1)\n    End Sub\nEnd Module\n";
constexpr const char* kDataOpen = "<script type=\"application/json\" id=\"qv-data\">";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The data a page embeds, read back as its script reads it.
nlohmann::json Data(const std::string& page) {
  const auto open = page.find(kDataOpen);
  EXPECT_NE(open, std::string::npos);
  const auto from = open + std::string(kDataOpen).size();
  return nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from));
}

TEST(Explorer, ScriptJsonLeavesNothingThatEndsTheElement) {
  const std::string hostile = "</script><script>alert(1)</script><!-- & --> </SCRIPT \xe2\x80\xa8";
  const std::string json = qv::cli::ScriptJson(nlohmann::json(hostile).dump());
  EXPECT_EQ(json.find_first_of("<>&"), std::string::npos) << json;
  EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), hostile);
}

TEST(Explorer, HtmlEscapeAndHrefs) {
  EXPECT_EQ(qv::cli::HtmlEscape("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
  struct Case {
    const char* from;
    const char* to;
    const char* href;
  };
  const Case cases[] = {
      {"out", "out/a/b c.html", "./a/b%20c.html"},
      {"out/a", "out/index.html", "../index.html"},
      {"out", "out/javascript:alert(1).html", "./javascript%3Aalert%281%29.html"},
      {"", "d/\xc3\xa9t\xc3\xa9.html", "./d/%C3%A9t%C3%A9.html"},
      {"out", "out/<img src=x>&'\".html", "./%3Cimg%20src%3Dx%3E%26%27%22.html"},
      {"x/y", "z/p.html", "../../z/p.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::cli::RelativeHref(c.from, c.to), c.href) << c.from << " " << c.to;
  EXPECT_EQ(qv::cli::PagePath("out/a.xml"), "out/a.html");
  EXPECT_EQ(qv::cli::PagePath("out/a"), "out/a.html");
}

TEST(Explorer, HostileNameAndSourceStayData) {
  const std::string name = "</title><script>alert(1)</script>.vb";
  const std::string source = "' </script><script>alert(2)</script> <!-- ]]>\nModule M\nEnd Module\n";
  const quilvane::Translation t = quilvane::translate(source, name);
  qv::cli::PageInput input;
  input.name = name;
  input.source = source;
  input.document = t.document;
  input.errors = &t.errors;
  const std::string page = qv::cli::ExplorerPage(input);
  // The page's own two scripts, and nothing that the name or source opened.
  EXPECT_EQ(Count(page, "<script"), 2u);
  EXPECT_EQ(Count(page, "</script>"), 2u);
  EXPECT_EQ(Count(page, "<title>"), 1u);
  EXPECT_EQ(Count(page, "</title>"), 1u);
  const nlohmann::json data = Data(page);
  EXPECT_EQ(data["name"], name);
  EXPECT_EQ(data["source"], source);
  EXPECT_EQ(data["document"], t.document);

  qv::cli::IndexRow row;
  row.name = name;
  row.href = qv::cli::RelativeHref("", "javascript:alert(3).html");
  const std::string index = qv::cli::IndexPage(name, {row});
  EXPECT_EQ(Count(index, "<script"), 2u);
  EXPECT_EQ(Data(index)["files"][0]["href"], "./javascript%3Aalert%283%29.html");
}

TEST(Explorer, PagesBesideDocumentsAndAnIndexWithAFolder) {
  TempDir dir;
  dir.Write("src/a.vb", kClean);
  dir.Write("src/sub/b.vb", kSyntaxError);
  dir.Write("src/open.vb", kOpenBlock);
  const ToolRun run = RunTool(dir, "--html -q src");
  EXPECT_EQ(run.status, 1) << run.err;  // open.vb gives no document
  for (const char* file : {"src/a.xml", "src/a.html", "src/sub/b.xml", "src/sub/b.html", "src/index.html"}) {
    EXPECT_TRUE(fs::exists(dir.path() / file)) << file;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "src/open.html"));
  const nlohmann::json files = Data(ReadAll((dir.path() / "src/index.html").string()))["files"];
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0]["name"], "src/a.vb");
  EXPECT_EQ(files[0]["href"], "./a.html");
  EXPECT_EQ(files[0]["status"], "ok");
  EXPECT_EQ(files[0]["lines"], 6);
  EXPECT_EQ(files[0]["bytes"], std::string(kClean).size());
  EXPECT_EQ(files[1]["status"], "failed");
  EXPECT_TRUE(files[1]["href"].is_null());
  EXPECT_EQ(files[2]["href"], "./sub/b.html");
  EXPECT_EQ(files[2]["status"], "syntax-errors");
  EXPECT_GT(files[2]["errors"].get<int>(), 0);
  EXPECT_GT(files[2]["internal"].get<int>(), 0);
  const nlohmann::json page = Data(ReadAll((dir.path() / "src/sub/b.html").string()));
  EXPECT_EQ(page["index"], "../index.html");
  EXPECT_EQ(page["source"], kSyntaxError);
  EXPECT_FALSE(page["errors"].empty());
  // The document beside the page is the plain one.
  EXPECT_EQ(ReadAll((dir.path() / "src/a.xml").string()), quilvane::translate(kClean, "src/a.vb").document);
}

TEST(Explorer, WithPositionsThePageShowsTheDocumentWritten) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  ASSERT_EQ(RunTool(dir, "--html --positions -q a.vb").status, 0);
  const std::string written = ReadAll((dir.path() / "a.xml").string());
  EXPECT_NE(written.find("p:start=\"2:5\""), std::string::npos);
  EXPECT_EQ(Data(ReadAll((dir.path() / "a.html").string()))["document"], written);
  // Without --positions the page still has them, and the document does not.
  ASSERT_EQ(RunTool(dir, "--html -q a.vb").status, 0);
  EXPECT_EQ(ReadAll((dir.path() / "a.xml").string()).find("p:start"), std::string::npos);
  EXPECT_EQ(Data(ReadAll((dir.path() / "a.html").string()))["document"], written);
}

TEST(Explorer, WhereTheIndexGoes) {
  struct Case {
    const char* args;
    const char* index;  // "" for none
  };
  const Case cases[] = {
      {"--html one/a.vb", ""},
      {"--html -o out one/a.vb", ""},
      {"--html -o out one two/c.vb", "out/index.html"},
      {"--html one/a.vb one/b.vb", "one/index.html"},
      {"--html one/a.vb two/c.vb", "index.html"},
      {"--html two", "two/index-of-run.html"},  // two/index.vb has the page index.html
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("one/a.vb", kClean);
    dir.Write("one/b.vb", kClean);
    dir.Write("two/c.vb", kClean);
    dir.Write("two/index.vb", kClean);
    const ToolRun run = RunTool(dir, std::string(c.args) + " -q");
    EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
    std::vector<std::string> indexes;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      const std::string leaf = entry.path().filename().string();
      if (leaf == "index-of-run.html" || (leaf == "index.html" && entry.path().parent_path().filename() != "two")) {
        indexes.push_back(fs::relative(entry.path(), dir.path()).string());
      }
    }
    if (*c.index == 0) {
      EXPECT_TRUE(indexes.empty()) << c.args << ": " << indexes.front();
    } else {
      EXPECT_EQ(indexes, std::vector<std::string>{c.index}) << c.args;
    }
  }
}

TEST(Explorer, HtmlGoesWithFilesOnly) {
  TempDir dir;
  dir.Write("a.vb", kClean);
  for (const char* args : {"--html --stdout a.vb", "--html --dump-tokens a.vb", "--html --xpath //Name a.vb",
                           "--html --xpath-source //Name a.vb"}) {
    const ToolRun run = RunTool(dir, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("quilvane: --html"), std::string::npos) << run.err;
  }
}

}  // namespace
