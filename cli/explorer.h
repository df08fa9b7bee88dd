// --html: the explorer page of one translation (source, document, style and
// script in one file that loads nothing), and the index page of a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <quilvane/quilvane.h>

namespace qv::cli {

struct PageInput {
  std::string name;           // the input as messages name it
  std::string_view source;    // the input's bytes as read
  std::string_view document;  // its document, made with positions
  const std::vector<quilvane::SyntaxError>* errors = nullptr;
  std::int32_t lines = 0;
  std::int32_t internal_errors = 0;
  quilvane::Options options;
  std::string index_href;  // the run's index page relative to this page, or ""
};

std::string ExplorerPage(const PageInput& input);

struct IndexRow {
  std::string name;    // the input
  std::string href;    // its page relative to the index, or "" when it has none
  std::string status;  // ok, syntax-errors or failed
  std::string reason;  // why it failed
  long syntax_errors = 0;
  long internal_errors = 0;
  long lines = 0;
  std::uint64_t bytes = 0;
};

std::string IndexPage(const std::string& title, const std::vector<IndexRow>& rows);

// The page beside a document: its ".xml" suffix becomes ".html".
std::string PagePath(const std::string& document_path);

// A link from a page in from_dir to the file at target (both as the tool
// names them): a relative path, each part percent-encoded, starting "./" or
// "../" so that no part of a file name can read as a scheme.
std::string RelativeHref(const std::string& from_dir, const std::string& target);

// Text for HTML element content and attribute values.
std::string HtmlEscape(std::string_view text);

// value as JSON that is safe inside <script>: no "<", ">" or "&" is left
// (each is written \u003c, \u003e, \u0026), so nothing in it can close the
// element or open a comment.
std::string ScriptJson(const std::string& json);

}  // namespace qv::cli
