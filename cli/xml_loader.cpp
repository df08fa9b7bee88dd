// The tool's side of its libxml2 part: finds and loads the shared object on
// first need, and gives the checks, Validator and Query the tool calls, each
// handing on to the part.  Linked into the tool alone; the library, the
// tests and the Python module link the real ones.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/status.h"
#include "cli/xml_part.h"

namespace qv::cli {

namespace {

namespace fs = std::filesystem;

struct Loaded {
  const XmlPart* part = nullptr;
  quilvane::Check result;
};

// Where the part lies: beside the tool (the build tree), else in the
// installation's library folder, by its path from the tool's folder.
std::vector<fs::path> Candidates() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = exe.parent_path();
  return {dir / kXmlPartFile, (dir / QV_XML_PART_FROM_BIN / kXmlPartFile).lexically_normal()};
}

Loaded Load() {
  Loaded loaded;
  std::string tried;
  for (const fs::path& path : Candidates()) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      tried += tried.empty() ? path.string() : ", " + path.string();
      continue;
    }
    // Local: the part's own copies of the library's layers stay its own.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      loaded.result = quilvane::Check::of(std::string("cannot load ") + (why != nullptr ? why : path.string()));
      return loaded;
    }
    auto entry = reinterpret_cast<const XmlPart* (*)()>(dlsym(handle, "quilvane_xml_part"));
    const XmlPart* part = entry != nullptr ? entry() : nullptr;
    if (part == nullptr || part->size != sizeof(XmlPart) || std::strcmp(part->version, QV_VERSION) != 0) {
      loaded.result = quilvane::Check::of(path.string() + ": not the XML part of this quilvane " QV_VERSION);
      return loaded;
    }
    loaded.part = part;
    return loaded;
  }
  loaded.result = quilvane::Check::of(std::string("cannot find ") + kXmlPartFile + " (looked at " + tried + ")");
  return loaded;
}

const Loaded& Once() {
  static const Loaded loaded = Load();
  return loaded;
}

// The tool loads the part before any call below; one that comes without it
// is the tool's own fault, told and ended here.
const XmlPart& Part() {
  const Loaded& loaded = Once();
  if (loaded.part == nullptr) {
    std::fprintf(stderr, "quilvane: %s\n", loaded.result.reason.c_str());
    std::exit(kExitUsage);
  }
  return *loaded.part;
}

// The exception the part handed back, thrown again on this side.
void Raise(const Fault& fault) {
  if (fault.out_of_memory) throw std::bad_alloc();
  if (fault.failed) throw std::runtime_error(fault.what.empty() ? "an unknown exception in the XML part" : fault.what);
}

// The part's member called with args and a Fault, its fault raised here.
template <class F, class... A>
decltype(auto) Call(F XmlPart::*member, A&&... args) {
  Fault fault;
  if constexpr (std::is_void_v<decltype((Part().*member)(std::forward<A>(args)..., fault))>) {
    (Part().*member)(std::forward<A>(args)..., fault);
    Raise(fault);
  } else {
    auto result = (Part().*member)(std::forward<A>(args)..., fault);
    Raise(fault);
    return result;
  }
}

}  // namespace

quilvane::Check LoadXmlPart() { return Once().result; }

void TellLibxmlMessages() { Call(&XmlPart::tell_libxml_messages_as_tool); }

Query::Query(const std::string& expression, QueryOutput output, bool keep_positions)
    : output_(output), keep_positions_(keep_positions) {
  compiled_ = Call(&XmlPart::new_query, expression, output, keep_positions);
  error_ = Part().query_error(compiled_);
}

Query::~Query() { Part().delete_query(compiled_); }

quilvane::Result<long> Query::Run(std::string_view document, std::string_view source, const std::string& path,
                                  std::string& out) const {
  return Call(&XmlPart::run_query, compiled_, encoding_, document, source, path, out);
}

}  // namespace qv::cli

namespace quilvane {

using qv::cli::Call;
using qv::cli::Part;
using qv::cli::XmlPart;

// Only what the tool calls: a new call is a link error until it is added.
void initialise_libxml() { Call(&XmlPart::initialise_libxml); }

Check well_formed(std::string_view document) { return Call(&XmlPart::well_formed, document); }

std::string check_document(std::string_view document) { return well_formed(document).reason; }

Check positions_hold(std::string_view document, std::string_view source, const Options& options) {
  return Call(&XmlPart::positions_hold, document, source, options);
}

std::string check_positions(std::string_view document, std::string_view source, const Options& options) {
  return positions_hold(document, source, options).reason;
}

struct Validator::Impl {
  void* held = nullptr;
  ~Impl() {
    if (held != nullptr) Part().delete_validator(held);
  }
};

Validator::Validator(std::string_view schema_path) : impl_(std::make_unique<Impl>()) {
  impl_->held = Call(&XmlPart::new_validator, schema_path);
}

Validator::~Validator() = default;
Validator::Validator(Validator&&) noexcept = default;
Validator& Validator::operator=(Validator&&) noexcept = default;

const std::string& Validator::schema_error() const { return Part().schema_error(impl_->held); }

Check Validator::check(std::string_view document) { return Call(&XmlPart::validate, impl_->held, document); }

std::string Validator::validate(std::string_view document) { return check(document).reason; }

}  // namespace quilvane
