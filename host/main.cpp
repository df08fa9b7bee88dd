// quilvane FILE...               translate each FILE.vb into FILE.xml
// quilvane --stdout FILE         write FILE's document to standard output
// quilvane --dump-tokens FILE    list FILE's tokens on standard output
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/quilvane.h"
#include "scanner/scanner.h"
#include "scanner/token_dump.h"

namespace {

constexpr int kUsageError = 2;

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: quilvane FILE...\n"
      "       quilvane --stdout FILE\n"
      "       quilvane --dump-tokens FILE\n",
      out);
}

void PrintReport(const std::string& report) { std::fputs(report.c_str(), stderr); }

// Failures are told on standard error; success notices are not.
void PrintLogEntry(const qv::LogEntry& entry) {
  if (entry.level != qv::LevelEnum::Failure || entry.message.empty()) return;
  if (entry.hasLocation) {
    std::fprintf(stderr, "quilvane: %s: %s\n", entry.fileName.c_str(), entry.message.c_str());
  } else {
    std::fprintf(stderr, "quilvane: %s\n", entry.message.c_str());
  }
}

const char* Plural(long n, const char* one, const char* many) { return n == 1 ? one : many; }

int TranslateFiles(const std::vector<std::string>& files) {
  long lines = 0;
  long made_count = 0;
  qv::Quilvane::Hooks hooks;
  hooks.onReport = PrintReport;
  hooks.onLogEntry = PrintLogEntry;
  hooks.onFileDone = [&](const qv::Quilvane& translator, bool made) {
    lines += translator.LOCTotal();
    if (made) ++made_count;
  };
  qv::IntermediateResult result = qv::Quilvane::Process(files, hooks);
  const long count = static_cast<long>(files.size());
  // A file the run never reached (an exception ended it) gave no document.
  const long failures = count - made_count;
  const long errors = result.ErrorCounter().Get("parser error");
  std::fprintf(stderr, "quilvane: %ld %s, %ld %s, %ld %s, %ld %s\n", count,
               Plural(count, "file", "files"), lines, Plural(lines, "line", "lines"), errors,
               Plural(errors, "syntax error", "syntax errors"), failures,
               Plural(failures, "failure", "failures"));
  return failures == 0 ? 0 : 1;
}

int TranslateToStdout(const std::string& file) {
  // Standard error carries the syntax-error reports alone; a failure is told
  // there only when no report already explains it.
  bool reported = false;
  qv::IntermediateResult result;
  result.SetListener([&](const qv::LogEntry& entry) {
    if (!reported) PrintLogEntry(entry);
  });
  qv::Quilvane translator(file, result);
  translator.SetReportHandler([&](const std::string& report) {
    reported = true;
    PrintReport(report);
  });
  std::string output;
  translator.RedirectOutput([&](std::string_view bytes) {
    output.append(bytes);
    return true;
  });
  const bool made = translator.ProcessFile();
  if (!output.empty() && std::fwrite(output.data(), 1, output.size(), stdout) != output.size()) {
    return 1;
  }
  if (std::fflush(stdout) != 0) return 1;
  return made ? 0 : 1;
}

int DumpTokens(const std::string& file) {
  auto input = qv::Input::open_file(file);
  if (!input) {
    std::fprintf(stderr, "quilvane: %s: Could not open input file.\n", file.c_str());
    return 1;
  }
  const int rc = qv::dump_tokens(*input, stdout);
  if (std::fflush(stdout) != 0) return 1;
  return rc == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  enum class Mode { Files, Stdout, DumpTokens } mode = Mode::Files;
  bool mode_given = false;
  bool options_done = false;
  std::vector<std::string> files;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_done = true;
        continue;
      }
      if (arg == "--help" || arg == "-h") {
        PrintUsage(stdout);
        return 0;
      }
      Mode m;
      if (arg == "--stdout") {
        m = Mode::Stdout;
      } else if (arg == "--dump-tokens") {
        m = Mode::DumpTokens;
      } else {
        std::fprintf(stderr, "quilvane: unknown option '%s'\n", argv[i]);
        PrintUsage(stderr);
        return kUsageError;
      }
      if (mode_given) {
        std::fputs("quilvane: --stdout and --dump-tokens are used alone\n", stderr);
        PrintUsage(stderr);
        return kUsageError;
      }
      mode = m;
      mode_given = true;
      continue;
    }
    files.emplace_back(arg);
  }

  if (files.empty() || (mode != Mode::Files && files.size() != 1)) {
    PrintUsage(stderr);
    return kUsageError;
  }
  switch (mode) {
    case Mode::Stdout:
      return TranslateToStdout(files.front());
    case Mode::DumpTokens:
      return DumpTokens(files.front());
    case Mode::Files:
      break;
  }
  return TranslateFiles(files);
}
