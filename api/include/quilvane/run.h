// What the front ends (the tool, the Python module, the host's translator
// class) share around a translation: reading an input within the size limit
// and the memory budget, the budget itself, the atomic output file with its
// signal cleanup, the rule for a -D define, and the ordered threaded batch.
#pragma once

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <quilvane/quilvane.h>

namespace quilvane {

// ---- System calls ----------------------------------------------------------

// A call a signal interrupted is made again.
template <class Call>
auto Retried(Call call) {
  auto rc = call();
  while (rc < 0 && errno == EINTR) rc = call();
  return rc;
}

// Linux releases the descriptor even when close is interrupted, so EINTR
// is no failure (and closing again could close another thread's file).
int CloseFile(int fd);

// Writes all of bytes to fd, again after an interruption: 0, or the errno
// of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// ---- Results ---------------------------------------------------------------

// What a fallible operation that also gives a value returns: the value, or
// why there is none.  An operation with no value to give returns a Check.
template <class T, class Failure = std::string>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  static Result Failed(Failure why) {
    Result r;
    r.failure_ = std::move(why);
    return r;
  }
  bool ok() const { return value_.has_value(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  const Failure& failure() const { return failure_; }
  Failure& failure() { return failure_; }

 private:
  Result() = default;
  std::optional<T> value_;
  Failure failure_;
};

// ---- Atomic output files -------------------------------------------------

// Installs the SIGINT and SIGTERM handlers that remove every live temporary
// file and end the process with status exit_status_base + the signal's number.  Without
// it, the first AtomicFile installs handlers that remove them and then end
// the process by the signal, where the signal would have ended it anyway.
void InstallSignalCleanup(int exit_status_base);
// Whether a progress line stands on standard error, for the handlers to erase.
void SetProgressLineShown(bool shown);

// One output file being written: bytes go to a hidden temporary file in the
// target's folder, which Commit renames over the target.  The temporary file
// is removed by Abort, by the destructor and by the signal handlers.
//
// When the target is a regular file already, the bytes are first compared
// with it instead: while they agree nothing is written, and a target that
// holds exactly the new bytes is left alone, time stamp and all (Commit
// succeeds, unchanged() says so).  At the first difference the temporary
// file is made, given the agreeing part from the target, and written on.
class AtomicFile {
 public:
  AtomicFile();
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Whether a target holding the same bytes is left alone (the default), or
  // replaced all the same; for the Opens that follow.
  void KeepUnchanged(bool keep) { keep_unchanged_ = keep; }
  // dirfd is the target's folder (kept open by the caller until Commit or
  // Abort); name is the target's name inside it; shown names it in the
  // reason of a failure ("SHOWN: cannot write: REASON").
  Check Open(int dirfd, std::string name, std::string shown);
  // Buffered; false once a write has failed (the error is kept for Commit).
  bool Write(std::string_view bytes);
  Check Commit();
  // Writes rest and commits: the first failure, of either.
  Check CommitWith(std::string_view rest);
  void Abort();
  // After a successful Commit: the target already held the bytes.
  bool unchanged() const { return unchanged_; }

 private:
  int CreateTemp();
  bool Flush();
  bool Put(std::string_view bytes);
  bool Same(std::string_view bytes);
  bool Diverge();
  bool WriteAll(std::string_view bytes);
  void CloseOld();

  int dirfd_ = -1;
  int fd_ = -1;
  int slot_ = -1;
  int errno_ = 0;
  // The target being compared with, its size and how much of it agrees.
  int old_fd_ = -1;
  std::uint64_t old_size_ = 0;
  std::uint64_t matched_ = 0;
  bool keep_unchanged_ = true;
  bool unchanged_ = false;
  std::string name_;
  std::string temp_;
  std::string shown_;
  std::string buffer_;
  std::unique_ptr<char[]> old_bytes_;  // a run of the target, read to compare
};

// An open folder (its descriptor the caller closes) and a name inside it.
struct Folder {
  int fd = -1;
  std::string leaf;
};

// Opens the folder that holds path (the current one for a bare name), with
// path's last name; or the errno of the failure.
Result<Folder, int> OpenParent(const std::string& path);

// Opens (creating as needed) the folder rel inside the folder root, never
// following a symbolic link on the way: its descriptor, or the errno.
Result<int, int> OpenInside(int root, const std::string& rel);

// "X: cannot write: REASON" text for errno e.
std::string WriteError(const std::string& shown, int e);

// Writes bytes to path through an AtomicFile in its folder: a reader never
// sees half a file, and nothing is left behind on failure, whose reason is
// "PATH: cannot write: REASON".  A file that holds bytes already is left
// alone, unless keep_unchanged is false.
Check WriteFileAtomically(const std::string& path, std::string_view bytes, bool keep_unchanged = true);

// ---- Reading an input ------------------------------------------------------

// The default of --max-input-size and of the module's max_input_size.
inline constexpr std::uint64_t kDefaultMaxInputSize = 30ull << 20;

// Why an input could not be read.
struct ReadFailure {
  bool opening = false;  // it could not be opened at all
  int code = 0;          // an errno value: the system's, or EISDIR, ENODEV (a device), EFBIG (a limit), ENOMEM
  std::string reason;    // the system's reason, or the check's own words
  // As the tool words it: "Could not open input file. (REASON)" when it could
  // not be opened, "cannot read: REASON" otherwise.
  std::string Message() const;
};

// The limits an input is read under, and what messages call them (static
// texts: making the limits allocates nothing).
struct InputLimits {
  std::uint64_t max_input_size = kDefaultMaxInputSize;
  const char* size_option = "--max-input-size";
  const char* memory_option = "--memory-limit";
};

// Opens path (standard input for "-") for reading: the descriptor, or why
// not.  Directories and devices are refused (a terminal on standard input
// is someone typing, and is read); a FIFO is read.
Result<int, ReadFailure> OpenSource(const std::string& path);

// Reads the whole of path into bytes; anything longer than limits'
// max_input_size is refused, before it is read when its size is known.  A
// call a signal interrupted is made again.
// The bytes go into the caller's buffer (reused from file to file); the
// result is their count, or why they could not be read.
Result<std::size_t, ReadFailure> ReadSource(const std::string& path, const InputLimits& limits, std::string& bytes);

// "N bytes", "N KiB", ... exact, for messages.
std::string SizeText(std::uint64_t bytes);

// ---- Defines ---------------------------------------------------------------

// Whether name is one a source file can use for a constant: ASCII letters,
// digits and _, or any byte of a non-ASCII character, not starting with a
// digit, and not _ alone (a line continuation).
bool IsConstantName(std::string_view name);

// A define given as "NAME[=VALUE]" (-D, and the module's defines=), or
// "expected NAME[=VALUE] with NAME a constant's name" when NAME is not a
// constant's name.  A define turns conditional compilation on in every
// front end: without it the define would mean nothing.
Result<Define> ParseDefine(std::string_view text);

// ---- The memory budget -----------------------------------------------------

// Half of the physical memory, or the limit of the process's control group
// (cgroup v2 memory.max, v1 memory.limit_in_bytes) when that is lower.
std::uint64_t DefaultMemoryLimit();
// The same from given figures: physical bytes and the control group's
// limit file's text ("max" or empty: none).
std::uint64_t MemoryLimitFrom(std::uint64_t physical, const std::string& cgroup_limit);

// The default number of jobs: the cores this process may run on (its CPU
// affinity), fewer when its control group's CPU quota allows fewer (v2
// cpu.max, v1 cpu.cfs_quota_us), at least 1.
unsigned DefaultJobs();
// The same from given figures: usable cores and the quota as "QUOTA PERIOD"
// ("max ..." or a negative quota: none).
unsigned JobsFrom(unsigned usable, const std::string& cpu_quota);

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
  // A held document (--verify, --validate, --html) doubles it, a queried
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
  const MemoryBudget& budget() const { return *budget_; }

 private:
  MemoryBudget* budget_;
  std::uint64_t bytes_ = 0;
};

// Reads path for one translation under limits and the budget that share
// draws on: a file whose estimated peak alone exceeds the budget is refused
// before it is read (ENOMEM, with the figures); otherwise the share holds
// the estimate from before the read on.  A stream's size is known only once
// it is read: it holds the whole budget and reads no further than that
// allows.
Result<std::size_t, ReadFailure> ReadWithinBudget(const std::string& path, const InputLimits& limits,
                                                  const PeakEstimate& estimate, BudgetShare& share,
                                                  std::string& bytes);

// ---- The ordered batch -----------------------------------------------------

// Runs the items 0 .. count-1 on worker threads and hands their results out
// in input order, exactly as one thread would.  Each thread makes its own
// worker with make_worker() (a value, made on that thread) and calls it as
// worker(index) for each item it takes; a worker must not throw (memory
// running out is the failure of its item).  No item starts more than
// `ahead` items past the one the consumer waits for, so a long list never
// holds more results than that (nor places for more); with a weigh(result) function, no item but
// the awaited one starts either while the finished results not yet handed
// out weigh held_limit bytes or more.  With threads 0, or when no thread can
// be started, Next runs the items itself, on the consumer's thread (where a
// worker that waits for the consumer's tick would wait for itself).  Cancel,
// or the destructor, lets every worker finish its item and stop.
// How far the workers of the module's batches may run ahead of the item
// being consumed, per thread: a run of quick files keeps every thread busy
// while a slow one is consumed, and no more results than this wait in memory.
inline constexpr std::size_t kBatchAheadPerThread = 4;
// The tool's lead, per thread, and the bytes its waiting results may hold.
// Its results are small (counts, the reports): a lead of a few items left
// every thread idle whenever the one on the awaited item was descheduled on
// a busy machine, until that item was done.
inline constexpr std::size_t kLightBatchAheadPerThread = 32;
inline constexpr std::uint64_t kBatchHeldBytes = 64ull << 20;

template <class Result>
class OrderedBatch {
 public:
  template <class MakeWorker>
  OrderedBatch(std::size_t count, unsigned threads, std::size_t ahead, MakeWorker make_worker)
      : OrderedBatch(count, threads, ahead, UINT64_MAX, nullptr, std::move(make_worker)) {}

  template <class MakeWorker>
  OrderedBatch(std::size_t count, unsigned threads, std::size_t ahead, std::uint64_t held_limit,
               std::function<std::uint64_t(const Result&)> weigh, MakeWorker make_worker)
      : count_(count),
        ahead_(std::max<std::size_t>(1, ahead)),
        results_(std::min(count, ahead_)),
        held_limit_(held_limit),
        weigh_(std::move(weigh)) {
    const std::size_t wanted = std::min<std::size_t>(threads, count);
    threads_.reserve(wanted);
    for (std::size_t t = 0; t < wanted && count > 0; ++t) {
      try {
        threads_.emplace_back([this, make_worker] {
          auto worker = make_worker();
          for (std::size_t i; Take(&i);) Put(i, worker(i));
        });
      } catch (const std::exception&) {
        break;  // fewer threads (memory or the thread limit ran out)
      }
    }
    if (threads_.empty()) {
      // One worker for every item, made with the first (a worker need not
      // be movable: it is made in place).
      auto held = std::make_shared<std::optional<Made<MakeWorker>>>();
      inline_ = [make_worker, held](std::size_t i) mutable {
        if (!*held) held->emplace(make_worker);
        return (*held)->value(i);
      };
    }
  }

  ~OrderedBatch() {
    Cancel();
    for (auto& t : threads_) t.join();
  }

  OrderedBatch(const OrderedBatch&) = delete;
  OrderedBatch& operator=(const OrderedBatch&) = delete;

  // The next result in input order; nullopt after the last (or once
  // cancelled).  While it waits, tick(done, latest) is called every 100 ms
  // and at each finished item: how many are done and which finished last.
  template <class Tick>
  std::optional<Result> Next(Tick tick) {
    std::unique_lock lock(mutex_);
    if (stop_ || given_ == count_) return std::nullopt;
    const std::size_t i = given_;
    if (inline_) {
      lock.unlock();
      Result r = inline_(i);
      lock.lock();
      ++given_;
      ++done_;
      latest_ = i;
      return r;
    }
    while (!Slot(i)) {
      if (stop_ && i >= taken_) return std::nullopt;  // cancelled before a worker took it
      consumer_waits_ = true;
      if (!woken_) finished_.wait_for(lock, std::chrono::milliseconds(100));
      woken_ = false;
      consumer_waits_ = false;
      const std::size_t done = done_, latest = latest_;
      lock.unlock();
      tick(done, latest);
      lock.lock();
    }
    std::optional<Result> r = std::move(Slot(i));
    Slot(i).reset();
    ++given_;
    const bool was_full = held_ >= held_limit_;
    if (weigh_) held_ -= std::min(held_, weigh_(*r));
    const bool opened = was_full && held_ < held_limit_;
    lock.unlock();
    // Room for one more item: waking every worker for it cost the consumer a
    // wake each.  Room by weight may be room for many.
    if (opened) room_.notify_all();
    else room_.notify_one();
    return r;
  }
  std::optional<Result> Next() {
    return Next([](std::size_t, std::size_t) {});
  }

  // Has the waiting consumer call its tick now (or at once, if it is not
  // waiting yet): a worker that needs the consumer's thread for something.
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
      if (!consumer_waits_) return;
    }
    finished_.notify_one();
  }

  void Cancel() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    finished_.notify_all();
  }

 private:
  template <class MakeWorker>
  struct Made {
    explicit Made(MakeWorker& make) : value(make()) {}
    decltype(std::declval<MakeWorker&>()()) value;
  };

  bool Take(std::size_t* i) {
    std::unique_lock lock(mutex_);
    // The awaited item is always taken: the results' weight waits for it.
    room_.wait(lock, [&] {
      return stop_ || taken_ == count_ ||
             (taken_ < given_ + ahead_ && (held_ < held_limit_ || taken_ == given_));
    });
    if (stop_ || taken_ == count_) return false;
    *i = taken_++;
    if (taken_ == count_) {
      lock.unlock();
      room_.notify_all();  // nothing left: the waiting workers stop
    }
    return true;
  }

  void Put(std::size_t i, Result&& r) {
    const std::uint64_t weight = weigh_ ? weigh_(r) : 0;
    {
      std::lock_guard lock(mutex_);
      held_ += weight;
      Slot(i) = std::move(r);
      ++done_;
      latest_ = i;
      if (!consumer_waits_) return;
    }
    finished_.notify_one();  // only the consumer waits for a finished item
  }

  // The items between the consumer's and the lead's end are never more than
  // ahead_: each has its own place in a ring of that many.
  std::optional<Result>& Slot(std::size_t i) { return results_[i % results_.size()]; }

  const std::size_t count_;
  const std::size_t ahead_;
  std::vector<std::optional<Result>> results_;
  const std::uint64_t held_limit_;
  const std::function<std::uint64_t(const Result&)> weigh_;  // none: the lead alone bounds the results
  std::function<Result(std::size_t)> inline_;  // no thread started: Next runs the items
  std::mutex mutex_;
  std::condition_variable room_;      // workers wait here for room ahead of the consumer
  std::condition_variable finished_;  // the consumer waits here for its item
  std::size_t taken_ = 0;  // guarded by mutex_, as all below
  std::size_t given_ = 0;
  std::size_t done_ = 0;
  std::size_t latest_ = 0;
  std::uint64_t held_ = 0;  // the weight of the results not handed out
  bool stop_ = false;
  bool consumer_waits_ = false;
  bool woken_ = false;
  std::vector<std::thread> threads_;  // last: joined before the rest goes
};

// ---- libxml2's messages on one thread ---------------------------------------

// One message libxml2 raised, in the library's own terms.
struct LibxmlMessage {
  bool error = false;             // an error or a fatal error, not a warning
  bool schema_validity = false;   // raised by validating against a RELAX NG schema
  int line = 0;
  const char* node = nullptr;     // for a schema validity error, the element's name (or null)
  bool has_text = false;          // libxml2 gave a message text
  std::string_view text;          // that text, without its trailing line end and spaces (for the call only)
};

// While one lives, the messages libxml2 raises through the calling thread's
// own handler (those no parser context of the caller takes) go to keep with
// context, not to tell_libxml_messages' receiver; then the handler before it
// is back.  Used by the library's checks and the tool's queries.
class LibxmlMessagesTo {
 public:
  using Keep = void (*)(void* context, const LibxmlMessage& message);
  LibxmlMessagesTo(Keep keep, void* context);
  ~LibxmlMessagesTo();
  LibxmlMessagesTo(const LibxmlMessagesTo&) = delete;
  LibxmlMessagesTo& operator=(const LibxmlMessagesTo&) = delete;

  // The first message's text kept in *first (when it has one and *first is
  // still empty): the keep of a caller that wants no more than that.
  static void KeepFirstText(void* first, const LibxmlMessage& message);

  // Where libxml2's handler hands each message.
  void Pass(const LibxmlMessage& message) const { keep_(context_, message); }

 private:
  Keep keep_;
  void* context_;
  void (*saved_)();  // the handler before, its libxml2 type kept out of this header
  void* saved_context_;
};

}  // namespace quilvane
