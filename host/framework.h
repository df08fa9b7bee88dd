// A minimal host framework: drives one visitor per input file, collects log
// entries and named counters, and announces progress to whoever listens.
// Every type is safe to share between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>
#include <quilvane/run.h>

namespace qv {

enum class LevelEnum : int {
  Failure = 0,
  Warning = 1,
  Success = 2,
};

struct LogEntry {
  LevelEnum level = LevelEnum::Failure;
  std::string message;
  // Empty, with line 0, for entries made without a location.
  std::string fileName;
  int line = 0;
  bool hasLocation = false;
};

using LogListener = std::function<void(const LogEntry&)>;

class Result {
 public:
  Result() = default;
  Result(Result&& other) noexcept;
  Result& operator=(Result&&) = delete;
  virtual ~Result() = default;

  void AddLogEntry(LevelEnum level, std::string message);
  void AddLogEntry(LevelEnum level, std::string message, std::string fileName, int line);

  std::vector<LogEntry> Entries() const;
  std::size_t EntryCount() const;
  // Called with every entry added from now on, on the adding thread.
  void SetListener(LogListener listener);

 private:
  void Add(LogEntry entry);

  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  std::shared_ptr<const LogListener> listener_;
};

// Named integer counters; a name never set reads as 0.
class Counter {
 public:
  class Slot {
   public:
    Slot& operator=(std::int32_t value) {
      counter_.Set(name_, value);
      return *this;
    }
    operator std::int32_t() const { return counter_.Get(name_); }  // NOLINT

   private:
    friend class Counter;
    Slot(Counter& counter, std::string name) : counter_(counter), name_(std::move(name)) {}
    Counter& counter_;
    std::string name_;
  };

  Counter() = default;
  Counter(Counter&& other) noexcept;
  Counter& operator=(Counter&&) = delete;

  Slot operator[](std::string name) { return Slot(*this, std::move(name)); }
  void Set(const std::string& name, std::int32_t value);
  std::int32_t Get(const std::string& name) const;
  // Adds delta in one step and returns the new value.
  std::int32_t Add(const std::string& name, std::int32_t delta);
  std::map<std::string, std::int32_t> Values() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::int32_t> values_;
};

struct XMLVisitorEventArgs {
  XMLVisitorEventArgs(std::string name, int current, int total)
      : Name(std::move(name)), Current(current), Total(total) {}
  std::string Name;
  int Current;
  int Total;
};

// The progress listeners of one run.  Handlers are shared so that an event
// can be delivered without holding the lock.
class ProgressEvents {
 public:
  using Handler = std::function<void(const XMLVisitorEventArgs&)>;

  // Receives the events of events while it lives; it must not outlive them.
  class Subscription {
   public:
    Subscription(ProgressEvents& events, Handler handler);
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

   private:
    ProgressEvents& events_;
    std::uint64_t id_;
  };

  ProgressEvents() = default;
  ProgressEvents(const ProgressEvents&) = delete;
  ProgressEvents& operator=(const ProgressEvents&) = delete;

  // Passes e to every live subscription, on the calling thread.
  void Raise(const XMLVisitorEventArgs& e) const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::shared_ptr<const Handler>> handlers_;
};

// The result of one run: its log, its counters, which total the run, and
// its progress events, which no other run sees.
class IntermediateResult : public Result {
 public:
  IntermediateResult() = default;
  IntermediateResult(IntermediateResult&&) noexcept = default;

  Counter& ErrorCounter() { return errors_; }
  Counter& WarningCounter() { return warnings_; }
  const Counter& ErrorCounter() const { return errors_; }
  const Counter& WarningCounter() const { return warnings_; }
  ProgressEvents& Progress() { return *progress_; }

 private:
  Counter errors_;
  Counter warnings_;
  // Held apart, so that the result moves while subscriptions keep their place.
  std::unique_ptr<ProgressEvents> progress_ = std::make_unique<ProgressEvents>();
};

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// The library's atomic writer, whose temporary file a signal removes too.
using quilvane::WriteFileAtomically;

// path with inSuffix replaced by outSuffix; outSuffix appended when path does
// not end in inSuffix (letter case ignored), so an input is never overwritten.
std::string ReplaceSuffix(const std::string& path, std::string_view inSuffix,
                          std::string_view outSuffix);

// One visitor per input file.  ProcessFile runs ReadData, then ProcessData,
// then saves the document, if one was made, to outputFile.
class XMLVisitor {
 public:
  // Raises e among the progress events of this visitor's run (its result).
  void OnXMLVisitorEvent(const XMLVisitorEventArgs& e) { result.Progress().Raise(e); }

  XMLVisitor(std::string inputFile, IntermediateResult& result);
  virtual ~XMLVisitor() = default;
  XMLVisitor(const XMLVisitor&) = delete;
  XMLVisitor& operator=(const XMLVisitor&) = delete;

  // True when a document was made and saved.
  bool ProcessFile();

  virtual std::int32_t LOCTotal() const = 0;
  virtual std::string inputSuffix() const = 0;
  virtual std::string outputSuffix() const = 0;

  // Sends what would be written to outputFile to sink instead.
  void RedirectOutput(std::function<bool(std::string_view)> sink) { sink_ = std::move(sink); }

  const std::string& InputFile() const { return inputFile; }
  const std::string& OutputFile() const { return outputFile; }
  const xmlDoc* Document() const { return doc.get(); }

 protected:
  virtual bool ReadData() = 0;
  virtual bool ProcessData() = 0;
  // The text saved for doc; by default the library's serialisation of it.
  virtual std::string DocumentText() const;
  // Writes bytes to outputFile (or the redirected sink).
  bool WriteOutput(std::string_view bytes);

  std::string inputFile;
  std::string outputFile;
  XmlDocPtr doc;
  IntermediateResult& result;
  Counter& errorCounter;
  Counter& warningCounter;

 private:
  std::function<bool(std::string_view)> sink_;
};

}  // namespace qv
