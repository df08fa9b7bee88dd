#include "api/read_ahead.h"

#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

#include "runtime/utf8.h"

namespace qv {

ReadAhead::ReadAhead(const TextPool& pool, Text t, bool tell_plain, bool marked)
    : tell_plain_(tell_plain), marked_(marked) {
  pool.cut(t, kSlice, pieces_, marked ? &cut_marks_ : nullptr);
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
  if (marked_) {
    std::size_t m = 0;
    for (std::size_t k = 0; k < slices_; ++k) {
      while (m < cut_marks_.size() && cut_marks_[m].piece < starts_[k]) ++m;
      mark_starts_.push_back(m);
    }
    mark_starts_.push_back(cut_marks_.size());
  }
  memory_ = std::make_unique_for_overwrite<char[]>(kSlots * kRoom);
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

void ReadAhead::read(std::uint64_t slice, Scratch& scratch) {
  Slot& slot = slots_[slice % kSlots];
  char* const buf = memory_.get() + (slice % kSlots) * kRoom;
  // The slot is the helper's alone until it is marked as filled.
  std::vector<Mark>& marks = slot.marks;
  marks.clear();
  std::size_t m = marked_ ? mark_starts_[slice] : 0;
  const std::size_t m_end = marked_ ? mark_starts_[slice + 1] : 0;
  std::size_t size = 0;
  auto tell_cut_marks = [&](std::size_t before) {
    for (; m < m_end && cut_marks_[m].piece <= before; ++m) {
      marks.push_back(Mark{static_cast<std::uint32_t>(size), cut_marks_[m].id, cut_marks_[m].begin});
    }
  };
  for (std::size_t k = starts_[slice]; k < starts_[slice + 1]; ++k) {
    tell_cut_marks(k);
    const Piece& p = pieces_[k];
    if (p.text == nullptr) {
      std::memcpy(buf + size, p.data, p.size);
      size += p.size;
      continue;
    }
    TextPool::Reader reader(scratch.stack, p.text);
    if (!marked_) {
      while (const std::size_t n = reader.read(buf + size, kSlice - size)) size += n;
      continue;
    }
    const std::size_t from = size;
    for (;;) {
      scratch.marks.clear();
      const std::size_t n = reader.read_marked(buf + size, kRoom - size, scratch.marks);
      for (const auto& e : scratch.marks) marks.push_back(Mark{static_cast<std::uint32_t>(from + e.at), e.id, e.begin});
      size += n;
      if (n == 0) break;
    }
  }
  tell_cut_marks(pieces_.size());
  const bool plain = tell_plain_ && is_plain_xml_text(std::string_view(buf, size));
  std::lock_guard lock(mutex_);
  slot.slice = slice + 1;
  slot.size = size;
  slot.plain = plain;
}

void ReadAhead::help() {
  Scratch scratch;
  std::unique_lock lock(mutex_);
  for (;;) {
    std::uint64_t slice = 0;
    changed_.wait(lock, [&] { return stopping_ || claim(slice); });
    if (stopping_) return;
    lock.unlock();
    try {
      read(slice, scratch);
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
      return Slice{memory_.get() + (want % kSlots) * kRoom, s.size, s.plain, marked_ ? &s.marks : nullptr};
    }
    // Rather than wait, read a slice here.
    std::uint64_t slice = 0;
    if (claim(slice)) {
      lock.unlock();
      read(slice, scratch_);
      lock.lock();
      continue;
    }
    changed_.wait(lock);
  }
}

std::unique_ptr<ReadAhead> start_read_ahead(const TextPool& pool, Text t, bool tell_plain, bool marked) {
  try {
    return std::make_unique<ReadAhead>(pool, t, tell_plain, marked);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

}  // namespace qv
