// The wrapped system calls: each counts itself and, when it is the chosen
// one, fails with the chosen errno instead of (for close: after) its work.
#include "io_hook.h"

#include <fcntl.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>

extern "C" {
ssize_t __real_read(int fd, void* buffer, std::size_t size);
ssize_t __real_pread(int fd, void* buffer, std::size_t size, off_t at);
ssize_t __real_write(int fd, const void* buffer, std::size_t size);
int __real_open(const char* path, int flags, ...);
int __real_openat(int dirfd, const char* path, int flags, ...);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat(int from_dir, const char* from, int to_dir, const char* to);
}

namespace qv::testing::io {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<bool> g_fired{false};
std::atomic<bool> g_read_only_close{false};
std::atomic<int> g_kind{0};
std::atomic<long> g_nth{0};
std::atomic<int> g_error{0};
std::array<std::atomic<long>, kCalls> g_seen{};

}  // namespace

const char* Name(Call call) {
  static const char* const names[] = {"read", "write", "open", "close", "rename"};
  return names[static_cast<int>(call)];
}

void Arm(Call kind, long nth, int error) {
  g_armed.store(false);
  for (auto& seen : g_seen) seen.store(0);
  g_fired.store(false);
  g_read_only_close.store(false);
  g_kind.store(static_cast<int>(kind));
  g_nth.store(nth);
  g_error.store(error);
  g_armed.store(true);
}

std::array<long, kCalls> Disarm() {
  g_armed.store(false);
  std::array<long, kCalls> counts{};
  for (int i = 0; i < kCalls; ++i) counts[i] = g_seen[i].load();
  return counts;
}

bool Fired() { return g_fired.load(); }

bool FiredOnReadOnlyClose() { return g_read_only_close.load(); }

void NoteReadOnlyClose(bool read_only) { g_read_only_close.store(read_only); }

void NoteReadOnlyClose(bool read_only);

// The errno this call fails with, or 0 when it goes through.
int Failure(Call call) {
  if (!g_armed.load(std::memory_order_acquire)) return 0;
  const int kind = static_cast<int>(call);
  const long n = g_seen[kind].fetch_add(1) + 1;
  if (kind != g_kind.load() || n != g_nth.load()) return 0;
  g_fired.store(true);
  return g_error.load();
}

}  // namespace qv::testing::io

using qv::testing::io::Call;
using qv::testing::io::Failure;
using qv::testing::io::NoteReadOnlyClose;

namespace {

// The mode argument exists only when the flags create a file.
mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t size) {
  if (const int e = Failure(Call::Read)) return errno = e, -1;
  return __real_read(fd, buffer, size);
}

// A read at an offset (an existing output compared with the new document)
// counts as a read.
extern "C" ssize_t __wrap_pread(int fd, void* buffer, std::size_t size, off_t at) {
  if (const int e = Failure(Call::Read)) return errno = e, -1;
  return __real_pread(fd, buffer, size, at);
}

extern "C" ssize_t __wrap_write(int fd, const void* buffer, std::size_t size) {
  if (const int e = Failure(Call::Write)) return errno = e, -1;
  return __real_write(fd, buffer, size);
}

extern "C" int __wrap_open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (const int e = Failure(Call::Open)) return errno = e, -1;
  return __real_open(path, flags, mode);
}

extern "C" int __wrap_openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (const int e = Failure(Call::Open)) return errno = e, -1;
  return __real_openat(dirfd, path, flags, mode);
}

extern "C" int __wrap_close(int fd) {
  const int e = Failure(Call::Close);
  if (e != 0) NoteReadOnlyClose((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY);
  const int rc = __real_close(fd);
  if (e != 0) return errno = e, -1;
  return rc;
}

extern "C" int __wrap_rename(const char* from, const char* to) {
  if (const int e = Failure(Call::Rename)) return errno = e, -1;
  return __real_rename(from, to);
}

extern "C" int __wrap_renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if (const int e = Failure(Call::Rename)) return errno = e, -1;
  return __real_renameat(from_dir, from, to_dir, to);
}
