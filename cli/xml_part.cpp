// The table of the tool's libxml2 part (see xml_part.h): the library's own
// checks and the tool's queries, reached through plain functions.
#include "cli/xml_part.h"

#include <exception>
#include <memory>
#include <new>

namespace qv::cli {

namespace {

quilvane::Validator* AsValidator(void* v) { return static_cast<quilvane::Validator*>(v); }

struct HeldQuery {
  Query query;
  std::string encoding;
  HeldQuery(const std::string& expression, QueryOutput output, bool keep_positions)
      : query(expression, output, keep_positions) {}
};

HeldQuery* AsQuery(void* q) { return static_cast<HeldQuery*>(q); }

// f's result, or fallback with the exception it raised kept in fault.
template <class R, class F>
R Guarded(Fault& fault, R fallback, F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    fault.out_of_memory = true;
  } catch (const std::exception& e) {
    fault.failed = true;
    try {
      fault.what = e.what();
    } catch (...) {
      fault.out_of_memory = true;
    }
  } catch (...) {
    fault.failed = true;
  }
  return fallback;
}

template <class F>
void Guarded(Fault& fault, F&& f) noexcept {
  Guarded(fault, 0, [&] {
    f();
    return 0;
  });
}

const XmlPart kPart = {
    QV_VERSION,
    sizeof(XmlPart),
    [](Fault& fault) { Guarded(fault, [] { quilvane::initialise_libxml(); }); },
    [](Fault& fault) { Guarded(fault, [] { TellLibxmlMessages(); }); },
    [](std::string_view document, Fault& fault) {
      return Guarded(fault, quilvane::Check{}, [&] { return quilvane::well_formed(document); });
    },
    [](std::string_view document, std::string_view source, const quilvane::Options& options, Fault& fault) {
      return Guarded(fault, quilvane::Check{}, [&] { return quilvane::positions_hold(document, source, options); });
    },
    [](std::string_view schema_path, Fault& fault) {
      return Guarded(fault, static_cast<void*>(nullptr), [&]() -> void* { return new quilvane::Validator(schema_path); });
    },
    [](void* validator) { delete AsValidator(validator); },
    [](const void* validator) -> const std::string& {
      return static_cast<const quilvane::Validator*>(validator)->schema_error();
    },
    [](void* validator, std::string_view document, Fault& fault) {
      return Guarded(fault, quilvane::Check{}, [&] { return AsValidator(validator)->check(document); });
    },
    [](const std::string& expression, QueryOutput output, bool keep_positions, Fault& fault) {
      return Guarded(fault, static_cast<void*>(nullptr),
                     [&]() -> void* { return new HeldQuery(expression, output, keep_positions); });
    },
    [](void* query) { delete AsQuery(query); },
    [](const void* query) -> const std::string& { return static_cast<const HeldQuery*>(query)->query.error(); },
    [](void* query, const std::string& encoding, std::string_view document, std::string_view source,
       const std::string& path, std::string& out, Fault& fault) {
      return Guarded(fault, quilvane::Result<long>::Failed(""), [&] {
        HeldQuery* held = AsQuery(query);
        if (held->encoding != encoding) {
          held->encoding = encoding;
          held->query.set_encoding(encoding);
        }
        return held->query.Run(document, source, path, out);
      });
    },
};

}  // namespace

}  // namespace qv::cli

extern "C" const qv::cli::XmlPart* quilvane_xml_part() { return &qv::cli::kPart; }
