// A long document's rope read a slice at a time by helper threads into a
// ring of buffers, which the caller takes in order and reads into itself
// while none is ready: the reading, a sixth of a large file's time, is
// shared and overlaps the caller's writes.  The sink stays on the caller's
// thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/text.h"

namespace qv {

class ReadAhead {
 public:
  static constexpr std::size_t kSlice = 256 * 1024;
  static constexpr std::size_t kSlots = 4;
  static constexpr int kHelpers = 2;
  // The least length of a document worth it: below, the threads' start is
  // not repaid.
  static constexpr std::uint64_t kWorthFrom = 4 * 1024 * 1024;

  // Cuts t into slices and starts the helpers; throws what that throws.
  // Nothing else may use the pool while this lives.  tell_plain: each
  // slice's plain flag is found (otherwise it stays false).  marked: each
  // slice also gives the marks of a marked read, as read_marked() does.
  ReadAhead(const TextPool& pool, Text t, bool tell_plain = true, bool marked = false);
  // Stops the helpers (a slice being read is finished first).
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // A mark as read_marked() tells it, in half the bytes: a slice holds
  // tens of thousands.
  struct Mark {
    std::uint32_t at;
    std::uint32_t id : 31;
    std::uint32_t begin : 1;
  };
  struct Slice {
    const char* data = nullptr;
    std::size_t size = 0;  // 0 at the end
    bool plain = false;    // printable ASCII, tab and line ends alone
    // When marked, the marks around its bytes, at counted from its start
    // (the marks after the last byte come with the last slice).
    const std::vector<Mark>* marks = nullptr;
    explicit operator bool() const { return size != 0; }
  };
  // The next slice in order; the one before is given back by this call.
  Slice next();

 private:
  // A slot's room: a reader asked for more than the slice's bytes still
  // tells the marks after its last one (it stops at once when asked for 0).
  static constexpr std::size_t kRoom = kSlice + 64;
  struct Slot {
    std::uint64_t slice = 0;  // the slice it holds, plus one (0: none)
    std::size_t size = 0;
    bool plain = false;
    std::vector<Mark> marks;
  };
  // What a reader of slices keeps from slice to slice.
  struct Scratch {
    TextPool::Reader::Stack stack;
    std::vector<TextPool::Reader::MarkEvent> marks;
  };
  // Claims the next slice to read if its slot is free; false if none.
  bool claim(std::uint64_t& slice);
  void read(std::uint64_t slice, Scratch& scratch);
  void help();
  void stop();

  std::vector<Piece> pieces_;
  std::vector<std::size_t> starts_;  // each slice's first piece, and the end
  std::vector<TextPool::CutMark> cut_marks_;
  std::vector<std::size_t> mark_starts_;  // each slice's first cut mark, and the end
  std::unique_ptr<char[]> memory_;
  Slot slots_[kSlots];
  bool tell_plain_;
  bool marked_;
  std::uint64_t slices_ = 0;
  std::uint64_t claimed_ = 0;   // the slices claimed so far
  std::uint64_t handed_ = 0;    // the slices handed to the caller so far
  std::uint64_t given_back_ = 0;  // ... and given back
  bool stopping_ = false;
  std::exception_ptr thrown_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Scratch scratch_;  // the caller's
  std::vector<std::thread> helpers_;
};

// A ReadAhead over t, or none when its threads or buffers cannot be had:
// the caller then reads the rope itself.
std::unique_ptr<ReadAhead> start_read_ahead(const TextPool& pool, Text t, bool tell_plain = true, bool marked = false);

}  // namespace qv
