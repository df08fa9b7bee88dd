// libxml2's process-wide set-up, done once for every checker in this library.
#pragma once

namespace quilvane::detail {

// Sets up libxml2's global state and the type tables that schema parsing
// registers.  libxml2 does this lazily on first use, which is not safe when
// threads start at once (two threads each register a table and one leaks).
void initialise_libxml();

}  // namespace quilvane::detail
