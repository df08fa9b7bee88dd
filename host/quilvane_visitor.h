// The translator the host drives: one Visual Basic file in, one XML
// document of its syntax tree out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <quilvane/quilvane.h>

#include "host/framework.h"

namespace qv {

struct Context;

// A document text that could not be loaded even after the repair loop.
class XmlLoadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A loaded document and the text it was loaded from.
struct LoadedDocument {
  XmlDocPtr doc;
  std::string text;
  // The control characters removed, one per failed load, in order.
  std::vector<unsigned char> removed;
};

class Quilvane : public XMLVisitor {
 public:
  // Hooks into a run of Process, for callers that report as they go.
  struct Hooks {
    std::function<void(const std::string&)> onReport;   // each syntax-error report
    std::function<void(const LogEntry&)> onLogEntry;     // each log entry
    // After each file, with whether it gave a document.
    std::function<void(const Quilvane&, bool)> onFileDone;
    // Each progress event of this run (and of no other).
    ProgressEvents::Handler onProgress;
  };

  Quilvane(std::string inFile, IntermediateResult& result);
  ~Quilvane() override;

  // Translates each file in turn into the same result, raising a progress
  // event of the run after each.
  static IntermediateResult Process(const std::vector<std::string>& inFiles);
  static IntermediateResult Process(const std::vector<std::string>& inFiles, const Hooks& hooks);
  // The same with a language and conditional compilation.
  static IntermediateResult Process(const std::vector<std::string>& inFiles, const Hooks& hooks,
                                    const quilvane::Options& options);

  std::int32_t LOCTotal() const override { return locTotal; }
  std::string inputSuffix() const override { return ".vb"; }
  std::string outputSuffix() const override { return ".xml"; }

  // This file's own counts and reports (the counters total the run).
  std::int32_t ErrorCount() const;
  std::int32_t WarningCount() const;
  const std::vector<std::string>& Reports() const;
  // Called with each syntax-error report as the parser makes it.
  void SetReportHandler(std::function<void(const std::string&)> handler);
  // The language and conditional compilation of the translation.
  void SetOptions(const quilvane::Options& options);

 protected:
  bool ReadData() override;
  bool ProcessData() override;
  std::string DocumentText() const override { return documentText_; }

  virtual LoadedDocument LoadXML(std::string fileContent);
  // Loads strXml; while the loader names a control character XML forbids,
  // removes every occurrence of it and loads again.  Throws XmlLoadFailure
  // with the loader's message when the text still does not load.
  static LoadedDocument RemoveUnsupportedCharsFromXml(std::string strXml);

  std::int32_t locTotal = 0;

 private:
  std::unique_ptr<Context> ctx_;
  quilvane::Options options_;
  std::string documentText_;
};

}  // namespace qv
