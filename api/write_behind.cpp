#include "api/write_behind.h"

namespace qv {

WriteBehind::WriteBehind(const quilvane::Sink& sink)
    : sink_(sink), memory_(std::make_unique_for_overwrite<char[]>(kBuffers * kBuffer)) {
  thread_ = std::thread([this] { run(); });
}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

char* WriteBehind::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return refused_ || handed_ - written_ < kBuffers; });
  return refused_ ? nullptr : memory_.get() + (handed_ % kBuffers) * kBuffer;
}

void WriteBehind::hand(std::size_t size) {
  {
    std::lock_guard lock(mutex_);
    sizes_[handed_ % kBuffers] = size;
    ++handed_;
  }
  changed_.notify_all();
}

bool WriteBehind::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return refused_ || written_ == handed_; });
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
  return !refused_;
}

void WriteBehind::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || written_ < handed_; });
    // Stopped: the writer is done, or gone on an exception of its own.
    if (stopping_) return;
    const std::size_t slot = written_ % kBuffers;
    lock.unlock();
    bool ok = false;
    std::exception_ptr thrown;
    try {
      ok = sink_(std::string_view(memory_.get() + slot * kBuffer, sizes_[slot]));
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    if (!ok) {
      // Nothing more reaches the sink after a refusal, as on one thread.
      refused_ = true;
      thrown_ = thrown;
      changed_.notify_all();
      return;
    }
    ++written_;
    changed_.notify_all();
  }
}

std::unique_ptr<WriteBehind> start_write_behind(const quilvane::Sink& sink) {
  try {
    return std::make_unique<WriteBehind>(sink);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace qv
