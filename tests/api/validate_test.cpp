// Validation of documents against the schema through the public interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <libxml/parser.h>

#include <quilvane/quilvane.h>
#include <quilvane/run.h>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A broken document and the message its first line says it must fail with.
struct Broken {
  std::string name;
  std::string document;
  std::string expect;
};

std::vector<Broken> BrokenDocuments() {
  std::vector<Broken> out;
  for (const auto& entry : fs::directory_iterator(QV_BROKEN_DIR)) {
    if (entry.path().extension() != ".xml") continue;
    Broken b{entry.path().filename().string(), ReadAll(entry.path()), ""};
    constexpr std::string_view kOpen = "<!-- expect: ";
    std::size_t end = b.document.find(" -->");
    if (b.document.rfind(kOpen, 0) == 0 && end != std::string::npos)
      b.expect = b.document.substr(kOpen.size(), end - kOpen.size());
    out.push_back(b);
  }
  return out;
}

TEST(Validate, SampleAndGoldenDocumentsAreValid) {
  quilvane::Validator validator(QV_SCHEMA);
  ASSERT_EQ(validator.schema_error(), "");
  quilvane::Translation t = quilvane::translate(ReadAll(QV_SAMPLE), "sample.vb");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(validator.validate(t.document), "");
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(QV_GOLDEN_DIR)) {
    if (entry.path().extension() != ".xml" || fs::file_size(entry.path()) == 0) continue;
    EXPECT_EQ(validator.validate(ReadAll(entry.path())), "") << entry.path();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(Validate, BrokenDocumentsFailNamingLineElementAndReason) {
  quilvane::Validator validator(QV_SCHEMA);
  std::vector<Broken> broken = BrokenDocuments();
  ASSERT_FALSE(broken.empty());
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.name);
    ASSERT_FALSE(b.expect.empty());
    std::string problems = validator.validate(b.document);
    EXPECT_NE(problems.find(b.expect), std::string::npos) << problems;
    EXPECT_EQ(problems.rfind("line ", 0), 0u) << problems;
    EXPECT_NE(problems.find(": element "), std::string::npos) << problems;
  }
}

TEST(Validate, WhatIsNotADocumentFails) {
  quilvane::Validator validator(QV_SCHEMA);
  const std::string cases[] = {"", "<SourceFile", "<Other/>\n"};
  for (const std::string& text : cases) EXPECT_NE(validator.validate(text), "") << text;
}

// The result forms and the older string forms agree on every outcome: each
// check passes exactly when its string is empty, with that string as reason.
TEST(Validate, EachCheckGivesAnOutcomeAndTheReasonItsStringFormGives) {
  quilvane::Options with_positions;
  with_positions.positions = true;
  const std::string source = "Class C\nEnd Class\n";
  const quilvane::Translation t = quilvane::translate(source, "c.vb", with_positions);
  ASSERT_TRUE(t.ok());
  std::string moved = t.document;  // a span that no longer holds
  moved.replace(moved.find("p:offset=\"0\""), 12, "p:offset=\"3\"");
  const std::vector<Broken> broken = BrokenDocuments();
  ASSERT_FALSE(broken.empty());
  std::vector<std::string> documents = {t.document, "", "<SourceFile", "<Other/>\n", broken.front().document};
  quilvane::Validator validator(QV_SCHEMA);
  int failed = 0;
  for (const std::string& d : documents) {
    SCOPED_TRACE(d.substr(0, 40));
    const quilvane::Check formed = quilvane::well_formed(d);
    EXPECT_EQ(formed.ok(), formed.reason.empty());
    EXPECT_EQ(formed.reason, quilvane::check_document(d));
    const quilvane::Check valid = validator.check(d);
    EXPECT_EQ(valid.ok(), valid.reason.empty());
    EXPECT_EQ(valid.reason, validator.validate(d));
    EXPECT_EQ(quilvane::matches_schema(d, QV_SCHEMA).reason, valid.reason);
    failed += !formed.ok() + !valid.ok();
  }
  EXPECT_TRUE(quilvane::well_formed(t.document).ok());
  EXPECT_TRUE(validator.check(t.document).ok());
  EXPECT_EQ(failed, 2 + 4);  // two are not documents; all but the translation fail the schema
  for (const std::string& d : {t.document, moved}) {
    const quilvane::Check held = quilvane::positions_hold(d, source, with_positions);
    EXPECT_EQ(held.ok(), held.reason.empty());
    EXPECT_EQ(held.reason, quilvane::check_positions(d, source, with_positions));
  }
  EXPECT_TRUE(quilvane::positions_hold(t.document, source, with_positions).ok());
  EXPECT_FALSE(quilvane::positions_hold(moved, source, with_positions).ok());
}

// The messages libxml2 gives when no caller captures them go, a line each,
// where tell_libxml_messages sends them, on this thread and on threads
// started later; null gives them back to libxml2.
std::vector<std::string> g_told;
std::mutex g_told_mutex;
void Told(std::string_view line) {
  std::lock_guard lock(g_told_mutex);
  g_told.emplace_back(line);
}

TEST(Validate, UnaskedLibxmlMessagesGoWhereTheyAreSent) {
  quilvane::tell_libxml_messages(Told);
  auto parse_broken = [] { xmlFreeDoc(xmlReadMemory("<a>", 3, nullptr, nullptr, XML_PARSE_NONET)); };
  auto told = [] {
    std::lock_guard lock(g_told_mutex);
    return g_told.size();
  };
  parse_broken();
  const std::size_t one = told();
  ASSERT_GT(one, 0u);
  std::thread later(parse_broken);
  later.join();
  EXPECT_EQ(told(), 2 * one);
  quilvane::tell_libxml_messages(nullptr);
  ::testing::internal::CaptureStderr();
  parse_broken();  // libxml2's own default again
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(told(), 2 * one);
  std::lock_guard lock(g_told_mutex);
  EXPECT_NE(g_told.front().find("Premature end of data"), std::string::npos) << g_told.front();
  for (const std::string& line : g_told) {
    EXPECT_FALSE(line.empty());
    EXPECT_NE(line.back(), '\n');
  }
}

// A capture takes the thread's messages while it lives, the innermost one
// first, and gives the handler back as it was: afterwards they go where
// tell_libxml_messages sends them again.  Its first text has no line end.
TEST(Validate, CapturedLibxmlMessagesReturnTheHandlerBefore) {
  quilvane::tell_libxml_messages(Told);
  auto parse_broken = [](const char* text) {
    xmlFreeDoc(xmlReadMemory(text, static_cast<int>(std::string_view(text).size()), nullptr, nullptr, XML_PARSE_NONET));
  };
  auto told = [] {
    std::lock_guard lock(g_told_mutex);
    return g_told.size();
  };
  const std::size_t before = told();
  std::string outer, inner;
  std::vector<quilvane::LibxmlMessage> seen;
  {
    quilvane::LibxmlMessagesTo to_outer(quilvane::LibxmlMessagesTo::KeepFirstText, &outer);
    {
      quilvane::LibxmlMessagesTo to_inner(
          [](void* context, const quilvane::LibxmlMessage& m) {
            static_cast<std::vector<quilvane::LibxmlMessage>*>(context)->push_back(m);
          },
          &seen);
      parse_broken("<a>");
    }
    parse_broken("<b></c>");
    parse_broken("<a>");  // a second message: the first text is kept
  }
  EXPECT_EQ(told(), before);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.front().error);
  EXPECT_EQ(seen.front().line, 1);
  EXPECT_TRUE(seen.front().has_text);
  EXPECT_NE(outer.find("mismatch"), std::string::npos) << outer;
  EXPECT_NE(outer.back(), '\n');
  parse_broken("<a>");
  EXPECT_GT(told(), before);
  quilvane::tell_libxml_messages(nullptr);
}

TEST(Validate, MissingOrBadSchemaIsReportedNotValid) {
  fs::path bad = fs::temp_directory_path() / "qv-validate-bad.rng";
  std::ofstream(bad) << "<grammar xmlns='http://relaxng.org/ns/structure/1.0'><start><ref name='Nowhere'/></start></grammar>";
  for (const std::string& path : {std::string("/nonexistent/quilvane.rng"), bad.string()}) {
    quilvane::Validator validator(path);
    EXPECT_NE(validator.schema_error().find(path), std::string::npos) << validator.schema_error();
    EXPECT_NE(validator.validate("<SourceFile/>"), "");
  }
  fs::remove(bad);
}

TEST(Validate, DefaultSchemaIsFound) {
  std::string path = quilvane::default_schema_path();
  ASSERT_NE(path, "");
  EXPECT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(quilvane::Validator().schema_error(), "");
}

// Each thread's problems are its own: handlers are per validation.
TEST(Validate, ThreadsKeepTheirOwnReports) {
  std::vector<Broken> broken = BrokenDocuments();
  ASSERT_FALSE(broken.empty());
  std::string valid = quilvane::translate(ReadAll(QV_SAMPLE), "sample.vb").document;
  constexpr int kThreads = 8;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      quilvane::Validator validator(QV_SCHEMA);
      for (int round = 0; round < 20; ++round) {
        const Broken& b = broken[(i + round) % broken.size()];
        if (validator.validate(valid) != "") failures[i] = "sample failed";
        if (validator.validate(b.document).find(b.expect) == std::string::npos) failures[i] = b.name + " lost its message";
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

}  // namespace
