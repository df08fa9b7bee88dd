#include "host/framework.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include <libxml/xmlsave.h>

namespace qv {

Result::Result(Result&& other) noexcept {
  std::lock_guard lock(other.mutex_);
  entries_ = std::move(other.entries_);
  listener_ = std::move(other.listener_);
}

void Result::AddLogEntry(LevelEnum level, std::string message) {
  Add(LogEntry{level, std::move(message), {}, 0, false});
}

void Result::AddLogEntry(LevelEnum level, std::string message, std::string fileName, int line) {
  Add(LogEntry{level, std::move(message), std::move(fileName), line, true});
}

void Result::Add(LogEntry entry) {
  std::shared_ptr<const LogListener> listener;
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    listener = listener_;
  }
  // Outside the lock, so a listener may read the log.
  if (listener) (*listener)(entry);
}

std::vector<LogEntry> Result::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::size_t Result::EntryCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void Result::SetListener(LogListener listener) {
  auto shared = listener ? std::make_shared<const LogListener>(std::move(listener)) : nullptr;
  std::lock_guard lock(mutex_);
  listener_ = std::move(shared);
}

Counter::Counter(Counter&& other) noexcept {
  std::lock_guard lock(other.mutex_);
  values_ = std::move(other.values_);
}

void Counter::Set(const std::string& name, std::int32_t value) {
  std::lock_guard lock(mutex_);
  values_[name] = value;
}

std::int32_t Counter::Get(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(name);
  return it == values_.end() ? 0 : it->second;
}

std::int32_t Counter::Add(const std::string& name, std::int32_t delta) {
  std::lock_guard lock(mutex_);
  return values_[name] += delta;
}

std::map<std::string, std::int32_t> Counter::Values() const {
  std::lock_guard lock(mutex_);
  return values_;
}

namespace {

std::string ErrnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

ProgressEvents::Subscription::Subscription(ProgressEvents& events, Handler handler) : events_(events) {
  auto shared = std::make_shared<const Handler>(std::move(handler));
  std::lock_guard lock(events_.mutex_);
  id_ = events_.next_id_++;
  events_.handlers_.emplace(id_, std::move(shared));
}

ProgressEvents::Subscription::~Subscription() {
  std::lock_guard lock(events_.mutex_);
  events_.handlers_.erase(id_);
}

void ProgressEvents::Raise(const XMLVisitorEventArgs& e) const {
  std::vector<std::shared_ptr<const Handler>> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, handler] : handlers_) handlers.push_back(handler);
  }
  for (const auto& handler : handlers) {
    if (*handler) (*handler)(e);
  }
}

XMLVisitor::XMLVisitor(std::string inputFile, IntermediateResult& result)
    : inputFile(std::move(inputFile)),
      result(result),
      errorCounter(result.ErrorCounter()),
      warningCounter(result.WarningCounter()) {}

bool XMLVisitor::ProcessFile() {
  if (outputFile.empty()) outputFile = ReplaceSuffix(inputFile, inputSuffix(), outputSuffix());
  const bool read = ReadData();
  const bool processed = ProcessData();
  if (!doc) return false;
  if (!WriteOutput(DocumentText())) {
    result.AddLogEntry(LevelEnum::Failure, "Could not write output file.", outputFile, 0);
    return false;
  }
  return read && processed;
}

std::string XMLVisitor::DocumentText() const {
  if (!doc) return {};
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc.get(), &bytes, &size, "UTF-8");
  std::string text(reinterpret_cast<const char*>(bytes), bytes ? static_cast<std::size_t>(size) : 0);
  xmlFree(bytes);
  return text;
}

bool XMLVisitor::WriteOutput(std::string_view bytes) {
  if (sink_) return sink_(bytes);
  return WriteFileAtomically(outputFile, bytes);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

  // A short hidden name: the final name may already be as long as a
  // directory entry can be.
  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char name[40];
    const auto tag = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    std::snprintf(name, sizeof name, ".qv-%016llx.tmp", static_cast<unsigned long long>(tag));
    temp = dir + name;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (error) *error = ErrnoText("cannot create a file beside", path);
    return false;
  }

  const char* p = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (ok && error) *error = {};
  if (!ok && error) *error = ErrnoText("cannot write", temp);
  if (::close(fd) != 0 && ok) {
    ok = false;
    if (error) *error = ErrnoText("cannot write", temp);
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    if (error) *error = ErrnoText("cannot replace", path);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::string ReplaceSuffix(const std::string& path, std::string_view inSuffix,
                          std::string_view outSuffix) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  bool ends = path.size() > inSuffix.size() && !inSuffix.empty();
  for (std::size_t i = 0; ends && i < inSuffix.size(); ++i) {
    ends = lower(path[path.size() - inSuffix.size() + i]) == lower(inSuffix[i]);
  }
  const std::size_t keep = ends ? path.size() - inSuffix.size() : path.size();
  return path.substr(0, keep) + std::string(outSuffix);
}

}  // namespace qv
