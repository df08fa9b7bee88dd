#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <regex>
#include <sstream>

#include "cli/batch.h"
#include "cli/inputs.h"

namespace qv::testing {

namespace fs = std::filesystem;

namespace {

// The options the golden runner gives a case: its area's args file, then
// its own.  False for an option these tests do not know.
bool OptionsOf(const fs::path& vb, quilvane::Options& options) {
  std::vector<std::string> words;
  for (const fs::path& file : {vb.parent_path() / "args", fs::path(vb).replace_extension(".args")}) {
    std::ifstream in(file);
    words.insert(words.end(), std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--extended") {
      options.language = quilvane::Language::Extended;
    } else if (words[i] == "--conditional") {
      options.conditional = true;
    } else if (words[i] == "--positions") {
      options.positions = true;
    } else if (words[i] == "--encoding" && i + 1 < words.size()) {
      options.encoding = words[++i];
    } else if (words[i] == "-D" && i + 1 < words.size()) {
      const std::string& d = words[++i];
      const auto eq = d.find('=');
      std::string value = eq == std::string::npos ? "" : d.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      options.defines.push_back({d.substr(0, eq), value});
    } else {
      return false;
    }
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A run's files in one copy from the stream's buffer: character by
// character, as ReadAll reads, took most of a run of a large output
// in the unoptimised sanitizer build.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Whether err holds reports, as they are or with their messages replaced
// by the parser's message for want of memory.
bool ReportsShown(const std::string& err, const std::string& reports) {
  if (err.find(reports) != std::string::npos) return true;
  const auto lines = Lines(err);
  const std::size_t n = Lines(reports).size();
  for (std::size_t at = 0; at + n <= lines.size(); ++at) {
    std::string window;
    for (std::size_t i = at; i < at + n; ++i) window += lines[i] + "\n";
    if (SameButMessagesWithoutMemory(window, reports)) return true;
  }
  return false;
}

}  // namespace

Golden GoldenCase(const std::string& rel) {
  const fs::path vb = fs::path(QV_GOLDEN_DIR) / rel;
  Golden g;
  g.rel = rel;
  g.source = ReadAll(vb.string());
  g.xml = ReadAll(fs::path(vb).replace_extension(".xml").string());
  g.known_options = OptionsOf(vb, g.options);
  g.document = !fs::exists(fs::path(vb).replace_extension(".status"));
  return g;
}

std::vector<Golden> GoldenCases() {
  std::vector<std::string> rels;
  for (const auto& entry : fs::recursive_directory_iterator(QV_GOLDEN_DIR)) {
    if (entry.path().extension() == ".vb") rels.push_back(fs::relative(entry.path(), QV_GOLDEN_DIR).string());
  }
  std::sort(rels.begin(), rels.end());
  std::vector<Golden> cases;
  for (const std::string& rel : rels) {
    // A case run with an option these tests cannot give the library is left out.
    if (Golden g = GoldenCase(rel); g.known_options) cases.push_back(std::move(g));
  }
  return cases;
}

bool LongRun() {
  const char* faults = std::getenv("QV_FAULTS");
  return faults != nullptr && std::string(faults) == "all";
}

const char kNoMemoryMessage[] = "parse error; also virtual memory exhausted";

bool SameButMessagesWithoutMemory(const std::string& got, const std::string& want) {
  if (got == want) return true;
  if (got.find(kNoMemoryMessage) == std::string::npos) return false;
  // The message line of a report block, and the message of a JSON line.
  const std::regex message("^  .* $|\"message\":\"(\\\\.|[^\"\\\\])*\"");
  const auto a = Lines(got), b = Lines(want);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (a[i].find(kNoMemoryMessage) == std::string::npos) return false;
    if (std::regex_replace(a[i], message, "M") != std::regex_replace(b[i], message, "M")) return false;
  }
  return true;
}

std::vector<Golden> BatchInputs() {
  return {GoldenCase("structure/worked_example.vb"), GoldenCase("errors/two_bad_lines.vb"),
          GoldenCase("types/enums.vb")};
}

std::vector<Golden> LargerBatchInputs() {
  std::vector<Golden> eligible, inputs;
  for (Golden& g : GoldenCases()) {
    const bool default_language =
        g.options.language == quilvane::Language::Default && !g.options.conditional && g.options.encoding.empty() &&
        !g.options.positions;
    if (g.document && default_language) eligible.push_back(std::move(g));
  }
  // Twelve spread over the areas.
  for (std::size_t i = 0; i < 12 && i * eligible.size() / 12 < eligible.size(); ++i) {
    inputs.push_back(eligible[i * eligible.size() / 12]);
  }
  return inputs;
}

Golden LargeInput() {
  // Comment lines: a large document that costs little to make.
  Golden g = GoldenCase("structure/worked_example.vb");
  g.rel = "large/comments.vb";
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "' " + std::to_string(i) + std::string(1000, '-') + "\n";
  g.source = lines + g.source;
  return g;
}

std::vector<unsigned> ThreadCounts() { return LongRun() ? std::vector<unsigned>{1, 2, 3} : std::vector<unsigned>{2}; }

int Rounds() { return LongRun() ? 3 : 1; }

std::string WithoutTimes(const std::string& report) {
  std::string out;
  for (const std::string& line : Lines(report)) {
    const auto ms = line.find("\"ms\":");
    out += (ms == std::string::npos ? line : line.substr(0, ms)) + "\n";
  }
  return out;
}

Batch::Batch(BatchSetup setup) : setup_(std::move(setup)) {
  for (const Golden& g : setup_.inputs) {
    dir_.Write("src/" + g.rel, g.source);
    std::string reports;
    for (const std::string& r : quilvane::translate(g.source, "src/" + g.rel, g.options).reports) reports += r;
    reports_.push_back(reports);
  }
  if (setup_.existing != Existing::None) {
    const BatchResult fresh = Run();
    for (std::size_t i = 0; i < setup_.inputs.size(); ++i) {
      const std::string out = OutputPath(i);
      const auto doc = fresh.files.find(out);
      if (doc == fresh.files.end() || doc->second.size() < 2) std::abort();
      std::string old = doc->second;
      if (setup_.existing == Existing::Differing) {
        if (i % 3 == 0) old[old.size() - 1 - old.size() / 16] ^= 0x20;
        if (i % 3 == 1) old += "<!-- more -->\n";
        if (i % 3 == 2) old.resize(old.size() / 2);
      }
      old_[out] = old;
    }
  }
  baseline_ = Run();
}

std::string Batch::InputPath(std::size_t i) const { return "src/" + setup_.inputs[i].rel; }

std::string Batch::OutputPath(std::size_t i) const {
  return (setup_.output_dir ? "out/" : "") + cli::OutputName(InputPath(i));
}

BatchResult Batch::Run(const std::function<void()>& arm, const std::function<void()>& disarm) {
  // Whatever the last run left goes, but the inputs.
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
    if (entry.is_regular_file() && entry.path().extension() != ".vb") fs::remove(entry.path());
  }
  fs::remove_all(dir_.path() / "out");
  for (const auto& [rel, bytes] : old_) dir_.Write(rel, bytes);

  cli::RunSettings settings;
  settings.options = setup_.inputs.front().options;
  settings.threads = setup_.threads;
  settings.progress = false;
  if (setup_.report) settings.report_path = "r.jsonl";
  if (setup_.verify) {
    settings.checks.push_back({"not a well-formed document", [](std::string_view document, std::string_view) {
                                 return quilvane::well_formed(document);
                               }});
  }
  cli::InputOptions inputs;
  for (std::size_t i = 0; i < setup_.inputs.size(); ++i) inputs.paths.push_back(InputPath(i));
  const int cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (cwd < 0 || ::chdir(dir_.path().c_str()) != 0) std::abort();
  if (setup_.output_dir) {
    // As the entry point does before the batch.
    fs::create_directory("out");
    settings.output_dirfd = ::open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (settings.output_dirfd < 0 || ::fstat(settings.output_dirfd, &st) != 0) std::abort();
    inputs.has_skip = true;
    inputs.skip_device = st.st_dev;
    inputs.skip_inode = st.st_ino;
    inputs.mirror = true;
    inputs.output_dir = "out";
  }
  std::fflush(stderr);
  const int saved_err = ::dup(STDERR_FILENO);
  const int err_file = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (saved_err < 0 || err_file < 0 || ::dup2(err_file, STDERR_FILENO) < 0) std::abort();
  ::close(err_file);

  BatchResult result;
  if (arm) arm();
  try {
    result.status = cli::RunBatch(cli::CollectJobs(inputs), settings);
  } catch (const std::bad_alloc&) {
    // What the entry point tells then.
    result.whole_run_failed = true;
    result.status = 1;
  }
  if (disarm) disarm();

  std::fflush(stderr);
  if (::dup2(saved_err, STDERR_FILENO) < 0) std::abort();
  ::close(saved_err);
  if (settings.output_dirfd >= 0) ::close(settings.output_dirfd);
  result.err = ReadAll(".stderr");
  if (result.whole_run_failed) result.err += "quilvane: out of memory\n";
  fs::remove(".stderr");
  if (::fchdir(cwd) != 0) std::abort();
  ::close(cwd);
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
    const std::string rel = fs::relative(entry.path(), dir_.path()).string();
    if (entry.is_regular_file() && entry.path().extension() != ".vb") result.files[rel] = ReadWhole(entry.path());
  }
  return result;
}

std::string Batch::Explain(const BatchResult& run, const std::string& reason, bool fired, bool must_fail) const {
  std::ostringstream problems;
  const std::vector<std::string> err_lines = Lines(run.err);
  // The failure message for a subject: "quilvane: SUBJECT: ..." with reason.
  auto failure_for = [&](const std::string& subject) {
    return std::any_of(err_lines.begin(), err_lines.end(), [&](const std::string& line) {
      return StartsWith(line, "quilvane: " + subject + ": ") && line.find(reason) != std::string::npos;
    });
  };
  auto named = [&](const std::string& subject) {
    return std::any_of(err_lines.begin(), err_lines.end(),
                       [&](const std::string& line) { return StartsWith(line, "quilvane: " + subject + ": "); });
  };
  auto report_of = [](const BatchResult& r) {
    const auto it = r.files.find("r.jsonl");
    return it == r.files.end() ? std::string() : WithoutTimes(it->second);
  };

  if (!fired) {
    if (run.status != baseline_.status) problems << "exit status " << run.status << ", not " << baseline_.status << "; ";
    if (run.err != baseline_.err) problems << "standard error differs:\n" << run.err << "\n";
    if (report_of(run) != report_of(baseline_)) problems << "the report differs; ";
    auto documents = [](const BatchResult& r) {
      auto files = r.files;
      files.erase("r.jsonl");
      return files;
    };
    if (documents(run) != documents(baseline_)) problems << "the files differ; ";
    return problems.str();
  }

  for (const auto& [rel, bytes] : run.files) {
    if (StartsWith(fs::path(rel).filename().string(), ".qv-")) problems << "temporary file left: " << rel << "; ";
    else if (!baseline_.files.count(rel)) problems << "a file the baseline has not: " << rel << "; ";
  }
  // The report could not even be opened: nothing is translated.
  const bool whole_run_failed =
      run.whole_run_failed || std::find(err_lines.begin(), err_lines.end(), "quilvane: out of memory") != err_lines.end();
  const bool report_refused = setup_.report && run.status == 1 && failure_for("r.jsonl") &&
                              run.err.find(" files, ") == std::string::npos;
  long failures = 0;
  std::vector<bool> failed(setup_.inputs.size());
  for (std::size_t i = 0; i < setup_.inputs.size(); ++i) {
    const std::string in = InputPath(i), out = OutputPath(i);
    const auto doc = run.files.find(out);
    const auto old = old_.find(out);
    const bool kept = doc != run.files.end() && old != old_.end() && doc->second == old->second;
    if (kept && (report_refused || whole_run_failed || failure_for(in) || failure_for(out))) {
      // The failed file (or run) left the output as it was.
      failed[i] = true;
      ++failures;
      continue;
    }
    if (doc != run.files.end()) {
      if (doc->second != baseline_.files.at(out)) problems << out << ": a document that is not the baseline's; ";
      if (named(in) || named(out)) problems << out << ": written, yet told as a failure; ";
      if (!ReportsShown(run.err, reports_[i])) problems << in << ": its syntax-error reports are missing; ";
      continue;
    }
    failed[i] = true;
    ++failures;
    if (old != old_.end()) problems << out << ": the output there before the run is gone; ";
    if (!report_refused && !whole_run_failed && !failure_for(in) && !failure_for(out)) {
      problems << in << ": no document, and no message naming it with \"" << reason << "\"; ";
    }
  }
  if (report_refused || whole_run_failed) {
    if (run.status != 1) problems << "exit status " << run.status << " after a failed run; ";
    return problems.str();
  }
  if (setup_.report) {
    const auto report = run.files.find("r.jsonl");
    if (report == run.files.end()) {
      ++failures;
      if (!failure_for("r.jsonl")) problems << "no report, and no message naming it with \"" << reason << "\"; ";
    } else {
      const auto lines = Lines(WithoutTimes(report->second));
      const auto expected = Lines(WithoutTimes(baseline_.files.at("r.jsonl")));
      if (lines.size() != expected.size()) {
        problems << "the report has " << lines.size() << " lines; ";
      } else {
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (!failed[i] && !SameButMessagesWithoutMemory(lines[i], expected[i])) {
            problems << "report line " << i + 1 << " differs; ";
          }
          if (failed[i] && (lines[i].find("\"output\":null") == std::string::npos ||
                            lines[i].find("\"status\":\"failed\"") == std::string::npos)) {
            problems << "report line " << i + 1 << " does not tell the failure: " << lines[i] << "; ";
          }
        }
      }
    }
  }
  if (must_fail && failures == 0) problems << "the failure was told as success; ";
  const int status = failures > 0 ? 1 : 0;
  if (run.status != status) problems << "exit status " << run.status << " with " << failures << " failures; ";
  const std::string count = " " + std::to_string(failures) + (failures == 1 ? " failure" : " failures");
  const std::string files = "quilvane: " + std::to_string(setup_.inputs.size()) + " files, ";
  const std::regex unchanged(", [0-9]+ unchanged$");
  const bool counted = std::any_of(err_lines.begin(), err_lines.end(), [&](std::string line) {
    // Outputs left as they were are counted after the failures.
    line = std::regex_replace(line, unchanged, "");
    return StartsWith(line, files) && line.size() >= count.size() &&
           line.compare(line.size() - count.size(), count.size(), count) == 0;
  });
  if (!counted) problems << "the summary does not count " << failures << " failures: " << run.err << "; ";
  return problems.str();
}

}  // namespace qv::testing
