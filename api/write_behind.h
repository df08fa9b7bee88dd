// A large document's sink called on a thread of its own while the writer
// fills the next buffer: the sink's writes (the kernel's copy, and the fresh
// pages of the file it grows) overlap the reading of the rope.  The sink
// sees one call at a time, in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include <quilvane/quilvane.h>

namespace qv {

class WriteBehind {
 public:
  static constexpr std::size_t kBuffers = 8;
  static constexpr std::size_t kBuffer = 64 * 1024;
  // The least length of a document worth it: below, the thread's start is
  // not repaid.
  static constexpr std::uint64_t kWorthFrom = 4 * 1024 * 1024;

  // Starts the thread; throws what starting it throws.
  explicit WriteBehind(const quilvane::Sink& sink);
  // Stops the thread; what was handed and not yet written is dropped.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // The buffer of kBuffer bytes to fill next, once the sink has finished
  // with it; null once the sink has refused a run or thrown.
  char* next();
  // Hands the buffer next() gave, with its first size bytes filled.
  void hand(std::size_t size);
  // Waits until every buffer handed is written; false when the sink refused
  // one; rethrows what the sink threw.  The sink may then be called directly.
  bool drain();

 private:
  void run();

  const quilvane::Sink& sink_;
  std::unique_ptr<char[]> memory_;
  std::size_t sizes_[kBuffers] = {};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t handed_ = 0;
  std::size_t written_ = 0;
  bool refused_ = false;
  bool stopping_ = false;
  std::exception_ptr thrown_;
  std::thread thread_;
};

// A WriteBehind for sink, or none when its thread or buffers cannot be had:
// the writes then stay on the caller's thread.
std::unique_ptr<WriteBehind> start_write_behind(const quilvane::Sink& sink);

}  // namespace qv
