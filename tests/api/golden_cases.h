// The golden cases as the in-memory interface sees them: source, expected
// document and report, and the options of their area.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <quilvane/quilvane.h>

namespace qv_test {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct GoldenCase {
  fs::path vb;
  std::string source;
  std::string xml;
  std::string err;  // empty when the case keeps no standard error
  int status = 0;
  quilvane::Options options;  // from the area's args file, as the tool reads it
};

inline quilvane::Options OptionsOfArea(const fs::path& dir) {
  quilvane::Options options;
  std::ifstream in(dir / "args");
  std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--extended") options.language = quilvane::Language::Extended;
    if (words[i] == "--conditional") options.conditional = true;
    if (words[i] == "-D" && i + 1 < words.size()) {
      const std::string& d = words[++i];
      const auto eq = d.find('=');
      options.defines.push_back({d.substr(0, eq), eq == std::string::npos ? "" : d.substr(eq + 1)});
    }
  }
  return options;
}

inline std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases;
  for (const auto& entry : fs::recursive_directory_iterator(QV_GOLDEN_DIR)) {
    if (entry.path().extension() != ".vb") continue;
    GoldenCase c;
    c.vb = entry.path();
    c.source = ReadAll(c.vb);
    c.xml = ReadAll(fs::path(c.vb).replace_extension(".xml"));
    c.err = ReadAll(fs::path(c.vb).replace_extension(".err"));
    const fs::path status = fs::path(c.vb).replace_extension(".status");
    if (fs::exists(status)) c.status = std::stoi(ReadAll(status));
    c.options = OptionsOfArea(c.vb.parent_path());
    cases.push_back(std::move(c));
  }
  std::sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) { return a.vb < b.vb; });
  return cases;
}

}  // namespace qv_test
