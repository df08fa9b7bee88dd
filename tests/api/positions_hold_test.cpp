// The positions of real documents: the invariants hold on every golden
// input (with its area's options), the sample and every generator shape,
// and the documents match the schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <quilvane/quilvane.h>

#include "golden_cases.h"

#ifdef QV_HAVE_GENERATOR
#include "generate.h"
#endif

namespace {

using qv_test::ReadAll;
namespace fs = std::filesystem;

// The cases whose positions the checker finds at fault, left out until
// the positions are mended (none now).
const std::vector<std::string> kKnownFaults = {};

// UTF-8 text as UTF-16 with its byte-order mark.
std::string Utf16(const std::string& utf8, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  auto unit = [&](unsigned u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += little ? lo : hi;
    out += little ? hi : lo;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    unsigned cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct Input {
  std::string name;
  std::string source;
  quilvane::Options options;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  for (const auto& entry : fs::recursive_directory_iterator(QV_GOLDEN_DIR)) {
    if (entry.path().extension() != ".vb") continue;
    const std::string name = fs::relative(entry.path(), QV_GOLDEN_DIR).replace_extension().string();
    if (std::find(kKnownFaults.begin(), kKnownFaults.end(), name) != kKnownFaults.end()) continue;
    quilvane::Options options = qv_test::OptionsOfCase(entry.path());
    options.positions = true;
    inputs.push_back({name, ReadAll(entry.path()), options});
  }
  quilvane::Options plain;
  plain.positions = true;
  inputs.push_back({"sample", ReadAll(QV_SAMPLE), plain});
  quilvane::Options extended = plain;
  extended.language = quilvane::Language::Extended;
  extended.conditional = true;
  inputs.push_back({"sample (extended, conditional)", ReadAll(QV_SAMPLE), extended});
  // Other encodings, line ends and indentation of text beyond ASCII.
  const std::string names = ReadAll(fs::path(QV_GOLDEN_DIR) / "extended" / "unicode_names.vb");
  inputs.push_back({"unicode names in UTF-16 LE", Utf16(names, true), extended});
  inputs.push_back({"unicode names in UTF-16 BE, CR LF", Utf16(Replaced(names, "\n", "\r\n"), false), extended});
  inputs.push_back({"unicode names with a byte-order mark and tabs",
                    "\xEF\xBB\xBF" + Replaced(names, "    ", "\t"), extended});
  // Extended rules that give back part of their match.
  inputs.push_back({"names given back by the extended rules",
                    "Module M\nSub S()\nx = rs![N] + Me![N]\nx = \xD0\xA1\xD1\x87!y + a!\xD0\xA1\xD1\x87\n"
                    "x = a\xE2\x80\x9C" "b\xE2\x80\x9D\nEnd Sub\nEnd Module\n",
                    extended});
  // A custom event that lacks an accessor keeps what it has, and what follows.
  inputs.push_back({"incomplete custom event (extended)",
                    ReadAll(fs::path(QV_GOLDEN_DIR) / "members" / "incomplete_custom_event.vb"), extended});
  inputs.push_back({"sample with CR LF", Replaced(ReadAll(QV_SAMPLE), "\n", "\r\n"), plain});
  inputs.push_back({"sample with lone CR", Replaced(ReadAll(QV_SAMPLE), "\n", "\r"), plain});
#ifdef QV_HAVE_GENERATOR
  for (const auto shape : qv::bench::shapes()) {
    inputs.push_back({"generated " + std::string(shape), qv::bench::generate(shape, 100 * 1024), plain});
  }
#endif
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
  return inputs;
}

TEST(PositionsHold, OnEveryGoldenInputTheSampleAndEveryGeneratorShape) {
  const auto inputs = Inputs();
  ASSERT_GT(inputs.size(), 60u);
  quilvane::Translator translator;
  quilvane::Validator validator(QV_SCHEMA);
  ASSERT_EQ(validator.schema_error(), "");
  int checked = 0;
  for (const auto& in : inputs) {
    const auto t = translator.translate(in.source, in.name, in.options);
    if (!t.ok()) continue;
    ++checked;
    EXPECT_EQ(quilvane::check_positions(t.document, in.source, in.options), "") << in.name;
    // Not the deep shapes: libxml2 looks the namespace of each position
    // attribute up through every ancestor while it builds the tree it
    // validates, which takes seconds at this depth.
    if (in.name != "generated nested" && in.name != "generated expression") {
      EXPECT_EQ(validator.validate(t.document), "") << in.name;
    }
  }
  EXPECT_GT(checked, 60);
}

// A held document takes its attributes in place; a streamed one is written
// as it goes.  Both give the same bytes: on every input above, and where a
// stray byte or a control character sends the held one the slow way.
TEST(PositionsHold, AHeldDocumentIsTheStreamedOne) {
  auto inputs = Inputs();
  quilvane::Options plain;
  plain.positions = true;
  inputs.push_back({"a stray byte", "Module M\nSub S()\nx = \"caf\xE9\"\nEnd Sub\nEnd Module\n", plain});
  inputs.push_back({"a control character", "Module M\nSub S()\nx = \"a\x01b\"\nEnd Sub\nEnd Module\n", plain});
  quilvane::Translator translator;
  int compared = 0;
  for (const auto& in : inputs) {
    const auto held = translator.translate(in.source, in.name, in.options);
    std::string streamed;
    std::size_t writes = 0;
    const auto t = translator.translate(in.source, in.name, in.options, [&](std::string_view bytes) {
      streamed.append(bytes);
      ++writes;
      return true;
    });
    ASSERT_EQ(held.ok(), t.ok()) << in.name;
    if (!held.ok()) continue;
    ++compared;
    EXPECT_EQ(held.document, streamed) << in.name;
    EXPECT_NE(held.document.find("p:start="), std::string::npos) << in.name;
  }
  EXPECT_GT(compared, 60);
}

}  // namespace
