// XPath 1.0 questions asked of each document instead of writing it.
#pragma once

#include <string>
#include <string_view>

#include <quilvane/run.h>

namespace qv::cli {

// Routes every libxml2 message that no caller captures to standard error as
// the tool's own ("quilvane: libxml2: ..."), on this thread and new ones.
void TellLibxmlMessages();

// What is printed for each match.
enum class QueryOutput {
  Text,    // PATH:LINE:COLUMN: TEXT, the node's string value on one line
  Xml,     // PATH:LINE:COLUMN: then the node as XML
  Source,  // PATH:LINE:COLUMN: then the node's own source text
};

class Query {
 public:
  // Compiles expression for this thread, and finds what fails in every
  // document; check error() before use.  The documents queried carry
  // positions; keep_positions leaves them in the XML that Xml prints.
  Query(const std::string& expression, QueryOutput output, bool keep_positions = false);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Why the expression does not compile, or "".
  const std::string& error() const { return error_; }
  // The code page the sources were read through (--encoding), for their text.
  void set_encoding(std::string encoding) { encoding_ = std::move(encoding); }

  // Appends what each match prints to out and gives how many matched, or
  // why none could be counted: the document does not load or the
  // expression fails on it.  source is the input the document was made from.
  quilvane::Result<long> Run(std::string_view document, std::string_view source, const std::string& path,
                             std::string& out) const;

 private:
  void* compiled_ = nullptr;
  QueryOutput output_;
  bool keep_positions_;
  std::string encoding_;
  std::string error_;
};

}  // namespace qv::cli
