#include "host/framework.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
  return quilvane::WriteFileAtomically(outputFile, bytes).ok();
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
