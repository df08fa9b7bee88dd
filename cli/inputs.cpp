#include "cli/inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qv::cli {

namespace fs = std::filesystem;

namespace {

struct Walker {
  const InputOptions& options;
  std::vector<Job>& jobs;
  // The folders on the path from the walked argument down, to stop loops.
  std::set<std::pair<dev_t, ino_t>> open_folders;

  void Add(std::string path, std::string rel) {
    Job job;
    job.output = OutputName(options.mirror ? rel : path);
    job.shown_output = options.mirror ? (fs::path(options.output_dir) / job.output).string() : job.output;
    job.path = std::move(path);
    jobs.push_back(std::move(job));
  }

  void Fail(std::string path, std::string failure) {
    Job job;
    job.path = std::move(path);
    job.failure = std::move(failure);
    jobs.push_back(std::move(job));
  }

  // path is what names the folder, rel its place below the argument.
  void Walk(const std::string& path, const std::string& rel, const struct stat& st) {
    if (!open_folders.insert({st.st_dev, st.st_ino}).second) return;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      Fail(path, std::string("cannot read folder: ") + std::strerror(errno));
      open_folders.erase({st.st_dev, st.st_ino});
      return;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int read_errno = errno;
    std::sort(names.begin(), names.end());
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    const std::string rel_prefix = rel.empty() ? std::string() : rel + "/";
    for (const std::string& name : names) {
      const std::string child = prefix + name;
      struct stat lst {};
      if (::fstatat(::dirfd(dir), name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
        if (HasSourceSuffix(name)) Fail(child, std::string("cannot read: ") + std::strerror(errno));
        continue;
      }
      struct stat target = lst;
      const bool link = S_ISLNK(lst.st_mode);
      if (link && ::fstatat(::dirfd(dir), name.c_str(), &target, 0) != 0) {
        // A dangling link to a source file is still a file the user expects.
        if (HasSourceSuffix(name)) Add(child, rel_prefix + name);
        continue;
      }
      if (S_ISDIR(target.st_mode)) {
        if (link && !options.follow) continue;
        if (options.has_skip && target.st_dev == options.skip_device && target.st_ino == options.skip_inode) {
          continue;
        }
        Walk(child, rel_prefix + name, target);
      } else if (HasSourceSuffix(name)) {
        Add(child, rel_prefix + name);
      }
    }
    if (read_errno != 0) Fail(path, std::string("cannot read folder: ") + std::strerror(read_errno));
    ::closedir(dir);
    open_folders.erase({st.st_dev, st.st_ino});
  }
};

// One name for one file however it was written: "a.vb", "./a.vb" and
// "d/../a.vb" are the same input.
std::string Identity(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return fs::absolute(path).lexically_normal().string();
  return p.string();
}

}  // namespace

bool HasSourceSuffix(const std::string& name) {
  if (name.size() <= 3) return false;
  const std::string tail = name.substr(name.size() - 3);
  return tail[0] == '.' && (tail[1] == 'v' || tail[1] == 'V') && (tail[2] == 'b' || tail[2] == 'B');
}

std::string OutputName(const std::string& path) {
  return (HasSourceSuffix(path) ? path.substr(0, path.size() - 3) : path) + ".xml";
}

std::string MirrorPath(const std::string& path) {
  fs::path p(path);
  if (p.is_absolute()) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    const fs::path rel = ec ? fs::path() : p.lexically_normal().lexically_relative(cwd);
    if (!rel.empty() && *rel.begin() != "..") p = rel;
  }
  fs::path out;
  for (const fs::path& part : p.lexically_normal().relative_path()) {
    if (part == ".." || part == "." || part.empty()) continue;
    out /= part;
  }
  return out.string();
}

unsigned ShardOf(const std::string& path, unsigned shards) {
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return static_cast<unsigned>(hash % shards);
}

std::vector<std::string> SplitList(const std::string& text, bool null_separated) {
  const char separator = null_separated ? '\0' : '\n';
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    // A list saved with Windows line ends still names the files.
    if (!null_separated && stop > start && text[stop - 1] == '\r') --stop;
    if (stop > start) paths.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return paths;
}

std::vector<Job> CollectJobs(const InputOptions& options) {
  std::vector<Job> listed;
  Walker walker{options, listed, {}};
  for (const std::string& path : options.paths) {
    struct stat st {};
    if (options.walk && path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      walker.Walk(path, "", st);
    } else {
      walker.Add(path, MirrorPath(path));
    }
  }

  std::vector<Job> jobs;
  std::unordered_set<std::string> seen;
  std::unordered_map<std::string, std::string> claimed;  // output identity -> first input
  for (Job& job : listed) {
    if (job.path != "-" && !seen.insert(Identity(job.path)).second) continue;
    if (job.failure.empty()) {
      const std::string key = options.mirror ? fs::path(job.output).lexically_normal().string()
                                             : Identity(job.output);
      auto [it, fresh] = claimed.emplace(key, job.path);
      if (!fresh) job.failure = "output " + job.shown_output + " is already written for " + it->second;
    }
    jobs.push_back(std::move(job));
  }
  if (options.shards > 0) {
    std::erase_if(jobs, [&](const Job& job) { return ShardOf(job.path, options.shards) != options.shard - 1; });
  }
  return jobs;
}

}  // namespace qv::cli
