// The table of the tool's libxml2 part (see xml_part.h): the library's own
// checks and the tool's queries, reached through plain functions.
#include "cli/xml_part.h"

#include <memory>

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

const XmlPart kPart = {
    QV_VERSION,
    sizeof(XmlPart),
    [] { quilvane::initialise_libxml(); },
    [] { TellLibxmlMessages(); },
    [](std::string_view document) { return quilvane::well_formed(document); },
    [](std::string_view document, std::string_view source, const quilvane::Options& options) {
      return quilvane::positions_hold(document, source, options);
    },
    [](std::string_view schema_path) -> void* { return new quilvane::Validator(schema_path); },
    [](void* validator) { delete AsValidator(validator); },
    [](const void* validator) -> const std::string& {
      return static_cast<const quilvane::Validator*>(validator)->schema_error();
    },
    [](void* validator, std::string_view document) { return AsValidator(validator)->check(document); },
    [](const std::string& expression, QueryOutput output, bool keep_positions) -> void* {
      return new HeldQuery(expression, output, keep_positions);
    },
    [](void* query) { delete AsQuery(query); },
    [](const void* query) -> const std::string& { return static_cast<const HeldQuery*>(query)->query.error(); },
    [](void* query, const std::string& encoding, std::string_view document, std::string_view source,
       const std::string& path, std::string& out) {
      HeldQuery* held = AsQuery(query);
      if (held->encoding != encoding) {
        held->encoding = encoding;
        held->query.set_encoding(encoding);
      }
      return held->query.Run(document, source, path, out);
    },
};

}  // namespace

}  // namespace qv::cli

extern "C" const qv::cli::XmlPart* quilvane_xml_part() { return &qv::cli::kPart; }
