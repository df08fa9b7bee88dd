#include "host/quilvane_visitor.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include <quilvane/run.h>

#include "api/translation.h"
#include "host/xml_text.h"

namespace qv {

Quilvane::Quilvane(std::string inFile, IntermediateResult& result)
    : XMLVisitor(std::move(inFile), result), ctx_(std::make_unique<Context>()) {
  outputFile = ReplaceSuffix(inputFile, inputSuffix(), outputSuffix());
  locTotal = 0;
}

Quilvane::~Quilvane() = default;

IntermediateResult Quilvane::Process(const std::vector<std::string>& inFiles) {
  return Process(inFiles, Hooks{});
}

IntermediateResult Quilvane::Process(const std::vector<std::string>& inFiles, const Hooks& hooks) {
  return Process(inFiles, hooks, quilvane::Options{});
}

IntermediateResult Quilvane::Process(const std::vector<std::string>& inFiles, const Hooks& hooks,
                                     const quilvane::Options& options) {
  IntermediateResult result;
  if (hooks.onLogEntry) result.SetListener(hooks.onLogEntry);
  std::optional<ProgressEvents::Subscription> progress;
  if (hooks.onProgress) progress.emplace(result.Progress(), hooks.onProgress);
  const int count = static_cast<int>(inFiles.size());
  try {
    for (int i = 0; i < count; ++i) {
      Quilvane translator(inFiles[static_cast<std::size_t>(i)], result);
      if (hooks.onReport) translator.SetReportHandler(hooks.onReport);
      translator.SetOptions(options);
      const bool made = translator.ProcessFile();
      if (hooks.onFileDone) hooks.onFileDone(translator, made);
      translator.OnXMLVisitorEvent(XMLVisitorEventArgs("Quilvane", i + 1, count));
    }
  } catch (const std::exception& e) {
    result.AddLogEntry(LevelEnum::Failure, e.what());
  } catch (...) {
    result.AddLogEntry(LevelEnum::Failure, "Unknown exception");
  }
  result.SetListener(nullptr);
  progress.reset();
  return result;
}

std::int32_t Quilvane::ErrorCount() const { return ctx_->error_count; }
std::int32_t Quilvane::WarningCount() const { return ctx_->warning_count; }
const std::vector<std::string>& Quilvane::Reports() const { return ctx_->reports; }

void Quilvane::SetReportHandler(std::function<void(const std::string&)> handler) {
  ctx_->on_report = std::move(handler);
}

void Quilvane::SetOptions(const quilvane::Options& options) { options_ = options; }

bool Quilvane::ReadData() {
  std::string message = "Could not open input file.";
  LevelEnum level = LevelEnum::Failure;
  bool ok = false;

  ctx_->file_name.set(inputFile);
  // Read whole as the tool reads it: devices refused, the tool's size limit.
  std::string bytes;
  const auto read = quilvane::ReadSource(inputFile, quilvane::InputLimits{}, bytes);
  if (!read.ok() && !read.failure().opening) message = "Could not read input file.";
  if (read.ok()) {
    auto input = Input::from_string(std::move(bytes));
    message = "Could not read input file.";
    // The same path to a document as every other caller: its text is ready
    // before ProcessData builds the tree.
    documentText_.clear();
    const quilvane::Translation t =
        translate_input(*ctx_, *input, inputFile, options_, DocumentOut{&documentText_, nullptr});
    // Abandoned, stack overflow or unreadable: no document.  A parse that
    // ends without a text still reads as done; ProcessData says the rest.
    ok = t.ok() || t.outcome == quilvane::Outcome::Failed;
    locTotal = t.lines;
    input.reset();
    if (ok) {
      message = "Read file.";
      level = LevelEnum::Success;
    } else {
      // Whatever was built from a failed read is not a document.
      ctx_->pool.free_all();
      ctx_->output_text = nullptr;
      documentText_.clear();
    }
  }
  result.AddLogEntry(level, message, inputFile, 0);
  return ok;
}

bool Quilvane::ProcessData() {
  std::string message;
  bool ok = ctx_->output_text != nullptr;
  if (ok) {
    message = "Could not process data.";
    try {
      LoadedDocument loaded = LoadXML(std::move(documentText_));
      doc = std::move(loaded.doc);
      documentText_ = std::move(loaded.text);
    } catch (const std::exception& e) {
      ok = false;
      result.AddLogEntry(LevelEnum::Failure, e.what());
    } catch (...) {
      ok = false;
      result.AddLogEntry(LevelEnum::Failure, "Unknown exception");
    }
    if (!ok) {
      doc.reset();
      documentText_.clear();
      // The raw text stands in for the document.
      WriteOutput(ctx_->pool.flatten(ctx_->output_text));
    }
    ctx_->pool.free_all();
    ctx_->output_text = nullptr;
    if (ok) message = "Processed data.";
  }
  // The counters total the run; this file's counts stay in the context.
  errorCounter.Add("parser error", ctx_->error_count);
  warningCounter.Add("parser warning", ctx_->warning_count);
  result.AddLogEntry(ok ? LevelEnum::Success : LevelEnum::Failure, message, inputFile, 0);
  return ok;
}

LoadedDocument Quilvane::LoadXML(std::string fileContent) {
  return RemoveUnsupportedCharsFromXml(std::move(fileContent));
}

LoadedDocument Quilvane::RemoveUnsupportedCharsFromXml(std::string strXml) {
  LoadedDocument loaded;
  for (;;) {
    XmlLoad load = LoadXmlText(strXml);
    if (load.doc) {
      loaded.doc = std::move(load.doc);
      loaded.text = std::move(strXml);
      return loaded;
    }
    const auto bad = DisallowedControlCharacter(load.errors);
    const auto before = strXml.size();
    if (bad) strXml.erase(std::remove(strXml.begin(), strXml.end(), static_cast<char>(*bad)), strXml.end());
    // Each round removes one character for good, so this ends.
    if (!bad || strXml.size() == before) {
      const XmlLoadError& first = load.errors.front();
      throw XmlLoadFailure(first.line > 0 ? "line " + std::to_string(first.line) + ": " + first.message
                                          : first.message);
    }
    loaded.removed.push_back(*bad);
  }
}

}  // namespace qv
