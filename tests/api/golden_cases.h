// The golden cases as the in-memory interface sees them: source, expected
// document and report, and the options of their area and their own.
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
  quilvane::Options options;  // from the area's and the case's args files, as the tool reads them
};

inline quilvane::Options OptionsOfCase(const fs::path& vb) {
  quilvane::Options options;
  std::ifstream area(vb.parent_path() / "args");
  std::ifstream own(fs::path(vb).replace_extension(".args"));
  std::vector<std::string> words{std::istream_iterator<std::string>(area), std::istream_iterator<std::string>()};
  words.insert(words.end(), std::istream_iterator<std::string>(own), std::istream_iterator<std::string>());
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--extended") options.language = quilvane::Language::Extended;
    if (words[i] == "--conditional") options.conditional = true;
    if (words[i] == "--encoding" && i + 1 < words.size()) options.encoding = words[++i];
    if (words[i] == "--positions") options.positions = true;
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
    c.options = OptionsOfCase(c.vb);
    cases.push_back(std::move(c));
  }
  std::sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) { return a.vb < b.vb; });
  return cases;
}

}  // namespace qv_test
