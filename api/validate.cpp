#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <libxml/globals.h>
#include <libxml/relaxng.h>
#include <libxml/xmlreader.h>

#include <quilvane/quilvane.h>
#include <quilvane/run.h>

#include "api/libxml.h"


namespace quilvane {

namespace {

namespace fs = std::filesystem;

constexpr const char* kInstalledSchema = "share/quilvane/quilvane.rng";

// The schema of the installation whose bin/ or lib/ holds file, if any.
std::string InstalledBeside(const fs::path& file) {
  if (file.empty()) return "";
  std::error_code ec;
  fs::path candidate = file.parent_path().parent_path() / kInstalledSchema;
  return fs::is_regular_file(candidate, ec) ? candidate.string() : "";
}

// The schema a package carries in the library's own folder (the Python
// package), if any.
std::string PackagedBeside(const fs::path& library) {
  if (library.empty()) return "";
  std::error_code ec;
  fs::path candidate = library.parent_path() / "quilvane.rng";
  return fs::is_regular_file(candidate, ec) ? candidate.string() : "";
}

fs::path RunningProgram() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path ThisLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&default_schema_path), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  fs::path lib = fs::canonical(info.dli_fname, ec);
  return ec ? fs::path() : lib;
}

// What one parse or validation reports; the handler belongs to it alone, so
// threads never share one.
struct Problems {
  std::string first;          // the first problem
  std::string first_element;  // the first that names an element
};

// After the first problem a streaming validation reports every later node
// as unexpected, so only the first is kept, preferably one that names the
// element at fault: "line N: element E: message".
void KeepFirstProblem(void* arg, const LibxmlMessage& m) {
  auto* problems = static_cast<Problems*>(arg);
  if (!m.error || !problems->first_element.empty()) return;
  std::string message = m.has_text ? std::string(m.text) : "XML error";
  // libxml2 writes this before the reason.
  constexpr std::string_view kPrefix = "Relax-NG validity error : ";
  if (message.rfind(kPrefix, 0) == 0) message.erase(0, kPrefix.size());
  std::string line = "line " + std::to_string(m.line) + ": ";
  // libxml2 names text nodes " TODO ".
  std::string_view element = m.schema_validity && m.node != nullptr ? m.node : "";
  if (!element.empty() && element.find("TODO") == std::string_view::npos) {
    problems->first_element = line + "element " + std::string(element) + ": " + message;
  }
  if (problems->first.empty()) problems->first = line + message;
}

// The same as a parser context's handler.
void KeepFirstProblemOf(void* arg, xmlErrorPtr error) {
  if (error != nullptr) KeepFirstProblem(arg, MessageOf(error));
}

}  // namespace

std::string default_schema_path() {
  // Before the interpreter's installation: a system-wide schema must not
  // shadow the one a package brought along.
  std::string packaged = PackagedBeside(ThisLibrary());
  if (!packaged.empty()) return packaged;
  for (const fs::path& file : {RunningProgram(), ThisLibrary()}) {
    std::string installed = InstalledBeside(file);
    if (!installed.empty()) return installed;
  }
#ifdef QV_SOURCE_SCHEMA
  std::error_code ec;
  if (fs::is_regular_file(QV_SOURCE_SCHEMA, ec)) return QV_SOURCE_SCHEMA;
#endif
  return "";
}

struct Validator::Impl {
  xmlRelaxNGPtr schema = nullptr;
  std::string schema_error;
  std::string first_problem(std::string_view document) const;
  ~Impl() {
    if (schema != nullptr) xmlRelaxNGFree(schema);
  }
};

Validator::Validator(std::string_view schema_path) : impl_(std::make_unique<Impl>()) {
  initialise_libxml();
  std::string path = schema_path.empty() ? default_schema_path() : std::string(schema_path);
  if (path.empty()) {
    impl_->schema_error = "no schema found (looked beside the program, the library and the source tree)";
    return;
  }
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    std::fclose(file);
  } else {
    impl_->schema_error = path + ": cannot read: " + std::strerror(errno);
    return;
  }
  xmlRelaxNGParserCtxtPtr parser = xmlRelaxNGNewParserCtxt(path.c_str());
  if (parser == nullptr) {
    impl_->schema_error = path + ": out of memory";
    return;
  }
  Problems problems;
  xmlRelaxNGSetParserStructuredErrors(parser, KeepFirstProblemOf, &problems);
  {
    // Reading the schema file goes through the thread's handler, not the
    // parser context's: held here for the load alone.
    LibxmlMessagesTo to(KeepFirstProblem, &problems);
    impl_->schema = xmlRelaxNGParse(parser);
  }
  xmlRelaxNGFreeParserCtxt(parser);
  if (impl_->schema == nullptr) impl_->schema_error = path + ": " + (problems.first.empty() ? "not a schema" : problems.first);
}

Validator::~Validator() = default;
Validator::Validator(Validator&&) noexcept = default;
Validator& Validator::operator=(Validator&&) noexcept = default;

const std::string& Validator::schema_error() const { return impl_->schema_error; }

// The first problem of document, or "" when it is valid.
std::string Validator::Impl::first_problem(std::string_view document) const {
  if (schema == nullptr) return "line 0: " + schema_error;
  if (document.size() > static_cast<std::size_t>(INT_MAX)) return "line 0: document too large to validate";
  xmlTextReaderPtr reader = xmlReaderForMemory(document.data(), static_cast<int>(document.size()), nullptr,
                                               "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE);
  if (reader == nullptr) return "line 0: out of memory";
  Problems problems;
  // The handler first: the reader hands it on to the validation it starts.
  xmlTextReaderSetStructuredErrorHandler(reader, KeepFirstProblemOf, &problems);
  if (xmlTextReaderRelaxNGSetSchema(reader, schema) != 0) {
    xmlFreeTextReader(reader);
    return "line 0: the schema could not be applied";
  }
  int rc;
  while ((rc = xmlTextReaderRead(reader)) == 1) {
  }
  bool valid = rc == 0 && xmlTextReaderIsValid(reader) == 1;
  xmlFreeTextReader(reader);
  if (valid) return "";
  if (!problems.first_element.empty()) return problems.first_element;
  return problems.first.empty() ? "line 0: the document does not validate" : problems.first;
}

Check Validator::check(std::string_view document) { return Check::of(impl_->first_problem(document)); }

std::string Validator::validate(std::string_view document) { return check(document).reason; }

Check matches_schema(std::string_view document, std::string_view schema_path) {
  return Validator(schema_path).check(document);
}

std::string validate_document(std::string_view document, std::string_view schema_path) {
  return matches_schema(document, schema_path).reason;
}

}  // namespace quilvane
