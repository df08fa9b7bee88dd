// Reading an input whole, within the size limit and the memory budget.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <quilvane/run.h>

namespace quilvane {

namespace {

using Read = Result<std::size_t, ReadFailure>;

Read Fail(bool opening, int code, std::string reason) {
  return Read::Failed(ReadFailure{opening, code, std::move(reason)});
}

std::string TooLarge(std::uint64_t limit, const InputLimits& limits) {
  return "larger than the input size limit of " + SizeText(limit) + " (" + limits.size_option + ")";
}

}  // namespace

std::string ReadFailure::Message() const {
  return opening ? "Could not open input file. (" + reason + ")" : "cannot read: " + reason;
}

std::string SizeText(std::uint64_t bytes) {
  static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (unit < 4 && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + units[unit];
}

Result<int, ReadFailure> OpenSource(const std::string& path) {
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : Retried([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) {
    const int e = errno;
    return Result<int, ReadFailure>::Failed({true, e, std::strerror(e)});
  }
  auto fail = [&](int code, std::string reason) {
    if (!standard_input) ::close(fd);
    return Result<int, ReadFailure>::Failed({false, code, std::move(reason)});
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(errno, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail(EISDIR, std::strerror(EISDIR));
  // A device never ends (/dev/zero) or is not source text; a terminal on
  // standard input is someone typing, and is read.
  if (!standard_input && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
    return fail(ENODEV, "a device, not a source file");
  }
  return fd;
}

namespace {

Read ReadUpTo(const std::string& path, std::uint64_t limit, const InputLimits& limits, std::string& bytes) {
  bytes.clear();
  const bool standard_input = path == "-";
  Result<int, ReadFailure> opened = OpenSource(path);
  if (!opened.ok()) return Read::Failed(std::move(opened.failure()));
  const int fd = opened.value();
  auto fail = [&](int code, std::string reason) {
    if (!standard_input) ::close(fd);
    bytes.clear();
    bytes.shrink_to_fit();
    return Fail(false, code, std::move(reason));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(errno, std::strerror(errno));
  try {
    // A regular file is read into a buffer of its size, and its end is
    // told by a read into a small one: asking the string for more room at
    // the end would copy the whole input into a buffer twice its size.
    std::size_t expected = 0;
    if (S_ISREG(st.st_mode)) {
      if (static_cast<std::uint64_t>(st.st_size) > limit) return fail(EFBIG, TooLarge(limit, limits));
      expected = static_cast<std::size_t>(st.st_size);
      bytes.reserve(expected);
    }
    constexpr std::size_t kChunk = 1 << 16;
    char probe[4096];
    for (;;) {
      const std::size_t used = bytes.size();
      const std::uint64_t room = limit - std::min<std::uint64_t>(limit, used);
      // One byte past the limit tells a too-long stream from one that fits.
      std::size_t want = room >= kChunk ? kChunk : static_cast<std::size_t>(room + 1);
      if (used < expected) want = std::min<std::size_t>(expected - used, room);
      const bool probing = expected > 0 && used >= expected;
      if (probing) want = std::min(want, sizeof probe);
      if (!probing) bytes.resize(used + want);
      const ssize_t n = ::read(fd, probing ? probe : bytes.data() + used, want);
      if (n < 0) {
        bytes.resize(used);
        if (errno == EINTR) continue;
        return fail(errno, std::strerror(errno));
      }
      // A file that grew while it was read goes on in the string.
      if (probing) bytes.append(probe, static_cast<std::size_t>(n));
      bytes.resize(used + static_cast<std::size_t>(n));
      if (n == 0) break;
      if (bytes.size() > limit) return fail(EFBIG, TooLarge(limit, limits));
    }
  } catch (const std::bad_alloc&) {
    return fail(ENOMEM, "out of memory");
  } catch (const std::length_error&) {
    return fail(ENOMEM, "out of memory");
  }
  if (!standard_input) ::close(fd);
  return bytes.size();
}

// Why a file of size bytes is refused, with the figures.
std::string OverBudget(std::uint64_t size, const PeakEstimate& estimate, std::uint64_t budget,
                       const InputLimits& limits) {
  return "its estimated peak memory of " + ApproximateSize(estimate.First(size)) + " (" +
         std::to_string(PeakEstimate::kFactor * estimate.mode_factor) + " x " + ApproximateSize(size) + " + " +
         ApproximateSize(PeakEstimate::kBase) + ") exceeds the memory budget of " + ApproximateSize(budget) + " (" +
         limits.memory_option + ")";
}

}  // namespace

Read ReadSource(const std::string& path, const InputLimits& limits, std::string& bytes) {
  return ReadUpTo(path, limits.max_input_size, limits, bytes);
}

Read ReadWithinBudget(const std::string& path, const InputLimits& limits, const PeakEstimate& estimate,
                      BudgetShare& share, std::string& bytes) {
  const std::uint64_t budget = share.budget().limit();
  std::uint64_t read_limit = limits.max_input_size;
  struct stat st {};
  const bool sized = path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (sized && static_cast<std::uint64_t>(st.st_size) <= read_limit) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (estimate.First(size) > budget) return Fail(false, ENOMEM, OverBudget(size, estimate, budget, limits));
    share.Set(estimate.First(size));
  } else if (!sized) {
    share.Set(budget);
    read_limit = std::min(read_limit, estimate.LargestInput(budget));
  }
  Read read = ReadUpTo(path, read_limit, limits, bytes);
  if (!read.ok()) {
    // A stream stopped by the budget's bound, not by the size limit.
    if (!sized && read_limit < limits.max_input_size && read.failure().code == EFBIG) {
      read.failure().code = ENOMEM;
      read.failure().reason = OverBudget(read_limit + 1, estimate, budget, limits);
    }
    return read;
  }
  share.Set(estimate.First(bytes.size()));
  return read;
}

}  // namespace quilvane
