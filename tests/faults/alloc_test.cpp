// Every allocation of a translation, and of a batch of the tool, fails in
// its turn: each run ends with that file's "out of memory" or with the very
// document of a run without the failure; never a crash, a leak (LSan, in
// the ASan build) or a document under its final name for a failed file.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <quilvane/quilvane.h>

#include "alloc_hook.h"
#include "harness.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace alloc = qv::testing::alloc;
using qv::testing::Batch;
using qv::testing::BatchSetup;
using qv::testing::Existing;
using qv::testing::Golden;
using qv::testing::GoldenCase;
using qv::testing::GoldenCases;
using qv::testing::LongRun;
using qv::testing::Rounds;
using qv::testing::ThreadCounts;

// Small inputs of each kind: an empty one, a clean one, one with syntax
// errors, one that gives no document, one of the extended language, one with
// positions; the long run takes every golden case.
std::vector<Golden> TranslationInputs() {
  std::vector<Golden> inputs = LongRun() ? GoldenCases()
                                         : std::vector<Golden>{GoldenCase("structure/empty.vb"),
                                                               GoldenCase("structure/worked_example.vb"),
                                                               GoldenCase("errors/two_bad_lines.vb"),
                                                               GoldenCase("errors/unclosed_sub.vb"),
                                                               GoldenCase("extended/rem_alone.vb"),
                                                               GoldenCase("positions/example.vb")};
  // A comment longer than the scanner's buffer, which grows for it.
  Golden long_token;
  long_token.rel = "long_comment.vb";
  long_token.source = "' " + std::string(40000, 'x') + "\nModule M\nEnd Module\n";
  long_token.xml = quilvane::translate(long_token.source, long_token.rel).document;
  inputs.push_back(long_token);
  return inputs;
}

void ExpectNoLeak() {
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found blocks no one holds";
#endif
}

// "" when t is the out-of-memory failure or exactly want.
std::string Explain(const quilvane::Translation& t, const quilvane::Translation& want) {
  if (t.outcome == quilvane::Outcome::OutOfMemory) {
    if (t.reason != "out of memory") return "reason \"" + t.reason + "\"";
    if (!t.document.empty()) return "a document beside the failure";
    return "";
  }
  if (t.outcome != want.outcome) return "outcome " + std::to_string(static_cast<int>(t.outcome)) + ": " + t.reason;
  if (t.document != want.document) return "a document that differs";
  if (t.lines != want.lines || t.error_elements != want.error_elements) return "counts that differ";
  // Without memory for a syntax error's message the parser gives a fixed one.
  if (t.reports.size() != want.reports.size() || t.errors.size() != want.errors.size()) return "reports that differ";
  for (std::size_t i = 0; i < t.reports.size(); ++i) {
    if (!qv::testing::SameButMessagesWithoutMemory(t.reports[i], want.reports[i])) return "a report that differs";
    const auto& a = t.errors[i];
    const auto& b = want.errors[i];
    if (a.line != b.line || a.token != b.token || (a.message != b.message && a.message != qv::testing::kNoMemoryMessage)) {
      return "a syntax error that differs";
    }
  }
  return "";
}

TEST(AllocationFailure, EveryAllocationOfATranslation) {
  long points = 0;
  for (const Golden& g : TranslationInputs()) {
    const quilvane::Translation want = quilvane::translate(g.source, g.rel, g.options);
    if (g.document) {
      ASSERT_EQ(want.document, g.xml) << g.rel;
    }

    // A translator of its own each time: its making is part of the run.
    alloc::Arm(0, alloc::Scope::ThisThread);
    (void)quilvane::translate(g.source, g.rel, g.options);
    const long fresh = alloc::Disarm();
    ASSERT_GT(fresh, 0) << "no allocation counted: the hook is not in place";
    for (long n = 1; n <= fresh; ++n) {
      alloc::Arm(n, alloc::Scope::ThisThread);
      const quilvane::Translation t = quilvane::translate(g.source, g.rel, g.options);
      alloc::Disarm();
      ASSERT_TRUE(alloc::Fired()) << g.rel << " allocation " << n;
      ASSERT_EQ(Explain(t, want), "") << g.rel << " allocation " << n << " of " << fresh;
      ++points;

      // The same failure in a first translation, then that translator again
      // (a buffer that failed to grow must not be trusted the next time).
      std::optional<quilvane::Translator> translator;
      alloc::Arm(n, alloc::Scope::ThisThread);
      try {
        translator.emplace();
      } catch (const std::bad_alloc&) {
      }
      const quilvane::Translation first =
          translator ? translator->translate(g.source, g.rel, g.options) : quilvane::Translation{};
      alloc::Disarm();
      if (!translator) continue;
      ASSERT_EQ(Explain(first, want), "") << g.rel << " first translation, allocation " << n;
      ASSERT_EQ(Explain(translator->translate(g.source, g.rel, g.options), want), "")
          << g.rel << ": the translation after a failure at allocation " << n << " of the first one";
    }

    // One translator reused: a failure leaves it fit for the next file.
    quilvane::Translator translator;
    (void)translator.translate(g.source, g.rel, g.options);
    alloc::Arm(0, alloc::Scope::ThisThread);
    (void)translator.translate(g.source, g.rel, g.options);
    const long reused = alloc::Disarm();
    for (long n = 1; n <= reused; ++n) {
      alloc::Arm(n, alloc::Scope::ThisThread);
      const quilvane::Translation t = translator.translate(g.source, g.rel, g.options);
      alloc::Disarm();
      ASSERT_TRUE(alloc::Fired()) << g.rel << " allocation " << n;
      ASSERT_EQ(Explain(t, want), "") << g.rel << " reused, allocation " << n << " of " << reused;
      ASSERT_EQ(Explain(translator.translate(g.source, g.rel, g.options), want), "")
          << g.rel << ": the translation after a failure at allocation " << n;
      ++points;
    }
    std::printf("[   FAULTS ] %s: %ld allocations with a new translator, %ld with a reused one\n", g.rel.c_str(),
                fresh, reused);
  }
  std::printf("[   FAULTS ] %ld allocation failures of single translations\n", points);
  ExpectNoLeak();
}

// Every allocation of the batch, on whichever thread makes it.  Which worker
// takes which file varies, and so does the count: the runs go a tenth past
// the most seen, and a run whose failure did not fire must be the baseline.
long EveryAllocationOfBatch(BatchSetup setup, const char* what) {
  long total = 0;
  for (const unsigned threads : ThreadCounts()) {
    setup.threads = threads;
    Batch batch(setup);
    EXPECT_EQ(batch.baseline().status, 0) << batch.baseline().err;
    long most = 0;
    for (int i = 0; i < 5; ++i) {
      batch.Run([] { alloc::Arm(0, alloc::Scope::AllThreads); }, [&] { most = std::max(most, alloc::Disarm()); });
    }
    EXPECT_GT(most, 0) << "no allocation counted: the hook is not in place";
    long points = 0;
    for (long n = 1; n <= most + most / 10; ++n) {
      for (int round = 0; round < Rounds(); ++round) {
        const auto run = batch.Run([n] { alloc::Arm(n, alloc::Scope::AllThreads); }, [] { alloc::Disarm(); });
        const bool fired = alloc::Fired();
        points += fired;
        const std::string problems = batch.Explain(run, "out of memory", fired);
        if (!problems.empty()) {
          ADD_FAILURE() << "-j " << threads << ", allocation " << n << " of about " << most << ": " << problems
                        << "\nstandard error:\n"
                        << run.err;
          return total + points;
        }
      }
    }
    std::printf("[   FAULTS ] %ld allocation failures of a %zu-file batch at -j %u (%s)\n", points,
                setup.inputs.size(), threads, what);
    total += points;
  }
  return total;
}

TEST(AllocationFailure, EveryAllocationOfABatchIntoAnOutputFolderWithAReport) {
  BatchSetup setup;
  setup.inputs = qv::testing::BatchInputs();
  EveryAllocationOfBatch(setup, "-o, --report");
  ExpectNoLeak();
}

TEST(AllocationFailure, EveryAllocationOfABatchBesideItsInputsWithVerify) {
  BatchSetup setup;
  setup.inputs = qv::testing::BatchInputs();
  setup.output_dir = false;
  setup.report = false;
  setup.verify = true;
  EveryAllocationOfBatch(setup, "beside, --verify");
  ExpectNoLeak();
}

// Outputs there already that differ from their documents: compared as
// written, then written anew from the first difference; a failed file keeps
// its old output.
TEST(AllocationFailure, EveryAllocationOfABatchOverOutputsThatDiffer) {
  BatchSetup setup;
  setup.inputs = qv::testing::BatchInputs();
  setup.existing = Existing::Differing;
  EveryAllocationOfBatch(setup, "-o, --report, outputs differing");
  ExpectNoLeak();
}

TEST(AllocationFailure, EveryAllocationOfALargerBatch) {
  if (!LongRun()) GTEST_SKIP() << "the long run only (make faults)";
  BatchSetup setup;
  setup.inputs = qv::testing::LargerBatchInputs();
  ASSERT_GE(setup.inputs.size(), 8u);
  EveryAllocationOfBatch(setup, "-o, --report");
  ExpectNoLeak();
}

}  // namespace
