// The batch engine: translates the jobs on worker threads, each with one
// translator reused for all its files, and reports every file in input
// order, exactly as one thread would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <quilvane/quilvane.h>
#include <quilvane/run.h>

#include "cli/inputs.h"
#include "cli/query.h"

namespace qv::cli {

enum class ErrorFormat { Block, Gnu };

// A check of each finished document (and the source it was made from)
// before it is written; a failed one is told with its reason as
// "quilvane: PATH: WHAT: REASON".
struct DocumentCheck {
  using Function = std::function<quilvane::Check(std::string_view document, std::string_view source)>;
  std::string what;
  Function check;
  // For a check whose state serves one thread at a time (a Validator): each
  // worker calls make once, with its first document, for a check of its own.
  std::function<Function()> make = nullptr;
};

struct RunSettings {
  quilvane::Options options;
  unsigned threads = 1;
  // One input, its document on standard output; standard error then
  // carries the syntax-error reports alone, and a failure only when no
  // report explains it.
  bool to_stdout = false;
  int output_dirfd = -1;  // the output folder, or -1: outputs beside the inputs
  bool quiet = false;
  // The syntax errors told on standard error (blocks or gnu lines); when
  // false they still count and go into the report.
  bool error_reports = true;
  bool progress = false;
  std::string report_path;
  ErrorFormat error_format = ErrorFormat::Block;
  bool fail_on_syntax_error = false;
  std::uint64_t max_input_size = quilvane::kDefaultMaxInputSize;
  // Bytes that the files in flight may take together at their peaks.
  std::uint64_t memory_limit = 1ull << 30;
  // Asked of each document instead of writing it; the translation then
  // carries positions, whatever options.positions says.
  std::string xpath;
  QueryOutput xpath_output = QueryOutput::Text;
  std::vector<DocumentCheck> checks;
  // --html: an explorer page beside each document, and the run's index page
  // at html_index when it is not empty.
  bool html = false;
  std::string html_index;
  // Every output written anew, even one whose file holds its bytes already
  // (which is otherwise left alone, its time stamp too).
  bool always_write = false;
};

// Runs the jobs and returns the exit status.
int RunBatch(const std::vector<Job>& jobs, const RunSettings& settings);

// One syntax error as "PATH:LINE:COLUMN: error: MESSAGE (near 'TOKEN')", at
// the token the parser stopped at.
std::string GnuLine(const std::string& path, const quilvane::SyntaxError& error);

}  // namespace qv::cli
