// System calls as the library makes them: one a signal interrupted is made
// again.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace quilvane::detail {

template <class Call>
auto Retried(Call call) {
  auto rc = call();
  while (rc < 0 && errno == EINTR) rc = call();
  return rc;
}

// Linux releases the descriptor even when close is interrupted, so EINTR
// is no failure (and closing again could close another thread's file).
inline int CloseFile(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : -1; }

}  // namespace quilvane::detail
