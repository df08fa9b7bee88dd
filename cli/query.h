// XPath 1.0 questions asked of each document instead of writing it.
#pragma once

#include <string>
#include <string_view>

namespace qv::cli {

// Routes every libxml2 message that no caller captures to standard error as
// the tool's own ("quilvane: libxml2: ..."), on this thread and new ones.
void TellLibxmlMessages();

class Query {
 public:
  // Compiles expression for this thread, and finds what fails in every
  // document; check error() before use.
  Query(const std::string& expression, bool as_xml);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Why the expression does not compile, or "".
  const std::string& error() const { return error_; }

  // Appends a line per match to out ("PATH:LINE: TEXT", or the matching
  // nodes as XML) and returns how many matched; -1 with *problem set when
  // the document does not load or the expression fails on it.
  long Run(std::string_view document, const std::string& path, std::string& out, std::string* problem) const;

 private:
  void* compiled_ = nullptr;
  bool as_xml_;
  std::string error_;
};

}  // namespace qv::cli
