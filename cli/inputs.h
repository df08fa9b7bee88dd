// The list of files one run translates, in the order it reports them: file
// arguments as given, directories walked in sorted order, paths read from a
// list; each with the output it maps to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <quilvane/run.h>

namespace qv::cli {

struct Job {
  std::string path;    // what is read; what reports and messages name
  std::string output;  // the output path: beside the input, or inside the output folder
  std::string shown_output;  // the output path as messages name it
  // Set when the job fails before it is translated (a collision, an
  // unreadable folder): the message after "quilvane: PATH: ".
  std::string failure;
};

struct InputOptions {
  std::vector<std::string> paths;  // files and folders, in order
  bool walk = true;                // folders are searched (off: a folder is an input that fails)
  bool follow = false;             // walk into symbolic links to folders
  bool mirror = false;             // outputs are relative paths for an output folder
  std::string output_dir;          // the output folder as given, for messages
  // A folder never walked (the output folder), by identity; 0 when none.
  std::uint64_t skip_device = 0, skip_inode = 0;
  bool has_skip = false;
  unsigned shard = 0, shards = 0;  // keep the shard-th of shards slices (1-based); 0: all
  bool writes = true;              // documents are written (not --stdout, not --xpath)
  unsigned threads = 1;            // the threads that may look the listed paths up
};

// The jobs for options.  A path seen again is dropped; an input whose output
// another input already claims, or whose output would replace an input of
// the run (the same path, or the same file by device and inode), becomes a
// failing job naming that other input.  A folder walk takes regular files
// and links to them; each other entry with a source name is skipped and
// named in *skipped ("PATH: skipped: WHY"), when skipped is given.
std::vector<Job> CollectJobs(const InputOptions& options, std::vector<std::string>* skipped = nullptr);

// What of the run path would destroy, or "": "the input X" or "the
// document of X" (the same path, or the same file by device and inode).
std::string ClaimedInRun(const std::vector<Job>& jobs, const InputOptions& options, const std::string& path);

// The path of the document for path: its ".vb" suffix (any case) becomes
// ".xml", or ".xml" is added.
std::string OutputName(const std::string& path);

// path made relative for an output folder: relative to the current folder
// when it lies inside it, otherwise with its root and every ".." dropped.
std::string MirrorPath(const std::string& path);

// Whether name ends in ".vb" in any letter case.
bool HasSourceSuffix(const std::string& name);

// Which of shards slices path falls in (0-based), the same on every machine.
unsigned ShardOf(const std::string& path, unsigned shards);

// Why a list of paths was not read: the exit status it ends the run with,
// and the reason.
struct ListFailure {
  int status = 0;  // kExitFailure when it cannot be read; kExitUsage when an entry cannot be a path
  std::string reason;
};

// Reads the paths listed in list ("-": standard input), one a line (a
// carriage return before the line feed is dropped), or separated by NULs
// when null_separated; empty entries are dropped.  The list is read as a
// stream and stops at the first bad entry: one that cannot be read, a line
// that holds a NUL, or one longer than the system's path limit.
quilvane::Result<std::vector<std::string>, ListFailure> ReadList(const std::string& list, bool null_separated);

}  // namespace qv::cli
