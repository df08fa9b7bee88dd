#include "cli/inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <thread>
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

// What a path stands for, as the checks compare it: the file it names
// (after its links), by device and inode, and the name it has in its folder,
// with that folder by device and inode too.  "a.vb", "./a.vb" and
// "d/../a.vb" are one input; a hard link is another name, but the same file.
struct PathId {
  std::string key;  // the folder's identity and the name in it
  // The entry itself (lstat), and the file it leads to (stat).
  bool entry_exists = false, file_exists = false;
  struct stat entry {}, file {};
};

// A folder's part of a key: its device and inode.
std::string FolderId(const struct stat& st) { return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino); }

struct Walker {
  const InputOptions& options;
  std::vector<Job>& jobs;
  // Beside each job: its input's identity when the walk saw it already.
  std::vector<PathId>& ids;
  std::vector<std::string>* skipped;
  // The folders on the path from the walked argument down, to stop loops.
  std::set<std::pair<dev_t, ino_t>> open_folders;
  // Each folder walked, as its files' paths spell it, and its identity.
  std::vector<std::pair<std::string, std::string>> folders;

  void Add(std::string path, std::string rel, PathId id = {}) {
    ids.push_back(std::move(id));
    Job job;
    job.output = OutputName(options.mirror ? rel : path);
    job.shown_output = options.mirror ? (fs::path(options.output_dir) / job.output).string() : job.output;
    job.path = std::move(path);
    jobs.push_back(std::move(job));
  }

  void Fail(std::string path, std::string failure) {
    ids.emplace_back();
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
      // A regular file of another name (the documents beside their inputs)
      // is no input: it needs no stat.
      if (entry->d_type == DT_REG && !HasSourceSuffix(name)) continue;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int read_errno = errno;
    std::sort(names.begin(), names.end());
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    const std::string rel_prefix = rel.empty() ? std::string() : rel + "/";
    const std::string folder_id = FolderId(st);
    if (!path.empty()) folders.emplace_back(path.back() == '/' && path.size() > 1 ? path.substr(0, path.size() - 1) : path, folder_id);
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
          // No link: what the walk saw is the input's identity.
          PathId id;
          if (!link) {
            id.key = folder_id + "/" + name;
            id.entry_exists = id.file_exists = true;
            id.entry = id.file = lst;
          }
          Add(child, rel_prefix + name, std::move(id));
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

// Each path costs one lstat; each folder one stat per run, however many
// files share it and however it is written.
class Identities {
 public:
  // A folder whose identity is known already.
  void Known(const std::string& folder, const std::string& key) { folders_.emplace(folder, key); }

  // known: what an lstat of path gave already, when it was made.
  PathId operator()(const std::string& path, const PathId* known = nullptr) {
    PathId id;
    if (known != nullptr) {
      id.entry_exists = known->entry_exists;
      id.entry = known->entry;
    } else {
      id.entry_exists = ::lstat(path.c_str(), &id.entry) == 0;
    }
    id.file_exists = id.entry_exists;
    id.file = id.entry;
    std::string end = path;
    if (id.entry_exists && S_ISLNK(id.entry.st_mode)) {
      id.file_exists = ::stat(path.c_str(), &id.file) == 0;
      // A link that leads nowhere yet names the file an output may make there.
      const quilvane::Result<LinkEnd, int> link_end = FollowLinks(path);
      if (!link_end.ok() || link_end.value().via_proc) {
        id.key = Lexical(link_end.ok() ? link_end.value().path : path);
        return id;
      }
      end = link_end.value().path;
    }
    const auto slash = end.rfind('/');
    const std::string leaf = slash == std::string::npos ? end : end.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") {
      id.key = FolderKey(end);
    } else {
      id.key = FolderKey(slash == std::string::npos ? "." : slash == 0 ? "/" : end.substr(0, slash)) + "/" + leaf;
    }
    return id;
  }

 private:
  // A path that has no folder to stand for it: its absolute, normal spelling.
  static std::string Lexical(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return "=" + (ec ? fs::path(path) : absolute).lexically_normal().string();
  }

  std::string FolderKey(const std::string& folder) {
    if (auto it = folders_.find(folder); it != folders_.end()) return it->second;
    std::string key;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
      key = FolderId(st);
    } else {
      // A folder not made yet: its nearest existing parent and the rest of
      // its spelling, made normal.
      const fs::path normal = fs::path(folder).lexically_normal();
      const fs::path parent = normal.parent_path();
      if (normal.string() != folder && !normal.empty()) {
        key = FolderKey(normal.string());
      } else if (parent.empty() || parent == normal || normal.filename().empty()) {
        key = Lexical(folder);
      } else {
        key = FolderKey(parent.string()) + "/" + normal.filename().string();
      }
    }
    folders_.emplace(folder, key);
    return key;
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

  void Add(const Job& job, const PathId& id) {
    by_path.emplace(id.key, &job);
    if (id.file_exists) by_file.emplace(FileId{id.file.st_dev, id.file.st_ino}, &job);
  }

  // The input that location is, by its name or as a file (the entry there).
  const Job* Find(const PathId& location) const {
    if (auto it = by_path.find(location.key); it != by_path.end()) return it->second;
    if (!location.entry_exists) return nullptr;
    auto it = by_file.find(FileId{location.entry.st_dev, location.entry.st_ino});
    return it == by_file.end() ? nullptr : it->second;
  }
};

// Whether a job is read from a file the checks know.
bool Checked(const Job& job) { return job.failure.empty() && job.path != "-"; }

// What the calls on one listed path found: its entry, the file or folder it
// leads to, and (beside the inputs) its output's entry.
struct Looked {
  PathId input, output;
  bool target_exists = false;
  struct stat target {};
};

void LookUpOne(const InputOptions& options, const std::string& path, Looked& look) {
  if (path == "-") return;
  look.input.entry_exists = ::lstat(path.c_str(), &look.input.entry) == 0;
  look.target = look.input.entry;
  look.target_exists =
      look.input.entry_exists && (!S_ISLNK(look.target.st_mode) || ::stat(path.c_str(), &look.target) == 0);
  if (options.mirror || (look.target_exists && S_ISDIR(look.target.st_mode))) return;
  look.output.entry_exists = ::lstat(OutputName(path).c_str(), &look.output.entry) == 0;
}

// The listed paths looked up on up to options.threads threads: on a run of
// thousands these calls were the larger part of what no worker shares.
std::vector<Looked> LookUp(const InputOptions& options, const std::vector<std::string>& paths) {
  constexpr std::size_t kPerThread = 256;  // fewer are quicker than a thread's start
  std::vector<Looked> looked(paths.size());
  const std::size_t threads =
      std::max<std::size_t>(1, std::min<std::size_t>(options.threads, paths.size() / kPerThread));
  const std::size_t slice = (paths.size() + threads - 1) / threads;
  auto run = [&](std::size_t from) {
    for (std::size_t i = from; i < std::min(paths.size(), from + slice); ++i) LookUpOne(options, paths[i], looked[i]);
  };
  std::vector<std::thread> helpers;
  std::size_t from = slice;
  try {
    for (; from < paths.size(); from += slice) helpers.emplace_back(run, from);
  } catch (const std::exception&) {
    // No more threads (or no memory for one): this one does the rest.
    for (; from < paths.size(); from += slice) run(from);
  }
  run(0);
  for (auto& helper : helpers) helper.join();
  return looked;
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

quilvane::Result<std::vector<std::string>, ListFailure> ReadList(const std::string& list, bool null_separated) {
  using Read = quilvane::Result<std::vector<std::string>, ListFailure>;
  const quilvane::Result<int, quilvane::ReadFailure> opened = quilvane::OpenSource(list);
  if (!opened.ok()) return Read::Failed({kExitFailure, opened.failure().Message()});
  std::vector<std::string> paths;
  std::string reason;
  const int fd = opened.value();
  const char separator = null_separated ? '\0' : '\n';
  const char* const entry_word = null_separated ? "entry " : "line ";
  // PATH_MAX counts the terminating NUL: no longer entry can be opened.
  constexpr std::size_t kLongest = PATH_MAX - 1;
  std::string entry;
  std::size_t number = 1;
  int status = kExitOk;
  auto too_long = [&] {
    reason = entry_word + std::to_string(number) + " is longer than the system's path limit of " +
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
      reason = std::string("cannot read: ") + std::strerror(errno);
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
        reason = "line " + std::to_string(number) + " holds a NUL byte (a list separated by NULs needs -0)";
        status = kExitUsage;
      } else {
        entry += c;
        // Room for the carriage return that finish() drops.
        if (entry.size() > kLongest + 1) too_long();
      }
    }
  }
  if (list != "-") ::close(fd);
  if (status != kExitOk) return Read::Failed({status, std::move(reason)});
  return Read(std::move(paths));
}

std::vector<Job> CollectJobs(const InputOptions& options, std::vector<std::string>* skipped) {
  std::vector<Job> listed;
  std::vector<PathId> walked;
  listed.reserve(options.paths.size());
  walked.reserve(options.paths.size());
  Walker walker{options, listed, walked, skipped, {}, {}};
  // Beside each listed path, what its lstat gave: the one call that tells a
  // folder from a file is also its identity's; and its output's beside it.
  const std::vector<Looked> looked = LookUp(options, options.paths);
  std::vector<std::pair<std::size_t, const Looked*>> entries;
  for (std::size_t k = 0; k < options.paths.size(); ++k) {
    const std::string& path = options.paths[k];
    if (path == "-") {
      walker.Add(path, options.mirror ? MirrorPath(path) : std::string());
      continue;
    }
    const Looked& look = looked[k];
    if (options.walk && look.target_exists && S_ISDIR(look.target.st_mode)) {
      walker.Walk(path, "", look.target);
    } else {
      entries.emplace_back(listed.size(), &look);
      walker.Add(path, options.mirror ? MirrorPath(path) : std::string());
    }
  }

  std::vector<Job> jobs;
  std::vector<PathId> input_ids, output_ids;
  jobs.reserve(listed.size());
  input_ids.reserve(listed.size());
  output_ids.reserve(listed.size());
  Identities identity;
  for (const auto& [folder, key] : walker.folders) identity.Known(folder, key);
  std::unordered_set<std::string> seen;
  std::unordered_map<std::string, std::string> claimed;  // output identity -> first input
  auto entry = entries.begin();
  for (std::size_t i = 0; i < listed.size(); ++i) {
    Job& job = listed[i];
    PathId input = std::move(walked[i]);
    const Looked* known = nullptr;
    if (entry != entries.end() && entry->first == i) known = (entry++)->second;
    if (job.path != "-") {
      if (input.key.empty()) input = identity(job.path, known != nullptr ? &known->input : nullptr);
      if (!seen.insert(input.key).second) continue;
    }
    PathId output;
    if (job.failure.empty()) {
      // Beside the inputs the output's identity serves the check below too.
      if (!options.mirror) output = identity(job.output, known != nullptr ? &known->output : nullptr);
      const std::string key = options.mirror ? fs::path(job.output).lexically_normal().string() : output.key;
      auto [it, fresh] = claimed.emplace(key, job.path);
      if (!fresh) job.failure = "output " + job.shown_output + " is already written for " + it->second;
    }
    jobs.push_back(std::move(job));
    input_ids.push_back(std::move(input));
    output_ids.push_back(std::move(output));
  }
  if (options.writes) {
    // No document replaces an input of the run, whichever comes first.
    InputIndex inputs;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (Checked(jobs[i])) inputs.Add(jobs[i], input_ids[i]);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      Job& job = jobs[i];
      if (!Checked(job)) continue;
      const PathId location = options.mirror ? identity(OutputLocation(job, options)) : output_ids[i];
      if (const Job* input = inputs.Find(location)) {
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
  const PathId target = identity_of(path);
  InputIndex inputs;
  for (const Job& job : jobs) {
    if (Checked(job)) inputs.Add(job, identity_of(job.path));
  }
  // As an input: its name, or the file its links lead to.
  PathId as_file = target;
  as_file.entry_exists = target.file_exists;
  as_file.entry = target.file;
  if (const Job* input = inputs.Find(as_file)) return "the input " + input->path;
  if (!options.writes) return "";
  for (const Job& job : jobs) {
    if (!Checked(job)) continue;
    const PathId location = identity_of(OutputLocation(job, options));
    if (location.key == target.key ||
        (target.file_exists && location.entry_exists && location.entry.st_dev == target.file.st_dev &&
         location.entry.st_ino == target.file.st_ino)) {
      return "the document " + job.shown_output + " of " + job.path;
    }
  }
  return "";
}

}  // namespace qv::cli
