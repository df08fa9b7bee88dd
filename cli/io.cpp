#include "cli/io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace qv::cli {

namespace {

using quilvane::CloseFile;
using quilvane::OpenParent;
using quilvane::Retried;
using quilvane::WriteError;

std::string Reason(int e) { return std::strerror(e); }

// A failed check: its reason is never empty, so it cannot read as a pass.
quilvane::Check Failed(std::string reason) { return quilvane::Check{false, std::move(reason)}; }


// A link kept by /proc for a descriptor (/proc/self/fd/1) names no path to
// replace: what it stands for is written through it.
bool InProc(const std::string& link) {
  const auto slash = link.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
  struct statfs info {};
  return ::statfs(dir.c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

ReportTarget ResolveReport(const std::string& path) {
  ReportTarget target;
  if (path == "-") {
    target.kind = ReportTarget::kStandardOutput;
    return target;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
      target.kind = ReportTarget::kInPlace;
      target.path = path;
    } else {
      target.reason = S_ISDIR(st.st_mode) ? Reason(EISDIR) : "not a regular file, FIFO or character device";
    }
    return target;
  }
  quilvane::Result<LinkEnd, int> end = FollowLinks(path);
  if (!end.ok()) {
    target.reason = Reason(end.failure());
  } else if (end.value().via_proc) {
    target.kind = ReportTarget::kInPlace;
    target.path = path;
  } else {
    target.kind = ReportTarget::kReplaced;
    target.path = std::move(end.value().path);
  }
  return target;
}

quilvane::Result<LinkEnd, int> FollowLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return LinkEnd{std::move(current), false};
    if (InProc(current)) return LinkEnd{std::move(current), true};
    std::string next(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), next.data(), next.size());
    if (n < 0) return quilvane::Result<LinkEnd, int>::Failed(errno);
    next.resize(static_cast<std::size_t>(n));
    const auto slash = current.rfind('/');
    if (next.empty() || next.front() != '/') next = (slash == std::string::npos ? "" : current.substr(0, slash + 1)) + next;
    current = std::move(next);
  }
  return quilvane::Result<LinkEnd, int>::Failed(ELOOP);
}

ReportFile::~ReportFile() {
  atomic_.Abort();
  if (dirfd_ >= 0) ::close(dirfd_);
  if (own_fd_) ::close(fd_);
}

quilvane::Check ReportFile::Open(const std::string& path) {
  shown_ = path == "-" ? "standard output" : path;
  const ReportTarget target = ResolveReport(path);
  switch (target.kind) {
    case ReportTarget::kStandardOutput:
      fd_ = STDOUT_FILENO;
      return {};
    case ReportTarget::kInPlace:
      // Appended: a file behind /dev/stdout keeps what it already holds.
      fd_ = Retried([&] { return ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC); });
      if (fd_ < 0) return Failed(WriteError(shown_, errno));
      own_fd_ = true;
      return {};
    case ReportTarget::kRefused:
      return Failed(shown_ + ": cannot write: " + target.reason);
    case ReportTarget::kReplaced:
      break;
  }
  const quilvane::Result<quilvane::Folder, int> folder = OpenParent(target.path);
  if (!folder.ok()) return Failed(WriteError(shown_, folder.failure()));
  dirfd_ = folder.value().fd;
  return atomic_.Open(dirfd_, folder.value().leaf, shown_);
}

bool ReportFile::Write(std::string_view bytes) {
  if (fd_ < 0) return atomic_.Write(bytes);
  if (errno_ == 0) errno_ = quilvane::WriteAll(fd_, bytes);
  return errno_ == 0;
}

quilvane::Check ReportFile::Commit() {
  if (fd_ < 0) {
    quilvane::Check committed = atomic_.Commit();
    ::close(dirfd_);
    dirfd_ = -1;
    return committed;
  }
  if (own_fd_ && CloseFile(fd_) != 0 && errno_ == 0) errno_ = errno;
  own_fd_ = false;
  fd_ = -1;
  if (errno_ == 0) return {};
  return Failed(WriteError(shown_, errno_));
}

}  // namespace qv::cli
