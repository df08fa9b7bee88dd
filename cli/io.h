// Files as the tool writes them: outputs written atomically through a
// temporary file that a SIGINT or SIGTERM removes before the process ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::cli {

// Installs the SIGINT and SIGTERM handlers that remove every live temporary
// file and end the process with status 128 + the signal's number.
void InstallSignalCleanup();
// Whether a progress line stands on standard error, for the handlers to erase.
void SetProgressLineShown(bool shown);

// One output file being written: bytes go to a hidden temporary file in the
// target's folder, which Commit renames over the target.  The temporary file
// is removed by Abort, by the destructor and by the signal handlers.
class AtomicFile {
 public:
  AtomicFile();
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // dirfd is the target's folder (kept open by the caller until Commit or
  // Abort); name is the target's name inside it; shown names it in messages.
  bool Open(int dirfd, std::string name, std::string shown, std::string* error);
  // Buffered; false once a write has failed (the error is kept for Commit).
  bool Write(std::string_view bytes);
  bool Commit(std::string* error);
  void Abort();

 private:
  bool Flush();
  bool WriteAll(std::string_view bytes);

  int dirfd_ = -1;
  int fd_ = -1;
  int slot_ = -1;
  int errno_ = 0;
  std::string name_;
  std::string temp_;
  std::string shown_;
  std::string buffer_;
};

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

// The path that path's chain of symbolic links ends at (path itself when it
// is no link), even when that end does not exist yet; stops at a link kept
// by /proc, setting *via_proc.  0, or the errno that stopped it.
int FollowLinks(const std::string& path, std::string* final, bool* via_proc);

// The report file of a run, whichever kind of target it has.
class ReportFile {
 public:
  ReportFile() = default;
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // path as given to --report; messages name it.
  bool Open(const std::string& path, std::string* error);
  bool Write(std::string_view bytes);
  bool Commit(std::string* error);

 private:
  AtomicFile atomic_;
  int dirfd_ = -1;
  int fd_ = -1;  // in place, or standard output
  bool own_fd_ = false;
  int errno_ = 0;
  std::string shown_;
};

// Opens the folder that holds path (the current one for a bare name) and
// returns its descriptor, with the leaf name in *leaf; -1 and errno on failure.
int OpenParent(const std::string& path, std::string* leaf);

// Opens (creating as needed) the folder rel inside the folder root, never
// following a symbolic link on the way; -1 and errno on failure.
int OpenInside(int root, const std::string& rel);

// "X: cannot write: REASON" text for errno e.
std::string WriteError(const std::string& shown, int e);

}  // namespace qv::cli
