// Runs the quilvane tool as a process in a scratch folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/host/temp_dir.h"

namespace qv::testing {

// Inputs the tool tests share: one with a syntax error on line 3, one that
// ends inside an open block.
inline constexpr const char* kSyntaxError = "Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n";
inline constexpr const char* kOpenBlock = "Module M\nSub S()\n";

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A report's lines, each parsed as JSON.
inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the tool in dir with args (already quoted for the shell); input, if
// given, is the shell redirection for standard input.
inline ToolRun RunTool(const TempDir& dir, const std::string& args, const std::string& input = "") {
  const std::string out = (dir.path() / ".stdout").string();
  const std::string err = (dir.path() / ".stderr").string();
  const std::string command = "cd '" + dir.path().string() + "' && '" QV_TOOL "' " + args + " >'" + out +
                              "' 2>'" + err + "' " + (input.empty() ? "</dev/null" : input);
  const int raw = std::system(command.c_str());
  ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// Every regular file below root, as "relative path" -> bytes.
inline std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), root).string()] = ReadAll(entry.path().string());
    }
  }
  return files;
}

#ifdef QV_GOLDEN_DIR
// Every golden input and the sample under dir/src, in the golden folders.
inline void CopyCorpus(const TempDir& dir) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(QV_GOLDEN_DIR)) {
    if (entry.path().extension() != ".vb") continue;
    const fs::path rel = fs::relative(entry.path(), QV_GOLDEN_DIR);
    fs::create_directories(dir.path() / "src" / rel.parent_path());
    fs::copy_file(entry.path(), dir.path() / "src" / rel);
  }
  fs::copy_file(QV_SAMPLE, dir.path() / "src" / "sample.vb");
}
#endif

}  // namespace qv::testing
