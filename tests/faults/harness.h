// What both fault tests share: golden inputs, one batch of the tool run
// in this process exactly as its entry point runs it, and the rules every
// run under a fault must keep.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <quilvane/quilvane.h>

#include "tests/host/temp_dir.h"

namespace qv::testing {

struct Golden {
  std::string rel;  // "area/case.vb"
  std::string source;
  std::string xml;
  quilvane::Options options;
  bool document = true;  // whether the case gives a document
  bool known_options = true;  // whether every option of its args files is one these tests give
};

// The golden cases, sorted; with options from their area's args file.
std::vector<Golden> GoldenCases();
Golden GoldenCase(const std::string& rel);

// Whether QV_FAULTS=all asks for the long run (make faults).
bool LongRun();
// The batches' inputs: three small golden cases of the default language
// (one with syntax errors), each giving a document; the long run's larger
// batch takes twelve.
std::vector<Golden> BatchInputs();
std::vector<Golden> LargerBatchInputs();
// A case whose document is larger than the writer's buffer (over 256 KiB),
// so that an output is compared and copied in more than one part.
Golden LargeInput();
// The -j of the batches: 2; the long run also 1 and 3.
std::vector<unsigned> ThreadCounts();
// How often each failure is tried (threads meet differently each time): 1;
// the long run 3.
int Rounds();

// What each output holds before every run: nothing, its document already,
// or bytes that differ from its document (a byte changed near its end, a
// longer file, a shorter one, in turn).
enum class Existing { None, Equal, Differing };

struct BatchSetup {
  std::vector<Golden> inputs;  // copied to src/<area>/<case>.vb
  unsigned threads = 2;
  bool output_dir = true;  // -o out; otherwise beside the inputs
  bool report = true;      // --report r.jsonl
  bool verify = false;     // --verify: the document is held whole, then written
  Existing existing = Existing::None;
};

struct BatchResult {
  int status = 0;
  bool whole_run_failed = false;  // an exception left the batch: the tool's last-resort message
  std::string err;
  std::map<std::string, std::string> files;  // every file of the folder but the inputs
};

// A scratch folder with the inputs of setup, for many runs of one batch.
class Batch {
 public:
  explicit Batch(BatchSetup setup);
  // One run with arm() just before the batch starts and disarm() just after.
  BatchResult Run(const std::function<void()>& arm = {}, const std::function<void()>& disarm = {});
  // The run's faults are all explained: every input has its exact document
  // or a failure message that names it and ends in reason; nothing partial,
  // no temporary file, and an output there before the run is either the new
  // document or, for a failed file, still what it was; the report is exact
  // or failed in the same way; the
  // exit status and the failure count agree.  "" when they are, otherwise
  // what is wrong.  The run must equal the baseline when no fault fired,
  // and must fail something when must_fail.
  std::string Explain(const BatchResult& run, const std::string& reason, bool fired, bool must_fail = false) const;
  const BatchResult& baseline() const { return baseline_; }
  std::string InputPath(std::size_t i) const;
  std::string OutputPath(std::size_t i) const;

 private:
  BatchSetup setup_;
  TempDir dir_;
  BatchResult baseline_;
  std::vector<std::string> reports_;  // each input's syntax-error reports, as standard error shows them
  std::map<std::string, std::string> old_;  // the outputs put there before each run
};

// Whether got is want, or want with syntax-error messages replaced by the
// one the parser gives when it has no memory for the message (a failure it
// absorbs): in report blocks and in JSON report lines.
bool SameButMessagesWithoutMemory(const std::string& got, const std::string& want);
extern const char kNoMemoryMessage[];

// The run's report with every "ms" value blanked.
std::string WithoutTimes(const std::string& report);

}  // namespace qv::testing
