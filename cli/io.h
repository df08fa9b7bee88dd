// The report file of a run: standard output, written in place, or replaced
// atomically through its links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <quilvane/run.h>

namespace qv::cli {

using quilvane::AtomicFile;
using quilvane::InstallSignalCleanup;
using quilvane::OpenInside;
using quilvane::OpenParent;
using quilvane::SetProgressLineShown;
using quilvane::WriteError;

// Where a report goes.  "-" is standard output.  A FIFO, terminal or other
// character device is written in place, and so is a path whose links pass
// through a descriptor's link in /proc (/dev/stdout).  Anything else is a
// regular file, reached through its links, that is replaced atomically: the
// links stay.
struct ReportTarget {
  enum Kind { kStandardOutput, kInPlace, kReplaced, kRefused } kind = kRefused;
  std::string path;    // what is opened: the link's final target when replaced
  std::string reason;  // why it is refused
};
ReportTarget ResolveReport(const std::string& path);

// Where a chain of symbolic links ends.
struct LinkEnd {
  std::string path;
  bool via_proc = false;  // it stopped at a link kept by /proc
};

// The path that path's chain of symbolic links ends at (path itself when it
// is no link), even when that end does not exist yet; it stops at a link
// kept by /proc.  Or the errno that stopped it.
quilvane::Result<LinkEnd, int> FollowLinks(const std::string& path);

// The report file of a run, whichever kind of target it has.
class ReportFile {
 public:
  ReportFile() = default;
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // path as given to --report; a failed check's reason names it.
  quilvane::Check Open(const std::string& path);
  bool Write(std::string_view bytes);
  quilvane::Check Commit();

 private:
  quilvane::AtomicFile atomic_;
  int dirfd_ = -1;
  int fd_ = -1;  // in place, or standard output
  bool own_fd_ = false;
  int errno_ = 0;
  std::string shown_;
};

}  // namespace qv::cli
