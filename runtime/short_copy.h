// Copies of the few bytes that markup is made of, without a call: a call
// to memcpy per short run cost more than the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv {

// memcpy of at most 32 bytes, without a call.
inline void copy_upto_32(char* to, const char* from, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    std::uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::uint64_t a[2], b[2];
    std::memcpy(a, from, 16);
    std::memcpy(b, from + n - 16, 16);
    std::memcpy(to, a, 16);
    std::memcpy(to + n - 16, b, 16);
  }
}

// memcpy for the short runs that markup is made of, without a call.
inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n <= 32) {
    copy_upto_32(to, from, n);
  } else {
    std::memcpy(to, from, n);
  }
}

}  // namespace qv
