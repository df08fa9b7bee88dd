// Runs the translator's parser over a source text held in memory.
#pragma once

#include <memory>
#include <string>

#include "parser/context.h"
#include "scanner/scanner.h"

namespace qv::test {

struct Parsed {
  ParseResult result = ParseResult::Abandoned;
  std::unique_ptr<Context> ctx;
  std::string output;  // the document, "" when none was made

  const std::vector<std::string>& reports() const { return ctx->reports; }
};

// parse_with: the grammar's entry (the translator's own by default).
inline Parsed parse_text(std::string source, const char* file_name = "test.vb",
                         ParseResult (*parse_with)(Context&) = parse) {
  Parsed p;
  p.ctx = std::make_unique<Context>();
  auto input = Input::from_string(std::move(source));
  p.ctx->file_name.set(file_name);
  p.ctx->read_from(*input);
  p.result = parse_with(*p.ctx);
  if (p.ctx->output_text != nullptr) p.output = p.ctx->pool.flatten(p.ctx->output_text);
  return p;
}

// The message line of a report made by report_parse_error.
inline std::string message_of(const std::string& report) {
  auto start = report.find("\n  ");
  auto end = report.find(" \nYYTEXT: ");
  if (start == std::string::npos || end == std::string::npos) return "<malformed: " + report + ">";
  return report.substr(start + 3, end - start - 3);
}

inline int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace qv::test
