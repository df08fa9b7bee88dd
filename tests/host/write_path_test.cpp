// The document text of the write path (rope straight to the output) against
// the text the tree loader leaves after its repair loop, and against what the
// translator class saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <quilvane/quilvane.h>

#include "api/translation.h"
#include "generate.h"
#include "host/quilvane_visitor.h"
#include "parser/context.h"
#include "runtime/utf8.h"
#include "scanner/scanner.h"
#include "temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;

class OpenQuilvane : public Quilvane {
 public:
  using Quilvane::Quilvane;
  using Quilvane::RemoveUnsupportedCharsFromXml;
};

// The text as the tree loader's repair loop leaves it: the whole rope
// flattened, decoded, then loaded until no forbidden character is named.
std::string RepairedText(const std::string& source) {
  Context ctx;
  ctx.file_name.set("ref.vb");
  auto input = Input::from_string(source);
  ctx.read_from(*input);
  if (parse(ctx) != ParseResult::Accepted || ctx.output_text == nullptr) return "(no document)";
  return OpenQuilvane::RemoveUnsupportedCharsFromXml(DocumentTextToUtf8(ctx.pool.flatten(ctx.output_text))).text;
}

// What the translator class hands to its output, from a file.
std::string SavedByTheClass(const std::string& path) {
  IntermediateResult result;
  Quilvane q(path, result);
  std::string saved;
  q.RedirectOutput([&](std::string_view bytes) {
    saved.append(bytes);
    return true;
  });
  return q.ProcessFile() ? saved : "(no document)";
}

std::vector<fs::path> Inputs() {
  std::vector<fs::path> paths{QV_SAMPLE};
  for (const auto& entry : fs::recursive_directory_iterator(QV_GOLDEN_DIR)) {
    if (entry.path().extension() != ".vb") continue;
    if (fs::exists(fs::path(entry.path()).replace_extension(".status"))) continue;
    paths.push_back(entry.path());
  }
  std::sort(paths.begin() + 1, paths.end());
  return paths;
}

TEST(WritePath, EveryGoldenInputAndTheSampleGiveTheRepairedTextOnAllPaths) {
  const auto inputs = Inputs();
  ASSERT_GT(inputs.size(), 50u);
  quilvane::Translator translator;
  for (const auto& path : inputs) {
    const std::string source = ReadAll(path.string());
    const std::string expected = RepairedText(source);
    const auto t = translator.translate(source, path.filename().string());
    // Cases of the extended language's recovery give no document by default.
    EXPECT_EQ(t.ok() ? t.document : "(no document)", expected) << path;
    EXPECT_EQ(SavedByTheClass(path.string()), expected) << path;
  }
}

TEST(WritePath, ControlCharactersAndStrayBytesComeOutAsTheRepairLoopLeavesThem) {
  const std::string cases[] = {
      "' a\x01 b\x01 c\x1B\n",
      "Module M\nSub S()\nx = \"a\x02\x03\x1F b\" ' \x0B\x0C\nEnd Sub\nEnd Module\n",
      std::string("' nul \0 inside\n", 15),
      "' caf\xE9 \x93quoted\x94 \x80\n",
      "' \xE9\x01\xC3\xA9\x01\n",
      "Module M\nSub S()\nx = \"\xE2\x82\" & \"\xF0\x9F\x98\x80\"\nEnd Sub\nEnd Module\n",
  };
  TempDir dir;
  int n = 0;
  for (const auto& source : cases) {
    const std::string expected = RepairedText(source);
    ASSERT_NE(expected, "(no document)") << source;
    EXPECT_EQ(quilvane::translate(source, "c.vb").document, expected) << source;
    EXPECT_EQ(SavedByTheClass(dir.Write("c" + std::to_string(n++) + ".vb", source)), expected) << source;
    EXPECT_EQ(quilvane::check_document(expected), "") << source;
  }
}

TEST(WritePath, MixedEncodingsKeepEachValidSequence) {
  // Valid UTF-8 beside a lone Windows-1252 byte: both read as themselves.
  TempDir dir;
  const std::string source = "' caf\xC3\xA9 na\xEFve \xE2\x80\x9Cq\xE2\x80\x9D \x93w\x94\n";
  const std::string expected = " caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x9Cw\xE2\x80\x9D";
  const auto t = quilvane::translate(source, "mixed.vb");
  EXPECT_NE(t.document.find(expected), std::string::npos) << t.document;
  EXPECT_EQ(SavedByTheClass(dir.Write("mixed.vb", source)), t.document);
}

// A context reused over a batch settles at the arena its largest file needs:
// later rounds of the same batch, in any order, take nothing more.
TEST(WritePath, ArenaDoesNotGrowAcrossABatch) {
  std::vector<std::string> batch;
  for (const std::size_t size : {60000u, 1000u, 20000u, 3000u}) {
    for (const auto shape : qv::bench::shapes()) batch.push_back(qv::bench::generate(shape, size, 1));
  }
  Context ctx;
  auto round = [&](bool reversed) {
    for (std::size_t k = 0; k < batch.size(); ++k) {
      const std::string& source = batch[reversed ? batch.size() - 1 - k : k];
      auto input = Input::from_view(source);
      std::size_t out = 0;
      const quilvane::Sink sink = [&](std::string_view bytes) {
        out += bytes.size();
        return true;
      };
      const auto t = translate_input(ctx, *input, "b.vb", {}, DocumentOut{nullptr, &sink});
      EXPECT_TRUE(t.ok() && t.errors.empty() && out > source.size()) << k;
    }
  };
  round(false);
  const std::size_t settled = ctx.pool.capacity();
  for (int r = 0; r < 3; ++r) {
    round(r % 2 == 1);
    EXPECT_EQ(ctx.pool.capacity(), settled) << "round " << r;
  }
}

}  // namespace
}  // namespace qv
