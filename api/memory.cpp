#include <quilvane/run.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

namespace quilvane {

namespace {

// A small file of the system, whole ("" when it cannot be read).  Read
// without iostreams: every run of the tool reads these, and a file stream's
// set-up costs more than the reads.
std::string ReadAllOf(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > (1u << 20)) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string ReadSmallFile(const std::string& path) {
  std::string text = ReadAllOf(path);
  text.resize(std::min(text.size(), text.find('\n')));
  return text;
}

// The first line of a file of this process's control group, "" when none:
// v2_file in its v2 group, else v1_file in its v1 group of v1_controller.
std::string ControlGroupFile(const std::string& v2_file, const std::string& v1_controller,
                             const std::string& v1_file) {
  const std::string groups = ReadAllOf("/proc/self/cgroup");
  for (std::size_t at = 0, end = 0; at < groups.size(); at = end + 1) {
    end = std::min(groups.size(), groups.find('\n', at));
    const std::string line = groups.substr(at, end - at);
    // "0::/path" (v2) or "N:memory:/path" or "N:cpu,memory:/path" (v1).
    const auto first = line.find(':');
    const auto second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {
      std::string text = ReadSmallFile("/sys/fs/cgroup" + path + "/" + v2_file);
      if (text.empty()) text = ReadSmallFile("/sys/fs/cgroup/" + v2_file);
      if (!text.empty()) return text;
    } else if (("," + controllers + ",").find("," + v1_controller + ",") != std::string::npos) {
      // A v1 controller may be mounted under a joint name (cpu,cpuacct).
      for (const std::string& mount : {v1_controller, controllers}) {
        std::string text = ReadSmallFile("/sys/fs/cgroup/" + mount + path + "/" + v1_file);
        if (text.empty()) text = ReadSmallFile("/sys/fs/cgroup/" + mount + "/" + v1_file);
        if (!text.empty()) return text;
      }
    }
  }
  return "";
}

}  // namespace

std::uint64_t MemoryLimitFrom(std::uint64_t physical, const std::string& cgroup_limit) {
  std::uint64_t limit = physical / 2;
  unsigned long long group = 0;
  char extra = 0;
  if (std::sscanf(cgroup_limit.c_str(), "%llu%c", &group, &extra) == 1 && group > 0) {
    limit = std::min<std::uint64_t>(limit, group);
  }
  return limit;
}

std::uint64_t DefaultMemoryLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  const std::uint64_t physical =
      pages > 0 && page_size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) : 0;
  return MemoryLimitFrom(physical, ControlGroupFile("memory.max", "memory", "memory.limit_in_bytes"));
}

unsigned JobsFrom(unsigned usable, const std::string& cpu_quota) {
  unsigned jobs = std::max(1u, usable);
  // "QUOTA PERIOD" (v2 cpu.max; "max PERIOD" is none) or v1's two figures
  // joined as "QUOTA PERIOD" (a quota of -1 is none).
  long long quota = 0, period = 0;
  if (std::sscanf(cpu_quota.c_str(), "%lld %lld", &quota, &period) == 2 && quota > 0 && period > 0) {
    const long long cores = (quota + period - 1) / period;
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(std::max(1LL, std::min<long long>(cores, jobs))));
  }
  return jobs;
}

unsigned DefaultJobs() {
  unsigned usable = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    usable = static_cast<unsigned>(CPU_COUNT(&set));
  }
  std::string quota = ControlGroupFile("cpu.max", "cpu", "cpu.cfs_quota_us");
  if (quota.find(' ') == std::string::npos && !quota.empty()) {
    quota += " " + ControlGroupFile("cpu.max", "cpu", "cpu.cfs_period_us");
  }
  return JobsFrom(usable, quota);
}

std::uint64_t PeakEstimate::First(std::uint64_t bytes) const { return kBase + kFactor * mode_factor * bytes; }

std::uint64_t PeakEstimate::Worst(std::uint64_t bytes) const { return kBase + kWorstFactor * mode_factor * bytes; }

std::uint64_t PeakEstimate::LargestInput(std::uint64_t budget) const {
  return budget <= kBase ? 0 : (budget - kBase) / (kFactor * mode_factor);
}

std::uint64_t PeakEstimate::ArenaShare(std::uint64_t estimate, std::uint64_t bytes, unsigned mode_factor) {
  // The source itself, then about 0.4 of the texts again for the reader's
  // stack and the rest; a held document takes the part of mode_factor.
  const std::uint64_t fixed = PeakEstimate::kBase / 2 + bytes;
  if (estimate <= fixed) return 1;
  return std::max<std::uint64_t>(1, (estimate - fixed) * 5 / 7 / mode_factor);
}

std::string ApproximateSize(std::uint64_t bytes) {
  static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (unit < 4 && value >= 1024) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  else if (value < 10) std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  else std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
  return text;
}

void MemoryBudget::Acquire(std::uint64_t bytes) {
  bytes = std::min(bytes, limit_);
  std::unique_lock lock(mutex_);
  const unsigned long ticket = next_ticket_++;
  queue_.push_back(ticket);
  changed_.wait(lock, [&] { return queue_.front() == ticket && held_ + bytes <= limit_; });
  queue_.pop_front();
  held_ += bytes;
  changed_.notify_all();
}

void MemoryBudget::Release(std::uint64_t bytes) {
  bytes = std::min(bytes, limit_);
  std::lock_guard lock(mutex_);
  held_ -= std::min(held_, bytes);
  changed_.notify_all();
}

void BudgetShare::Set(std::uint64_t bytes) {
  if (budget_ == nullptr || bytes == bytes_) return;
  bytes = std::min(bytes, budget_->limit());
  if (bytes < bytes_) {
    budget_->Release(bytes_ - bytes);
  } else {
    // Give back first, then wait in line for the whole: two workers that
    // each hold part and wait for more can never block each other.
    budget_->Release(bytes_);
    bytes_ = 0;
    budget_->Acquire(bytes);
  }
  bytes_ = bytes;
}

}  // namespace quilvane
