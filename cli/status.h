// The tool's exit statuses, every one of them: main, the batch, the list
// reader and the signal handler return these.  The manual page (EXIT STATUS),
// the README and --help tell the same list.
#pragma once

namespace qv::cli {

enum ExitStatus : int {
  kExitOk = 0,       // every file gave a document
  kExitFailure = 1,  // some file gave none, or an output could not be written
  kExitUsage = 2,    // a usage error, a bad --files-from entry, or a schema that cannot be loaded
  // With --xpath or --xpath-source:
  kExitMatched = 0,       // something matched
  kExitNoMatch = 1,       // nothing matched
  kExitQueryFailure = 2,  // some file failed, or an output could not be written
  // Ended by a signal (SIGINT 130, SIGTERM 143), the temporaries removed:
  // this plus the signal's number.
  kExitSignalBase = 128,
};

}  // namespace qv::cli
