// Output files written atomically: the bytes go to a hidden temporary file
// in the target's folder, renamed over the target when complete (a target
// that holds the same bytes already is left alone); a SIGINT or SIGTERM
// removes every temporary file still alive, on whichever thread.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include <quilvane/run.h>

namespace quilvane {

namespace {

// Temporary files alive now, for the signal handlers.  A slot is claimed
// (1), filled, then published (2); the handlers only read published slots,
// and need no lock.
struct TempSlot {
  std::atomic<int> state{0};
  int dirfd = -1;
  char name[64] = {};
};
constexpr std::size_t kSlots = 1024;
std::array<TempSlot, kSlots> g_slots;
std::atomic<unsigned long> g_temp_counter{0};
std::atomic<bool> g_progress_shown{false};
// Set by a handler before it removes the files; a thread that is creating
// one counts itself in g_creating first, so the handler waits for it and
// then sees its file, or it sees g_stopping and creates none.
std::atomic<bool> g_stopping{false};
std::atomic<int> g_creating{0};
// Whether the handler ends the process by the signal itself, or exits with
// g_exit_base + its number (what the tool documents).
std::atomic<bool> g_reraise{false};
std::atomic<bool> g_installed{false};
std::atomic<int> g_exit_base{128};

int ClaimSlot() {
  for (std::size_t i = 0; i < kSlots; ++i) {
    int free = 0;
    if (g_slots[i].state.compare_exchange_strong(free, 1)) return static_cast<int>(i);
  }
  return -1;
}

void SignalCleanup(int sig) {
  g_stopping.store(true);
  // A creation in progress on another thread ends within a system call; the
  // wait is bounded all the same.
  for (int i = 0; i < 20000 && g_creating.load() != 0; ++i) {
    const struct timespec pause_for {0, 100000};
    ::nanosleep(&pause_for, nullptr);
  }
  for (auto& slot : g_slots) {
    if (slot.state.load() == 2) ::unlinkat(slot.dirfd, slot.name, 0);
  }
  if (g_progress_shown.load()) {
    const char erase[] = "\r\x1b[K";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, erase, sizeof erase - 1);
  }
  if (g_reraise.load()) {
    // Nobody asked for an exit status: the process ends of the signal, as
    // it would have without the handler.
    ::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
  }
  ::_exit(g_exit_base.load() + sig);
}

void Install(bool reraise) {
  // The tool's own call comes first, and stays.
  if (reraise && g_installed.exchange(true)) return;
  g_installed.store(true);
  g_reraise.store(reraise);
  struct sigaction action {};
  action.sa_handler = SignalCleanup;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  for (const int sig : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    // A caller's own handler, or an ignored signal, is left alone.
    if (reraise && (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

// A user of the writer that installed nothing (the host's translator class)
// still leaves no temporary file when the signal kills the process.
void EnsureSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] { Install(true); });
}


std::string Reason(int e) { return std::strerror(e); }

// A failed check: its reason is never empty, so it cannot read as a pass.
Check Failed(const std::string& shown, int e) { return Check{false, WriteError(shown, e)}; }

}  // namespace

int CloseFile(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : -1; }

int WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno != EINTR) return errno;
      continue;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

void SetProgressLineShown(bool shown) { g_progress_shown.store(shown); }

void InstallSignalCleanup(int exit_status_base) {
  g_exit_base.store(exit_status_base);
  Install(false);
}

std::string WriteError(const std::string& shown, int e) { return shown + ": cannot write: " + Reason(e); }

AtomicFile::AtomicFile() = default;

AtomicFile::~AtomicFile() { Abort(); }

namespace {

// The writer's buffer, and the runs of an old target read to compare.
constexpr std::size_t kFileBuffer = 1 << 18;
// A run this long goes out as it is: copying it into the buffer cost the
// writing thread of a long document more than the calls it saved.
constexpr std::size_t kDirectWrite = 1 << 15;

// The process's id for temporary names, asked of the system once per
// process (a forked child asks again).
std::atomic<long> g_pid{0};

long ProcessId() {
  static const int registered = ::pthread_atfork(nullptr, nullptr, [] { g_pid.store(0); });
  (void)registered;
  long pid = g_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = static_cast<long>(::getpid());
    g_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

}  // namespace

Check AtomicFile::Open(int dirfd, std::string name, std::string shown) {
  Abort();
  dirfd_ = dirfd;
  name_ = std::move(name);
  shown_ = std::move(shown);
  errno_ = 0;
  matched_ = 0;
  unchanged_ = false;
  EnsureSignalCleanup();
  // Room for the name first: nothing may throw between the block of the
  // signals and their release.
  temp_.reserve(64);
  buffer_.reserve(kFileBuffer);
  // A regular file there already is compared with; anything else (a link, a
  // folder, a device) is replaced, or refused by the rename, as before.
  struct stat st {};
  if (keep_unchanged_ && ::fstatat(dirfd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    if (!old_bytes_) old_bytes_ = std::make_unique_for_overwrite<char[]>(kFileBuffer);
    // Should it be another file by now, its bytes differ, or cannot be read
    // (a FIFO): it is then replaced, as any target.
    old_fd_ = Retried([&] {
      return ::openat(dirfd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    old_size_ = static_cast<std::uint64_t>(st.st_size);
    // Unreadable: no comparison, the file is written as before.
    if (old_fd_ >= 0) return {};
  }
  const int e = CreateTemp();
  if (e != 0) {
    Abort();
    return Failed(shown_, e);
  }
  return {};
}

int AtomicFile::CreateTemp() {
  // The handlers never run on this thread while it creates the file (they
  // would wait for it); another thread's handler waits until it is listed.
  sigset_t stop_signals, old_mask;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stop_signals, &old_mask);
  g_creating.fetch_add(1);
  if (g_stopping.load()) {
    // The process is ending: create nothing, and wait for the handler's exit.
    g_creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    for (;;) ::pause();
  }
  slot_ = ClaimSlot();
  const long pid = ProcessId();
  for (int attempt = 0; attempt < 64; ++attempt) {
    char temp[64];
    std::snprintf(temp, sizeof temp, ".qv-%lx-%lx.tmp", static_cast<unsigned long>(pid), g_temp_counter.fetch_add(1));
    temp_ = temp;
    if (slot_ >= 0) {
      TempSlot& slot = g_slots[static_cast<std::size_t>(slot_)];
      slot.dirfd = dirfd_;
      std::memcpy(slot.name, temp, sizeof slot.name);
      // Published before the file exists, so no moment leaves it unlisted.
      slot.state.store(2);
    }
    fd_ = Retried([&] { return ::openat(dirfd_, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666); });
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  const int open_errno = fd_ >= 0 ? 0 : errno;
  g_creating.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return open_errno;
}

void AtomicFile::CloseOld() {
  if (old_fd_ >= 0) ::close(old_fd_);
  old_fd_ = -1;
}

bool AtomicFile::Same(std::string_view bytes) {
  if (bytes.size() > old_size_ - matched_) return false;
  std::uint64_t at = matched_;
  while (!bytes.empty()) {
    const std::size_t want = std::min(bytes.size(), kFileBuffer);
    const ssize_t got = Retried([&] { return ::pread(old_fd_, old_bytes_.get(), want, static_cast<off_t>(at)); });
    if (got <= 0) return false;
    const auto n = static_cast<std::size_t>(got);
    if (std::memcmp(old_bytes_.get(), bytes.data(), n) != 0) return false;
    bytes.remove_prefix(n);
    at += n;
  }
  matched_ = at;
  return true;
}

bool AtomicFile::Diverge() {
  if (const int e = CreateTemp(); e != 0) {
    errno_ = e;
    CloseOld();
    return false;
  }
  // The part that agreed was never written: it comes from the old file.
  for (std::uint64_t at = 0; at < matched_ && errno_ == 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(matched_ - at, kFileBuffer));
    const ssize_t got = Retried([&] { return ::pread(old_fd_, old_bytes_.get(), want, static_cast<off_t>(at)); });
    if (got <= 0) {
      errno_ = got < 0 ? errno : EIO;  // the old file shrank under us
      break;
    }
    errno_ = quilvane::WriteAll(fd_, std::string_view(old_bytes_.get(), static_cast<std::size_t>(got)));
    at += static_cast<std::uint64_t>(got);
  }
  CloseOld();
  return errno_ == 0;
}

bool AtomicFile::Put(std::string_view bytes) {
  if (errno_ != 0) return false;
  if (old_fd_ >= 0) {
    if (Same(bytes)) return true;
    if (!Diverge()) return false;
  }
  return WriteAll(bytes);
}

bool AtomicFile::Flush() {
  const bool ok = buffer_.empty() || Put(buffer_);
  buffer_.clear();
  return ok;
}

bool AtomicFile::WriteAll(std::string_view bytes) {
  if (errno_ == 0) errno_ = quilvane::WriteAll(fd_, bytes);
  return errno_ == 0;
}

bool AtomicFile::Write(std::string_view bytes) {
  if ((fd_ < 0 && old_fd_ < 0) || errno_ != 0) return false;
  if (bytes.size() >= kDirectWrite) return Flush() && Put(bytes);
  if (buffer_.size() + bytes.size() > buffer_.capacity() && !Flush()) return false;
  buffer_.append(bytes);
  return true;
}

Check AtomicFile::Commit() {
  if (fd_ < 0 && old_fd_ < 0) return Failed(shown_, errno_ != 0 ? errno_ : EBADF);
  Flush();
  if (old_fd_ >= 0 && errno_ == 0) {
    if (matched_ == old_size_) {
      // The target holds the document already: it stays as it is.
      CloseOld();
      buffer_.clear();
      unchanged_ = true;
      return {};
    }
    Diverge();
  }
  if (fd_ < 0) {
    const int e = errno_ != 0 ? errno_ : EBADF;
    Abort();
    return Failed(shown_, e);
  }
  if (CloseFile(fd_) != 0 && errno_ == 0) errno_ = errno;
  fd_ = -1;
  if (errno_ == 0 && Retried([&] { return ::renameat(dirfd_, temp_.c_str(), dirfd_, name_.c_str()); }) != 0) {
    errno_ = errno;
  }
  const int e = errno_;
  if (e != 0) {
    // The descriptor is closed already, so Abort() alone would leave the file.
    ::unlinkat(dirfd_, temp_.c_str(), 0);
    Abort();
    return Failed(shown_, e);
  }
  if (slot_ >= 0) g_slots[static_cast<std::size_t>(slot_)].state.store(0);
  slot_ = -1;
  return {};
}

Check AtomicFile::CommitWith(std::string_view rest) {
  Write(rest);  // a failed write is told by Commit
  return Commit();
}

void AtomicFile::Abort() {
  CloseOld();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlinkat(dirfd_, temp_.c_str(), 0);
  }
  if (slot_ >= 0) g_slots[static_cast<std::size_t>(slot_)].state.store(0);
  slot_ = -1;
  buffer_.clear();
}

Result<Folder, int> OpenParent(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = Retried([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return Result<Folder, int>::Failed(errno);
  return Folder{fd, slash == std::string::npos ? path : path.substr(slash + 1)};
}

Result<int, int> OpenInside(int root, const std::string& rel) {
  // The first part is opened from root itself; root alone is duplicated.
  int dir = root;
  std::size_t start = 0;
  while (dir >= 0 && start < rel.size()) {
    auto end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string part = rel.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    auto open_part = [&] { return ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); };
    int next = Retried(open_part);
    if (next < 0 && errno == ENOENT) {
      // Another worker may make it at the same moment: that is fine too.
      if (Retried([&] { return ::mkdirat(dir, part.c_str(), 0777); }) == 0 || errno == EEXIST) next = Retried(open_part);
    }
    const int e = errno;
    if (dir != root) ::close(dir);
    dir = next;
    errno = e;
  }
  if (dir == root) dir = ::dup(root);
  if (dir < 0) return Result<int, int>::Failed(errno);
  return dir;
}


Check WriteFileAtomically(const std::string& path, std::string_view bytes, bool keep_unchanged) {
  const Result<Folder, int> folder = OpenParent(path);
  if (!folder.ok()) return Failed(path, folder.failure());
  AtomicFile file;
  file.KeepUnchanged(keep_unchanged);
  Check done = file.Open(folder.value().fd, folder.value().leaf, path);
  if (done.ok()) done = file.CommitWith(bytes);
  file.Abort();
  ::close(folder.value().fd);
  return done;
}

}  // namespace quilvane
