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

// An exception raised in the part, as the part hands it back: the tool's
// side throws it again, so that none crosses between the tool's C++ runtime
// and the part's (the tool may carry its own).
struct Fault {
  bool out_of_memory = false;
  bool failed = false;
  std::string what;
};

// What the part hands the tool.  The tool and the part are built together;
// version and size tell a part of another build apart.  The calls that can
// fail take a Fault and never throw.
struct XmlPart {
  const char* version;
  std::size_t size;  // sizeof(XmlPart) in the part's build

  void (*initialise_libxml)(Fault& fault);
  void (*tell_libxml_messages_as_tool)(Fault& fault);
  quilvane::Check (*well_formed)(std::string_view document, Fault& fault);
  quilvane::Check (*positions_hold)(std::string_view document, std::string_view source,
                                    const quilvane::Options& options, Fault& fault);

  void* (*new_validator)(std::string_view schema_path, Fault& fault);
  void (*delete_validator)(void* validator);
  const std::string& (*schema_error)(const void* validator);
  quilvane::Check (*validate)(void* validator, std::string_view document, Fault& fault);

  void* (*new_query)(const std::string& expression, QueryOutput output, bool keep_positions, Fault& fault);
  void (*delete_query)(void* query);
  const std::string& (*query_error)(const void* query);
  quilvane::Result<long> (*run_query)(void* query, const std::string& encoding, std::string_view document,
                                      std::string_view source, const std::string& path, std::string& out,
                                      Fault& fault);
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
