// Every read, write, open, close and rename of a batch of the tool fails in
// its turn, with EIO, ENOSPC or EINTR.  EINTR changes nothing at all; the
// others fail the file they hit with the system's reason and leave neither
// a partial document nor a temporary file, and the other files are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "io_hook.h"

namespace {

namespace io = qv::testing::io;
using qv::testing::Batch;
using qv::testing::BatchSetup;
using qv::testing::Existing;
using qv::testing::LongRun;
using qv::testing::Rounds;
using qv::testing::ThreadCounts;

constexpr io::Call kCalls[] = {io::Call::Read, io::Call::Write, io::Call::Open, io::Call::Close, io::Call::Rename};
constexpr int kErrors[] = {EIO, ENOSPC, EINTR};

// Every call of each kind with each error; returns the failures delivered.
long EveryCallOfBatch(BatchSetup setup, const char* what) {
  long total = 0;
  for (const unsigned threads : ThreadCounts()) {
    setup.threads = threads;
    Batch batch(setup);
    EXPECT_EQ(batch.baseline().status, 0) << batch.baseline().err;
    // Two workers making one output folder at once may take a call more or
    // less: the most seen of each kind is tried, and a run whose failure did
    // not fire must be the baseline.
    std::array<long, io::kCalls> counts{};
    for (int i = 0; i < 3; ++i) {
      batch.Run([] { io::Arm(io::Call::Read, 0, 0); }, [&] {
        const auto seen = io::Disarm();
        for (int k = 0; k < io::kCalls; ++k) counts[k] = std::max(counts[k], seen[k]);
      });
    }
    long points = 0;
    std::string calls;
    for (const io::Call call : kCalls) {
      const long count = counts[static_cast<int>(call)];
      // Each file is read, written, opened, closed and renamed at least once;
      // over outputs that hold their documents, only the report is written.
      const bool report_only = setup.existing == Existing::Equal && (call == io::Call::Write || call == io::Call::Rename);
      EXPECT_GE(count, report_only ? 1L : static_cast<long>(setup.inputs.size()))
          << io::Name(call) << ": the hook is not in place";
      calls += std::string(calls.empty() ? "" : ", ") + std::to_string(count) + " " + io::Name(call);
      for (long n = 1; n <= count; ++n) {
        for (const int error : kErrors) {
          for (int round = 0; round < Rounds(); ++round) {
            const auto run = batch.Run([&] { io::Arm(call, n, error); }, [] { io::Disarm(); });
            const bool fired = io::Fired();
            points += fired;
            // An interrupted call is retried: the run is the baseline's.  Any
            // other failure fails something, but the close of a file that was
            // only read, which loses nothing, and over existing outputs a failed
            // open or read of one, which only ends its comparison: the file is
            // then written anew.
            const bool absorbed = io::FiredOnReadOnlyClose() ||
                                  (setup.existing != Existing::None && (call == io::Call::Open || call == io::Call::Read));
            const bool must_fail = fired && error != EINTR && !absorbed;
            const std::string problems = batch.Explain(run, std::strerror(error), fired && error != EINTR, must_fail);
            if (!problems.empty()) {
              ADD_FAILURE() << "-j " << threads << ", " << io::Name(call) << " " << n << " of " << count
                            << " failing with " << std::strerror(error) << ": " << problems << "\nstandard error:\n"
                            << run.err;
              return total + points;
            }
          }
        }
      }
    }
    std::printf("[   FAULTS ] %ld system-call failures of a %zu-file batch at -j %u (%s; calls: %s)\n", points,
                setup.inputs.size(), threads, what, calls.c_str());
    total += points;
  }
  return total;
}

TEST(IoFailure, EveryCallOfABatchIntoAnOutputFolderWithAReport) {
  BatchSetup setup;
  setup.inputs = qv::testing::BatchInputs();
  EveryCallOfBatch(setup, "-o, --report");
}

TEST(IoFailure, EveryCallOfABatchBesideItsInputsWithVerify) {
  BatchSetup setup;
  setup.inputs = qv::testing::BatchInputs();
  setup.output_dir = false;
  setup.report = false;
  setup.verify = true;
  EveryCallOfBatch(setup, "beside, --verify");
}

// The outputs are there already: each is compared with its new document as
// that is made, left alone when equal, and otherwise written from the first
// difference on (the part that agreed copied from the old file).  A failure
// there leaves the old output as it was, and no temporary file.
// Into a folder the document streams and is compared a buffer at a time;
// held whole for --verify, it is compared in one piece.
void EveryCallOverExistingOutputs(Existing existing, bool streamed, const char* what) {
  BatchSetup setup;
  setup.inputs = qv::testing::BatchInputs();
  setup.inputs.push_back(qv::testing::LargeInput());
  setup.existing = existing;
  setup.output_dir = streamed;
  setup.report = streamed;
  setup.verify = !streamed;
  EveryCallOfBatch(setup, what);
}

TEST(IoFailure, EveryCallOfABatchOverOutputsThatHoldTheirDocuments) {
  EveryCallOverExistingOutputs(Existing::Equal, true, "-o, --report, outputs unchanged");
}

TEST(IoFailure, EveryCallOfABatchOverOutputsThatDiffer) {
  EveryCallOverExistingOutputs(Existing::Differing, true, "-o, --report, outputs differing");
}

TEST(IoFailure, EveryCallOfABatchWithVerifyOverOutputsThatDiffer) {
  EveryCallOverExistingOutputs(Existing::Differing, false, "beside, --verify, outputs differing");
}

TEST(IoFailure, EveryCallOfALargerBatch) {
  if (!LongRun()) GTEST_SKIP() << "the long run only (make faults)";
  BatchSetup setup;
  setup.inputs = qv::testing::LargerBatchInputs();
  ASSERT_GE(setup.inputs.size(), 8u);
  EveryCallOfBatch(setup, "-o, --report");
}

}  // namespace
