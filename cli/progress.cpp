#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "cli/io.h"
#include "cli/text.h"

namespace qv::cli {

namespace {

std::size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

std::string Clock(double seconds) {
  const long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

Progress::Progress(bool enabled, std::size_t total)
    : enabled_(enabled && total > 1), total_(total), start_(std::chrono::steady_clock::now()) {
  last_ = start_ - std::chrono::seconds(1);
}

void Progress::Update(std::size_t done, const std::string& current) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  const std::string left = rate > 0 ? Clock(static_cast<double>(total_ - done) / rate) : "-:--";
  constexpr int kBar = 20;
  const int filled = static_cast<int>(kBar * done / (total_ == 0 ? 1 : total_));
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBar - filled), '-') + "] ";
  char counts[128];
  std::snprintf(counts, sizeof counts, "%zu/%zu files  %.1f files/s  %s elapsed  %s left  ", done, total_, rate,
                Clock(elapsed).c_str(), left.c_str());
  line += counts;
  line += Printable(current);
  const std::size_t width = TerminalWidth() - 1;
  if (line.size() > width) line.resize(width);
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  shown_ = true;
  SetProgressLineShown(true);
}

void Progress::Erase() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  shown_ = false;
  SetProgressLineShown(false);
}

}  // namespace qv::cli
