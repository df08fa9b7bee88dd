// The progress line on a terminal's standard error: files done of total,
// files per second, time taken and left, and the latest file.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace qv::cli {

class Progress {
 public:
  Progress(bool enabled, std::size_t total);

  // Redraws, at most about ten times a second.
  void Update(std::size_t done, const std::string& current);
  // Removes the line (before anything else is printed on standard error).
  void Erase();

 private:
  bool enabled_;
  std::size_t total_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

// "M:SS" or "H:MM:SS".
std::string Clock(double seconds);

}  // namespace qv::cli
