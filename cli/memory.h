// The batch's memory budget: what a file is estimated to take at its peak,
// and the share of the budget each file in flight holds.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace qv::cli {

// Half of the physical memory, or the limit of the process's control group
// (cgroup v2 memory.max, v1 memory.limit_in_bytes) when that is lower.
std::uint64_t DefaultMemoryLimit();
// The same from given figures: physical bytes and the control group's
// limit file's text ("max" or empty: none).
std::uint64_t MemoryLimitFrom(std::uint64_t physical, const std::string& cgroup_limit);

// How a translation's peak grows with its input.  Measured (peak resident
// memory per input byte, one 20 MB file at -j 1): 10x for comment lines, 17x
// for class modules, 22x to 45x for fields, statements, nesting and long
// expressions; up to about 290x for files of blank lines or of ')' lines.
// Holding the document adds up to 0.4 of that, its --xpath tree up to 2.6.
// The first estimate covers the first kind; a file that passes it is
// translated again under the second.
struct PeakEstimate {
  static constexpr std::uint64_t kBase = 32ull << 20;  // a worker's own buffers and what it keeps
  static constexpr std::uint64_t kFactor = 64;
  static constexpr std::uint64_t kWorstFactor = 512;
  // A held document (--stdout, --verify, --validate) doubles it, a queried
  // one (--xpath: its tree too) takes four times as much.
  unsigned mode_factor = 1;

  std::uint64_t First(std::uint64_t bytes) const;
  std::uint64_t Worst(std::uint64_t bytes) const;
  // The largest input whose first estimate fits in budget.
  std::uint64_t LargestInput(std::uint64_t budget) const;
  // What the texts of a translation under an estimate may take: the rest
  // goes to the source, the document reader's stack and the buffers.
  static std::uint64_t ArenaShare(std::uint64_t estimate, std::uint64_t bytes, unsigned mode_factor);
};

// "1.5 GiB", "300 MiB", "12 KiB", "512 bytes".
std::string ApproximateSize(std::uint64_t bytes);

// Shares of a fixed budget, handed out first come, first served: a request
// waits until every earlier one is served and it fits beside those held.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}
  std::uint64_t limit() const { return limit_; }
  // Waits for bytes (at most limit()).
  void Acquire(std::uint64_t bytes);
  void Release(std::uint64_t bytes);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<unsigned long> queue_;
  unsigned long next_ticket_ = 0;
  std::uint64_t limit_;
  std::uint64_t held_ = 0;
};

// A share held until it is released or the holder goes.
class BudgetShare {
 public:
  explicit BudgetShare(MemoryBudget* budget) : budget_(budget) {}
  ~BudgetShare() { Set(0); }
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;
  // Holds bytes instead of what was held: less at once, more after waiting.
  void Set(std::uint64_t bytes);
  std::uint64_t bytes() const { return bytes_; }

 private:
  MemoryBudget* budget_;
  std::uint64_t bytes_ = 0;
};

}  // namespace qv::cli
