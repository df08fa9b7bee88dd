#include "cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>

#include <nlohmann/json.hpp>
#include <quilvane/run.h>

#include "cli/explorer.h"
#include "cli/io.h"
#include "cli/progress.h"
#include "cli/query.h"
#include "cli/status.h"
#include "cli/text.h"

namespace qv::cli {

namespace {

// What one file gave, kept until its turn to be told comes.
struct FileResult {
  std::string err;  // standard error: the reports, then the messages
  std::string out;  // standard output: the document (--stdout) or the matches
  std::int32_t lines = 0;
  std::int32_t syntax_errors = 0;
  bool failed = false;  // counts as a failure
  bool broken = false;  // failed for want of a document or of its file
  bool wrote = false;
  bool unchanged = false;  // its file held the document already
  int out_errno = 0;       // the write to standard output that failed
  long matches = 0;
  std::vector<quilvane::SyntaxError> errors;
  std::vector<std::string> warnings;
  std::string reason;  // why no document was made
  // Every failure's message as standard error tells it (or would, when a
  // syntax-error report already explains it), unescaped.
  std::vector<std::string> failures;
  std::uint64_t bytes_in = 0;
  std::uint64_t bytes_out = 0;
  double ms = 0;
};

// What reports and messages call an input.
std::string Shown(const Job& job) { return job.path == "-" ? "<stdin>" : job.path; }

// Inputs above this size leave a translator whose arena is worth giving back.
constexpr std::uint64_t kKeepTranslatorUpTo = 256 * 1024;

class Worker {
 public:
  // Allocates nothing: what a worker needs is made with its first file, so
  // that memory running out is that file's failure.
  Worker(const std::vector<Job>& jobs, const RunSettings& settings, quilvane::MemoryBudget* budget)
      : jobs_(jobs), settings_(settings), budget_(budget), share_(budget) {
    limits_.max_input_size = settings.max_input_size;
    estimate_.mode_factor = !settings.xpath.empty() ? 4 : !settings.checks.empty() || settings.html ? 2 : 1;
    file_.KeepUnchanged(!settings.always_write);
  }

  // The batch's call: the index-th file of the run.
  FileResult operator()(std::size_t index) { return Process(jobs_[index]); }

  FileResult Process(const Job& job) {
    FileResult r;
    const auto start = std::chrono::steady_clock::now();
    try {
      Translate(job, r);
    } catch (const std::bad_alloc&) {
      Fail(r, Shown(job) + ": out of memory");
    } catch (const std::exception& e) {
      Fail(r, Shown(job) + ": " + e.what());
    }
    file_.Abort();
    if (release_translator_) {
      translator_.reset();  // made again with the next file
#if defined(__GLIBC__)
      ::malloc_trim(0);
#endif
      release_translator_ = false;
    }
    share_.Set(0);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return r;
  }

 private:
  // text names its own subject: "PATH: why".
  void Fail(FileResult& r, const std::string& text) {
    r.failed = true;
    r.broken = true;
    r.failures.push_back(text);
    if (!suppress_) r.err += "quilvane: " + Printable(text) + "\n";
  }

  // The folder that gets output (a descriptor the caller closes), and the
  // file's name inside it; or the errno.
  quilvane::Result<quilvane::Folder, int> OutputFolder(const std::string& output) {
    if (settings_.output_dirfd < 0) return OpenParent(output);
    const auto slash = output.rfind('/');
    quilvane::Result<int, int> fd =
        OpenInside(settings_.output_dirfd, slash == std::string::npos ? "" : output.substr(0, slash));
    if (!fd.ok()) return quilvane::Result<quilvane::Folder, int>::Failed(fd.failure());
    return quilvane::Folder{fd.value(), slash == std::string::npos ? output : output.substr(slash + 1)};
  }

  quilvane::Check OpenOutput(const Job& job, int& dirfd) { return OpenOutputAt(job.output, job.shown_output, dirfd); }

  quilvane::Check OpenOutputAt(const std::string& output, const std::string& shown, int& dirfd) {
    const quilvane::Result<quilvane::Folder, int> folder = OutputFolder(output);
    if (!folder.ok()) return quilvane::Check{false, WriteError(shown, folder.failure())};
    dirfd = folder.value().fd;
    return file_.Open(dirfd, folder.value().leaf, shown);
  }

  // On every way out, also an exception: the temporary file is removed
  // while its folder's descriptor is still open, then that is closed.
  struct CloseFolder {
    AtomicFile& file;
    int& fd;
    ~CloseFolder() {
      file.Abort();
      if (fd >= 0) ::close(fd);
    }
  };

  // The explorer page beside the document, from a translation with positions.
  void WritePage(const Job& job, const quilvane::Translation& t, FileResult& r) {
    quilvane::Translation positioned;
    const quilvane::Translation* page_of = &t;
    if (!settings_.options.positions) {
      quilvane::Options options = settings_.options;
      options.positions = true;
      positioned = translator_->translate(source_, Shown(job), options);
      if (!positioned.ok()) return Fail(r, Shown(job) + ": no page: " + positioned.reason);
      page_of = &positioned;
    }
    PageInput input;
    input.name = Shown(job);
    input.source = source_;
    input.document = page_of->document;
    input.errors = &page_of->errors;
    input.lines = page_of->lines;
    input.internal_errors = page_of->error_elements;
    input.options = settings_.options;
    const std::string shown = PagePath(job.shown_output);
    if (!settings_.html_index.empty()) {
      input.index_href = RelativeHref(std::filesystem::path(shown).parent_path().string(), settings_.html_index);
    }
    const std::string page = ExplorerPage(input);
    int dirfd = -1;
    CloseFolder close_folder{file_, dirfd};
    quilvane::Check done = OpenOutputAt(PagePath(job.output), shown, dirfd);
    if (done.ok()) done = file_.CommitWith(page);
    if (!done.ok()) return Fail(r, done.reason);
  }

  // The steps of one file: read it within the budget, translate it, tell
  // what the translation says, and deliver the document.
  void Translate(const Job& job, FileResult& r) {
    suppress_ = false;
    Prepare();
    if (!job.failure.empty()) return Fail(r, Shown(job) + ": " + job.failure);
    // The memory budget: a file starts only when its estimated peak fits in
    // what is left; one whose estimate alone is too large is never read.
    const auto read = quilvane::ReadWithinBudget(job.path, limits_, estimate_, share_, source_);
    if (!read.ok()) return Fail(r, Shown(job) + ": " + read.failure().Message());
    r.bytes_in = source_.size();
    // Reports and error lines go to a terminal: the name's control bytes are escaped there.
    const std::string name = Printable(Shown(job));
    // The checks and the page read the source; it goes when the file is done.
    struct ForgetSource {
      std::string& source;
      ~ForgetSource() {
        source.clear();
        if (source.capacity() > (1u << 24)) source.shrink_to_fit();
      }
    } forget_source{source_};
    Output out;
    CloseFolder close_folder{file_, out.dirfd};
    quilvane::Translation t = TranslateWithinBudget(job, name, out, r);
    if (!out.told) TellTranslation(t, name, r);
    if (!t.ok()) {
      // Part of a document is out: no report explains that.
      if (settings_.to_stdout && r.bytes_out > 0) suppress_ = false;
      file_.Abort();
      r.reason = "no document: " + t.reason;
      return Fail(r, Shown(job) + ": no document: " + t.reason);
    }
    if (settings_.fail_on_syntax_error && (t.error_elements > 0 || !t.errors.empty())) r.failed = true;
    if (settings_.to_stdout && !Holds()) return;
    if (!Holds()) {
      if (!out.opened.ok()) return Fail(r, out.opened.reason);
      if (const quilvane::Check committed = file_.Commit(); !committed.ok()) return Fail(r, committed.reason);
      r.wrote = true;
      r.unchanged = file_.unchanged();
      return;
    }
    Deliver(job, t, out, r);
  }

  // What a worker needs, made with its first file so that memory running
  // out is that file's failure.
  void Prepare() {
    if (!translator_) {
      if (!settings_.xpath.empty() && !query_) {
        query_ = std::make_unique<Query>(settings_.xpath, settings_.xpath_output, settings_.options.positions);
        query_->set_encoding(settings_.options.encoding);
      }
      options_ = settings_.options;
      if (query_) options_.positions = true;
      // One worker leaves cores free: a long document's writes then run on
      // a thread of their own beside its reading.  Many keep every core busy.
      options_.write_behind = jobs_.size() == 1 || settings_.threads <= 1;
      translator_.emplace();
    }
    while (checks_.size() < settings_.checks.size()) {
      const DocumentCheck& check = settings_.checks[checks_.size()];
      checks_.push_back(check.make ? check.make() : check.check);
    }
  }

  // A document that is checked or queried is held whole; otherwise it
  // streams into its file or to standard output.
  bool Holds() const { return query_ || !settings_.checks.empty() || settings_.html; }

  // The output file a streamed document goes to.
  struct Output {
    int dirfd = -1;
    quilvane::Check opened{false, ""};
    // Standard output has its first byte: the reports went before it.
    bool told = false;
  };

  // A document streamed to standard output: the reports are told first, on
  // standard error, so that the two streams follow each other as they do
  // for a held document.  Once a byte is out nothing takes it back: a
  // failure after it is told, and fails the run.
  quilvane::Translation StreamToStandardOutput(const std::string& name, const quilvane::Options& options,
                                               Output& out, FileResult& r) {
    r.bytes_out = 0;
    return translator_->translate(
        source_, name, options,
        [&](std::string_view bytes) {
          if (r.out_errno != 0) return false;
          r.bytes_out += bytes.size();
          r.out_errno = quilvane::WriteAll(STDOUT_FILENO, bytes);
          return r.out_errno == 0;
        },
        [&](const quilvane::Translation& parsed) {
          out.told = true;  // even if telling runs out of memory: never twice
          TellTranslation(parsed, name, r);
          if (!r.err.empty()) std::fwrite(r.err.data(), 1, r.err.size(), stderr);
          std::fflush(stderr);
          r.err.clear();
        });
  }

  // The translation under the file's share of the budget; past the first
  // estimate (blank lines, one-token lines), once more under the worst one,
  // as far as the budget goes.
  quilvane::Translation TranslateWithinBudget(const Job& job, const std::string& name, Output& out, FileResult& r) {
    const std::uint64_t budget = budget_->limit();
    const std::uint64_t size = source_.size();
    const bool hold = Holds();
    quilvane::Translation t;
    quilvane::Options options = options_;
    auto attempt = [&] {
      options.memory_limit = quilvane::PeakEstimate::ArenaShare(share_.bytes(), size, estimate_.mode_factor);
      if (hold) {
        t = translator_->translate(source_, name, options);
        return;
      }
      if (settings_.to_stdout) {
        t = StreamToStandardOutput(name, options, out, r);
        return;
      }
      file_.Abort();
      if (out.dirfd >= 0) ::close(out.dirfd);
      out.dirfd = -1;
      r.bytes_out = 0;
      out.opened = OpenOutput(job, out.dirfd);
      t = translator_->translate(source_, name, options, [&](std::string_view bytes) {
        r.bytes_out += bytes.size();
        return out.opened.ok() && file_.Write(bytes);
      });
    };
    attempt();
    bool again = false;
    // Standard output cannot be written again.
    if (t.memory_limit_reached && !out.told && share_.bytes() < std::min(budget, estimate_.Worst(size))) {
      again = true;
      share_.Set(std::min(budget, estimate_.Worst(size)));
      attempt();
    }
    // Its arena would stay beside the next file's share: given back after it.
    release_translator_ = again || size > kKeepTranslatorUpTo;
    if (t.memory_limit_reached) {
      t.reason = "out of memory: its translation needs more than " + quilvane::ApproximateSize(share_.bytes()) +
                 ", the share of the memory budget (--memory-limit " + quilvane::ApproximateSize(budget) +
                 ") one file may have";
    }
    return t;
  }

  // The counts, the first errors, the reports or error lines and the warnings.
  void TellTranslation(const quilvane::Translation& t, const std::string& name, FileResult& r) {
    r.lines = t.lines;
    r.syntax_errors = t.error_elements;
    r.errors = t.errors;
    const bool told = settings_.error_reports && !t.reports.empty();
    if (!settings_.error_reports) {
      // Counted and kept for the report, not told.
    } else if (settings_.error_format == ErrorFormat::Gnu) {
      for (const auto& e : t.errors) r.err += GnuLine(name, e);
    } else {
      for (const auto& report : t.reports) r.err += report;
    }
    for (const auto& w : t.warnings) r.err += "quilvane: " + Printable(name + ": warning: " + w) + "\n";
    r.warnings = t.warnings;
    // With --stdout a report that was told explains the failure; one that
    // was not leaves the failure's own message to tell it.
    suppress_ = settings_.to_stdout && told;
  }

  // A held document: checked, then queried, shown or written (with its page).
  void Deliver(const Job& job, quilvane::Translation& t, Output& out, FileResult& r) {
    r.bytes_out = t.document.size();
    for (std::size_t i = 0; i < checks_.size(); ++i) {
      const quilvane::Check check = checks_[i](t.document, source_);
      if (!check.ok()) Fail(r, Shown(job) + ": " + settings_.checks[i].what + ": " + check.reason);
    }
    if (query_) {
      const quilvane::Result<long> matched = query_->Run(t.document, source_, Shown(job), r.out);
      if (matched.ok()) {
        r.matches = matched.value();
      } else {
        r.matches = 0;
        Fail(r, Shown(job) + ": " + matched.failure());
      }
      return;
    }
    if (settings_.to_stdout) {
      r.out = std::move(t.document);
      return;
    }
    // Written even when a check failed, as the failure's evidence.
    quilvane::Check done = OpenOutput(job, out.dirfd);
    if (done.ok()) done = file_.CommitWith(t.document);
    if (!done.ok()) return Fail(r, done.reason);
    r.wrote = true;
    r.unchanged = file_.unchanged();
    if (settings_.html) WritePage(job, t, r);
  }

  const std::vector<Job>& jobs_;
  const RunSettings& settings_;
  quilvane::MemoryBudget* budget_;
  quilvane::BudgetShare share_;
  quilvane::PeakEstimate estimate_;
  quilvane::InputLimits limits_;
  bool release_translator_ = false;
  std::optional<quilvane::Translator> translator_;
  quilvane::Options options_;
  std::unique_ptr<Query> query_;
  // This worker's own instances of settings_.checks.
  std::vector<DocumentCheck::Function> checks_;
  AtomicFile file_;
  std::string source_;
  bool suppress_ = false;
};

// The bytes a result holds while it waits to be told.
std::uint64_t Weight(const FileResult& r) {
  std::uint64_t bytes = sizeof r + r.err.capacity() + r.out.capacity() + r.reason.capacity();
  for (const auto& e : r.errors) bytes += sizeof e + e.message.capacity() + e.token.capacity();
  for (const auto& w : r.warnings) bytes += sizeof w + w.capacity();
  for (const auto& f : r.failures) bytes += sizeof f + f.capacity();
  return bytes;
}

const char* Status(const FileResult& r) {
  return r.broken ? "failed" : r.syntax_errors > 0 || !r.errors.empty() ? "syntax-errors" : "ok";
}

IndexRow RowOf(const Job& job, const FileResult& r, const std::string& index) {
  IndexRow row;
  row.name = Shown(job);
  if (r.wrote && !r.broken) {
    row.href = RelativeHref(std::filesystem::path(index).parent_path().string(), PagePath(job.shown_output));
  }
  row.status = Status(r);
  row.reason = r.reason;
  row.syntax_errors = static_cast<long>(r.errors.size());
  row.internal_errors = r.syntax_errors;
  row.lines = r.lines;
  row.bytes = r.bytes_in;
  return row;
}

// The run's index page; false with the reason told on standard error.
bool WriteIndex(const std::string& path, const std::vector<IndexRow>& rows, bool always_write) {
  const std::string title = std::filesystem::path(path).parent_path().string();
  const quilvane::Check written =
      quilvane::WriteFileAtomically(path, IndexPage(title.empty() ? "." : title, rows), !always_write);
  if (written.ok()) return true;
  std::fprintf(stderr, "quilvane: %s\n", Printable(written.reason).c_str());
  return false;
}

// One JSON value as nlohmann::json writes it.  Paths and tokens need not be
// UTF-8: such bytes are replaced, never fatal.
template <class T>
std::string Json(const T& value) {
  return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A failure's message without the "PATH: " that names the record's own
// file; a message about another file (an output) keeps that file's name.
std::string Reason(const std::string& path, const std::string& message) {
  const std::string own = path + ": ";
  return message.compare(0, own.size(), own) == 0 ? message.substr(own.size()) : message;
}

// The line is put together from scalars: destroying a json object or array
// allocates, and memory running out there would end the process.
std::string JsonLine(const Job& job, const FileResult& r, bool writes) {
  const std::string path = Shown(job);
  std::string line = "{\"path\":" + Json(path);
  // A name that is not UTF-8 is shown with its bad bytes replaced (U+FFFD),
  // and kept exactly beside it, so that two such files never share a record.
  if (!IsUtf8(path)) line += ",\"path_bytes\":" + Json(Base64(path));
  const bool wrote = writes && r.wrote;
  line += ",\"output\":" + (wrote ? Json(job.shown_output) : std::string("null"));
  if (wrote && !IsUtf8(job.shown_output)) line += ",\"output_bytes\":" + Json(Base64(job.shown_output));
  line += ",\"status\":" + Json(Status(r));
  if (!r.failures.empty()) {
    line += ",\"reason\":" + Json(Reason(path, r.failures.front()));
    if (r.failures.size() > 1) {
      line += ",\"reasons\":[";
      for (std::size_t i = 0; i < r.failures.size(); ++i) line += (i > 0 ? "," : "") + Json(Reason(path, r.failures[i]));
      line += "]";
    }
  }
  line += ",\"lines\":" + Json(r.lines);
  line += ",\"syntax_errors\":" + Json(r.syntax_errors);
  line += ",\"errors\":[";
  for (std::size_t i = 0; i < r.errors.size(); ++i) {
    const auto& e = r.errors[i];
    if (i > 0) line += ',';
    // Token bytes read as the document reads them, not replaced.
    line += "{\"line\":" + Json(e.token_line) + ",\"column\":" + Json(e.column) +
            ",\"message\":" + Json(quilvane::text_to_utf8(e.message)) +
            ",\"token\":" + Json(quilvane::text_to_utf8(e.token)) + "}";
  }
  line += "]";
  if (!r.warnings.empty()) {
    line += ",\"warnings\":[";
    for (std::size_t i = 0; i < r.warnings.size(); ++i) line += (i > 0 ? "," : "") + Json(r.warnings[i]);
    line += "]";
  }
  line += ",\"bytes_in\":" + Json(r.bytes_in);
  line += ",\"bytes_out\":" + Json(r.bytes_out);
  line += ",\"ms\":" + Json(static_cast<double>(static_cast<long long>(r.ms * 1000)) / 1000);
  if (wrote && r.unchanged) line += ",\"unchanged\":true";
  return line + "}\n";
}

const char* Plural(long n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

std::string GnuLine(const std::string& path, const quilvane::SyntaxError& error) {
  std::string message = error.message;
  while (!message.empty() && message.back() == ' ') message.pop_back();
  std::string line = Printable(path) + ":" + std::to_string(error.token_line) + ":" + std::to_string(error.column) +
                     ": error: " + Printable(message);
  if (!error.token.empty()) line += " (near '" + Printable(error.token) + "')";
  return line + "\n";
}

namespace {

// The in-order half of a run: each file's result told as its turn comes
// (standard error, standard output, the report line, the index row), then
// what the run adds up to.
class Teller {
 public:
  Teller(const std::vector<Job>& jobs, const RunSettings& settings) : jobs_(jobs), settings_(settings) {}

  // False, told on standard error, when the report cannot be opened.
  bool OpenReport() {
    if (settings_.report_path.empty()) return true;
    const quilvane::Check opened = report_.Open(settings_.report_path);
    if (opened.ok()) return true;
    std::fprintf(stderr, "quilvane: %s\n", Printable(opened.reason).c_str());
    return false;
  }

  void Tell(std::size_t i, const FileResult& r, Progress& progress) {
    if (!r.err.empty()) {
      progress.Erase();
      std::fwrite(r.err.data(), 1, r.err.size(), stderr);
    }
    if (!r.out.empty() && !out_failed_ && std::fwrite(r.out.data(), 1, r.out.size(), stdout) != r.out.size()) {
      out_failed_ = true;
      out_errno_ = errno;
    }
    if (r.out_errno != 0 && !out_failed_) {
      out_failed_ = true;
      out_errno_ = r.out_errno;
    }
    if (!settings_.report_path.empty() && !report_out_of_memory_) {
      try {
        report_.Write(JsonLine(jobs_[i], r, !settings_.to_stdout && settings_.xpath.empty()));
      } catch (const std::bad_alloc&) {
        report_out_of_memory_ = true;
      }
    }
    if (!settings_.html_index.empty() && !index_out_of_memory_) {
      try {
        index_rows_.push_back(RowOf(jobs_[i], r, settings_.html_index));
      } catch (const std::bad_alloc&) {
        index_out_of_memory_ = true;
      }
    }
    lines_ += r.lines;
    errors_ += r.syntax_errors;
    matches_ += r.matches;
    if (r.failed) ++failures_;
    if (r.unchanged) ++unchanged_;
  }

  // The index page, standard output and the report finished; the summary;
  // the exit status.
  int Finish() {
    WriteIndexPage();
    FlushStandardOutput();
    CommitReport();
    Summarise();
    if (!settings_.xpath.empty()) return failures_ > 0 ? kExitQueryFailure : matches_ > 0 ? kExitMatched : kExitNoMatch;
    return failures_ == 0 ? kExitOk : kExitFailure;
  }

 private:
  void WriteIndexPage() {
    if (index_out_of_memory_) {
      std::fprintf(stderr, "quilvane: %s: cannot write: out of memory\n", Printable(settings_.html_index).c_str());
      ++failures_;
    } else if (!settings_.html_index.empty() && !WriteIndex(settings_.html_index, index_rows_, settings_.always_write)) {
      ++failures_;
    }
  }

  void FlushStandardOutput() {
    if (!out_failed_ && std::fflush(stdout) != 0) {
      out_failed_ = true;
      out_errno_ = errno;
    }
    if (out_failed_) {
      std::fprintf(stderr, "quilvane: standard output: cannot write: %s\n", std::strerror(out_errno_));
      ++failures_;
    }
  }

  void CommitReport() {
    if (settings_.report_path.empty()) return;
    if (report_out_of_memory_) {
      // Not committed: the destructor removes what was written of it.
      std::fprintf(stderr, "quilvane: %s: cannot write: out of memory\n", Printable(settings_.report_path).c_str());
      ++failures_;
    } else if (const quilvane::Check committed = report_.Commit(); !committed.ok()) {
      std::fprintf(stderr, "quilvane: %s\n", Printable(committed.reason).c_str());
      ++failures_;
    }
  }

  void Summarise() const {
    if (settings_.to_stdout || settings_.quiet) return;
    const long files = static_cast<long>(jobs_.size());
    // Files that held their documents already are told only when there are any.
    const std::string unchanged = unchanged_ > 0 ? ", " + std::to_string(unchanged_) + " unchanged" : "";
    std::fprintf(stderr, "quilvane: %ld %s, %ld %s, %ld %s, %ld %s%s\n", files, Plural(files, "file", "files"), lines_,
                 Plural(lines_, "line", "lines"), errors_, Plural(errors_, "syntax error", "syntax errors"), failures_,
                 Plural(failures_, "failure", "failures"), unchanged.c_str());
    if (errors_ > 0 && settings_.options.language == quilvane::Language::Default) {
      std::fputs("quilvane: hint: --extended accepts the complete language\n", stderr);
    }
  }

  const std::vector<Job>& jobs_;
  const RunSettings& settings_;
  ReportFile report_;
  long lines_ = 0, errors_ = 0, failures_ = 0, matches_ = 0, unchanged_ = 0;
  std::vector<IndexRow> index_rows_;
  bool out_failed_ = false;
  int out_errno_ = 0;
  bool report_out_of_memory_ = false, index_out_of_memory_ = false;
};

int Run(const std::vector<Job>& jobs, const RunSettings& settings) {
  Teller teller(jobs, settings);
  if (!teller.OpenReport()) return kExitFailure;
  {
    quilvane::MemoryBudget budget(settings.memory_limit);
    // Memory running out on a worker is the failure of the file in hand.
    // One file is translated on this thread: handing it to a worker and
    // back costs more than a small file's whole translation.
    const unsigned threads = jobs.size() == 1 ? 0 : settings.threads;
    // Results wait to be told; the lead is bounded by their weight too
    // (matches and reports can be large), at most a quarter of the budget.
    const std::uint64_t held_limit = std::min(quilvane::kBatchHeldBytes, budget.limit() / 4);
    quilvane::OrderedBatch<FileResult> batch(jobs.size(), threads, quilvane::kLightBatchAheadPerThread * settings.threads,
                                             held_limit, Weight, [&] { return Worker(jobs, settings, &budget); });
    Progress progress(settings.progress && !settings.quiet && !settings.to_stdout, jobs.size());
    auto tick = [&](std::size_t done, std::size_t latest) {
      try {
        progress.Update(done, jobs[latest].path);
      } catch (const std::bad_alloc&) {
        // Only the progress line is lost.
      }
    };
    for (std::size_t i = 0; auto r = batch.Next(tick); ++i) teller.Tell(i, *r, progress);
    progress.Erase();
  }
  return teller.Finish();
}

}  // namespace

int RunBatch(const std::vector<Job>& jobs, const RunSettings& settings) {
  try {
    return Run(jobs, settings);
  } catch (const std::bad_alloc&) {
    // Before the first thread or after the last one: the whole run fails.
    std::fputs("quilvane: out of memory\n", stderr);
    return settings.xpath.empty() ? kExitFailure : kExitQueryFailure;
  }
}

}  // namespace qv::cli
