#include "api/read_ahead.h"

#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

#include "runtime/utf8.h"

namespace qv {

ReadAhead::ReadAhead(const TextPool& pool, Text t, bool tell_plain) : tell_plain_(tell_plain) {
  pool.cut(t, kSlice, pieces_);
  // Whole pieces to a slice, as many as fit.
  std::size_t fill = 0;
  for (std::size_t k = 0; k < pieces_.size(); ++k) {
    const Piece& p = pieces_[k];
    const std::size_t size = p.text != nullptr ? pool.length(p.text) : p.size;
    if (starts_.empty() || fill + size > kSlice) {
      starts_.push_back(k);
      fill = 0;
    }
    fill += size;
  }
  slices_ = starts_.size();
  starts_.push_back(pieces_.size());
  memory_ = std::make_unique_for_overwrite<char[]>(kSlots * kSlice);
  helpers_.reserve(kHelpers);
  try {
    for (int i = 0; i < kHelpers; ++i) helpers_.emplace_back([this] { help(); });
  } catch (...) {
    stop();
    throw;
  }
}

ReadAhead::~ReadAhead() { stop(); }

void ReadAhead::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& h : helpers_) {
    if (h.joinable()) h.join();
  }
  helpers_.clear();
}

bool ReadAhead::claim(std::uint64_t& slice) {
  if (stopping_ || claimed_ == slices_ || claimed_ >= given_back_ + kSlots) return false;
  slice = claimed_++;
  return true;
}

void ReadAhead::read(std::uint64_t slice, TextPool::Reader::Stack& stack) {
  Slot& slot = slots_[slice % kSlots];
  char* const buf = memory_.get() + (slice % kSlots) * kSlice;
  std::size_t size = 0;
  for (std::size_t k = starts_[slice]; k < starts_[slice + 1]; ++k) {
    const Piece& p = pieces_[k];
    if (p.text == nullptr) {
      std::memcpy(buf + size, p.data, p.size);
      size += p.size;
      continue;
    }
    TextPool::Reader reader(stack, p.text);
    while (const std::size_t n = reader.read(buf + size, kSlice - size)) size += n;
  }
  const bool plain = tell_plain_ && is_plain_xml_text(std::string_view(buf, size));
  std::lock_guard lock(mutex_);
  slot = Slot{slice + 1, size, plain};
}

void ReadAhead::help() {
  TextPool::Reader::Stack stack;
  std::unique_lock lock(mutex_);
  for (;;) {
    std::uint64_t slice = 0;
    changed_.wait(lock, [&] { return stopping_ || claim(slice); });
    if (stopping_) return;
    lock.unlock();
    try {
      read(slice, stack);
    } catch (...) {
      lock.lock();
      thrown_ = std::current_exception();
      stopping_ = true;
      changed_.notify_all();
      return;
    }
    changed_.notify_all();
    lock.lock();
  }
}

ReadAhead::Slice ReadAhead::next() {
  std::unique_lock lock(mutex_);
  // The slice handed before is given back: its slot may take another.
  given_back_ = handed_;
  changed_.notify_all();
  const std::uint64_t want = handed_;
  if (want == slices_) return {};
  for (;;) {
    if (thrown_) std::rethrow_exception(thrown_);
    const Slot& s = slots_[want % kSlots];
    if (s.slice == want + 1) {
      ++handed_;
      return Slice{memory_.get() + (want % kSlots) * kSlice, s.size, s.plain};
    }
    // Rather than wait, read a slice here.
    std::uint64_t slice = 0;
    if (claim(slice)) {
      lock.unlock();
      read(slice, stack_);
      lock.lock();
      continue;
    }
    changed_.wait(lock);
  }
}

std::unique_ptr<ReadAhead> start_read_ahead(const TextPool& pool, Text t, bool tell_plain) {
  try {
    return std::make_unique<ReadAhead>(pool, t, tell_plain);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

}  // namespace qv
