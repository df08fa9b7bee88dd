// The tool's libxml2 part: the checks (--verify, --validate) and the queries
// (--xpath), built as a shared object of its own that the tool loads on
// first need, so that a plain run maps neither libxml2 nor what it needs.
#pragma once

#include <string>
#include <string_view>

#include <quilvane/quilvane.h>
#include <quilvane/run.h>

#include "cli/query.h"

namespace qv::cli {

// What the part hands the tool.  The tool and the part are built together;
// version and size tell a part of another build apart.
struct XmlPart {
  const char* version;
  std::size_t size;  // sizeof(XmlPart) in the part's build

  void (*initialise_libxml)();
  void (*tell_libxml_messages_as_tool)();
  quilvane::Check (*well_formed)(std::string_view document);
  quilvane::Check (*positions_hold)(std::string_view document, std::string_view source,
                                    const quilvane::Options& options);

  void* (*new_validator)(std::string_view schema_path);
  void (*delete_validator)(void* validator);
  const std::string& (*schema_error)(const void* validator);
  quilvane::Check (*validate)(void* validator, std::string_view document);

  void* (*new_query)(const std::string& expression, QueryOutput output, bool keep_positions);
  void (*delete_query)(void* query);
  const std::string& (*query_error)(const void* query);
  quilvane::Result<long> (*run_query)(void* query, const std::string& encoding, std::string_view document,
                                      std::string_view source, const std::string& path, std::string& out);
};

// The part's file name, and where an installed tool finds it from its own
// folder.
inline constexpr const char* kXmlPartFile = "quilvane-xml.so";

// Loads the part, once (later calls give the first call's result).  The tool
// calls it before the first check or query; the checks, Validator and Query
// of the tool then run in the part.
quilvane::Check LoadXmlPart();

}  // namespace qv::cli

// The part's one exported symbol.
extern "C" const qv::cli::XmlPart* quilvane_xml_part();
