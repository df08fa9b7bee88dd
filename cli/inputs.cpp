#include "cli/inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <quilvane/run.h>

#include "cli/io.h"
#include "cli/status.h"

namespace qv::cli {

namespace fs = std::filesystem;

namespace {

// What a folder entry is, for the note that skips it.
const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

struct Walker {
  const InputOptions& options;
  std::vector<Job>& jobs;
  std::vector<std::string>* skipped;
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
        // A FIFO would block the batch for ever, a device never ends.
        if (S_ISREG(target.st_mode)) {
          Add(child, rel_prefix + name);
        } else if (skipped != nullptr) {
          skipped->push_back(child + ": skipped: " + KindOf(target.st_mode) + ", not a regular file");
        }
      }
    }
    if (read_errno != 0) Fail(path, std::string("cannot read folder: ") + std::strerror(read_errno));
    ::closedir(dir);
    open_folders.erase({st.st_dev, st.st_ino});
  }
};

// One name for one file however it was written: "a.vb", "./a.vb" and
// "d/../a.vb" are the same input.  Each folder is made canonical once: the
// files of a code base share few folders, and making a path canonical asks
// the system about every one of its parts.
class Identities {
 public:
  std::string operator()(const std::string& path) {
    // A link that leads nowhere yet names the file an output may make there.
    quilvane::Result<LinkEnd, int> link_end = FollowLinks(path);
    if (!link_end.ok()) return Whole(path);
    const std::string& end = link_end.value().path;
    if (link_end.value().via_proc) return Whole(end);
    std::error_code ec;
    const fs::path absolute = fs::absolute(end, ec);
    const fs::path leaf = absolute.filename();
    if (ec || leaf.empty() || leaf == "." || leaf == "..") return Whole(end);
    const std::string folder = absolute.parent_path().string();
    auto it = folders_.find(folder);
    if (it == folders_.end()) {
      fs::path canonical = fs::weakly_canonical(folder, ec);
      if (ec) return Whole(end);
      it = folders_.emplace(folder, canonical.string()).first;
    }
    // The leaf is no link (FollowLinks went past every one), so the folder's
    // canonical name and the leaf are the whole path's.
    return (fs::path(it->second) / leaf).string();
  }

 private:
  static std::string Whole(const std::string& end) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(end, ec), ec);
    if (ec) return fs::absolute(end).lexically_normal().string();
    return p.string();
  }

  std::unordered_map<std::string, std::string> folders_;
};

using FileId = std::pair<dev_t, ino_t>;

struct FileIdHash {
  std::size_t operator()(const FileId& id) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.first) * 0x9E3779B97F4A7C15ull ^ id.second);
  }
};

// Where a job's document lands.
std::string OutputLocation(const Job& job, const InputOptions& options) {
  return options.mirror ? (fs::path(options.output_dir) / job.output).string() : job.output;
}

// The inputs of a run by path and by file, to find what would replace one.
struct InputIndex {
  std::unordered_map<std::string, const Job*> by_path;
  std::unordered_map<FileId, const Job*, FileIdHash> by_file;

  InputIndex(const std::vector<Job>& jobs, Identities& identity) {
    for (const Job& job : jobs) {
      if (job.path == "-" || !job.failure.empty()) continue;
      by_path.emplace(identity(job.path), &job);
      struct stat st {};
      if (::stat(job.path.c_str(), &st) == 0) by_file.emplace(FileId{st.st_dev, st.st_ino}, &job);
    }
  }

  // The input that path is, by its name or as a file (st, when it exists).
  const Job* Find(const std::string& identity, const struct stat* st) const {
    if (auto it = by_path.find(identity); it != by_path.end()) return it->second;
    if (st == nullptr) return nullptr;
    auto it = by_file.find(FileId{st->st_dev, st->st_ino});
    return it == by_file.end() ? nullptr : it->second;
  }
};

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

int ReadList(const std::string& list, bool null_separated, std::vector<std::string>& paths, std::string* error) {
  const quilvane::Result<int, quilvane::ReadFailure> opened = quilvane::OpenSource(list);
  if (!opened.ok()) {
    *error = opened.failure().Message();
    return kExitFailure;
  }
  const int fd = opened.value();
  const char separator = null_separated ? '\0' : '\n';
  const char* const entry_word = null_separated ? "entry " : "line ";
  // PATH_MAX counts the terminating NUL: no longer entry can be opened.
  constexpr std::size_t kLongest = PATH_MAX - 1;
  std::string entry;
  std::size_t number = 1;
  int status = kExitOk;
  auto too_long = [&] {
    *error = entry_word + std::to_string(number) + " is longer than the system's path limit of " +
             std::to_string(PATH_MAX) + " bytes";
    status = kExitUsage;
  };
  auto finish = [&] {
    // A list saved with Windows line ends still names the files.
    if (!null_separated && !entry.empty() && entry.back() == '\r') entry.pop_back();
    if (entry.size() > kLongest) return too_long();
    if (!entry.empty()) paths.push_back(std::move(entry));
    entry.clear();
  };
  std::vector<char> buffer(1 << 16);
  while (status == kExitOk) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = std::string("cannot read: ") + std::strerror(errno);
      status = kExitFailure;
      break;
    }
    if (n == 0) {
      finish();
      break;
    }
    for (ssize_t i = 0; i < n && status == kExitOk; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      if (c == separator) {
        finish();
        ++number;
      } else if (c == '\0') {
        // Cut at the NUL, the name would be another file's.
        *error = "line " + std::to_string(number) + " holds a NUL byte (a list separated by NULs needs -0)";
        status = kExitUsage;
      } else {
        entry += c;
        // Room for the carriage return that finish() drops.
        if (entry.size() > kLongest + 1) too_long();
      }
    }
  }
  if (list != "-") ::close(fd);
  return status;
}

std::vector<Job> CollectJobs(const InputOptions& options, std::vector<std::string>* skipped) {
  std::vector<Job> listed;
  Walker walker{options, listed, skipped, {}};
  for (const std::string& path : options.paths) {
    struct stat st {};
    if (options.walk && path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      walker.Walk(path, "", st);
    } else {
      walker.Add(path, MirrorPath(path));
    }
  }

  std::vector<Job> jobs;
  Identities identity;
  std::unordered_set<std::string> seen;
  std::unordered_map<std::string, std::string> claimed;  // output identity -> first input
  for (Job& job : listed) {
    if (job.path != "-" && !seen.insert(identity(job.path)).second) continue;
    if (job.failure.empty()) {
      const std::string key = options.mirror ? fs::path(job.output).lexically_normal().string()
                                             : identity(job.output);
      auto [it, fresh] = claimed.emplace(key, job.path);
      if (!fresh) job.failure = "output " + job.shown_output + " is already written for " + it->second;
    }
    jobs.push_back(std::move(job));
  }
  if (options.writes) {
    // No document replaces an input of the run, whichever comes first.
    const InputIndex inputs(jobs, identity);
    for (Job& job : jobs) {
      if (!job.failure.empty() || job.path == "-") continue;
      const std::string location = OutputLocation(job, options);
      struct stat st {};
      const bool exists = ::lstat(location.c_str(), &st) == 0;
      if (const Job* input = inputs.Find(identity(location), exists ? &st : nullptr)) {
        job.failure = "output " + job.shown_output + " would replace the input " + input->path;
      }
    }
  }
  if (options.shards > 0) {
    std::erase_if(jobs, [&](const Job& job) { return ShardOf(job.path, options.shards) != options.shard - 1; });
  }
  return jobs;
}

std::string ClaimedInRun(const std::vector<Job>& jobs, const InputOptions& options, const std::string& path) {
  Identities identity_of;
  const std::string identity = identity_of(path);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (const Job* input = InputIndex(jobs, identity_of).Find(identity, exists ? &st : nullptr)) {
    return "the input " + input->path;
  }
  if (!options.writes) return "";
  for (const Job& job : jobs) {
    if (!job.failure.empty() || job.path == "-") continue;
    const std::string location = OutputLocation(job, options);
    struct stat out {};
    if (identity_of(location) == identity ||
        (exists && ::lstat(location.c_str(), &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino)) {
      return "the document " + job.shown_output + " of " + job.path;
    }
  }
  return "";
}

}  // namespace qv::cli
