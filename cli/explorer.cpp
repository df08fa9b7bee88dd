#include "cli/explorer.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli/explorer_assets.h"

namespace qv::cli {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& value) {
  // Names and tokens need not be UTF-8: such bytes are replaced, never fatal.
  return ScriptJson(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// template with each @NAME@ replaced by its value, in one pass, so that no
// value is read again for markers.
std::string Fill(std::string_view templ, const std::vector<std::pair<std::string_view, std::string_view>>& values) {
  std::string out;
  out.reserve(templ.size() + 1024);
  std::size_t at = 0;
  while (at < templ.size()) {
    const std::size_t open = templ.find('@', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = templ.find('@', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view key = templ.substr(open + 1, close - open - 1);
    const std::string_view* value = nullptr;
    for (const auto& [k, v] : values) {
      if (k == key) value = &v;
    }
    if (value == nullptr) {
      out.append(templ.substr(at, close - at));
      at = close;
      continue;
    }
    out.append(templ.substr(at, open - at));
    out.append(*value);
    at = close + 1;
  }
  out.append(templ.substr(at));
  return out;
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ScriptJson(const std::string& json) {
  std::string out;
  out.reserve(json.size() + json.size() / 16);
  for (const char c : json) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out += c;
    }
  }
  return out;
}

std::string PagePath(const std::string& document_path) {
  const std::string suffix = ".xml";
  if (document_path.size() >= suffix.size() &&
      document_path.compare(document_path.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return document_path.substr(0, document_path.size() - suffix.size()) + ".html";
  }
  return document_path + ".html";
}

std::string RelativeHref(const std::string& from_dir, const std::string& target) {
  const fs::path from = fs::absolute(from_dir.empty() ? "." : from_dir).lexically_normal();
  const fs::path to = fs::absolute(target).lexically_normal();
  fs::path rel = to.lexically_relative(from);
  if (rel.empty()) rel = to.filename();
  std::string href;
  for (const fs::path& part : rel) {
    const std::string text = part.string();
    if (text.empty()) continue;
    if (!href.empty()) href += '/';
    for (const unsigned char c : text) {
      if (Unreserved(c)) {
        href += static_cast<char>(c);
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        href += '%';
        href += kHex[c >> 4];
        href += kHex[c & 15];
      }
    }
  }
  if (href.rfind("../", 0) != 0) href = "./" + href;
  return href;
}

std::string ExplorerPage(const PageInput& input) {
  Json data;
  data["name"] = input.name;
  data["source"] = quilvane::source_slice(input.source, 0, input.source.size());
  data["document"] = std::string(input.document);
  auto errors = Json::array();
  if (input.errors != nullptr) {
    for (const quilvane::SyntaxError& e : *input.errors) {
      errors.push_back({{"line", e.token_line}, {"column", e.column}, {"report_line", e.line},
                        {"message", e.message}, {"token", e.token}});
    }
  }
  data["errors"] = std::move(errors);
  data["lines"] = input.lines;
  data["internal_errors"] = input.internal_errors;
  data["language"] = input.options.language == quilvane::Language::Extended ? "extended" : "default";
  data["conditional"] = input.options.conditional;
  data["index"] = input.index_href.empty() ? Json(nullptr) : Json(input.index_href);
  const std::string title = HtmlEscape(input.name);
  const std::string json = Dump(data);
  return Fill(assets::kPageTemplate, {{"TITLE", title},
                                      {"CSS", assets::kStyle},
                                      {"DATA", json},
                                      {"SCRIPT", assets::kExplorerScript}});
}

std::string IndexPage(const std::string& title, const std::vector<IndexRow>& rows) {
  Json data;
  data["title"] = title;
  auto files = Json::array();
  for (const IndexRow& row : rows) {
    files.push_back({{"name", row.name},
                     {"href", row.href.empty() ? Json(nullptr) : Json(row.href)},
                     {"status", row.status},
                     {"reason", row.reason},
                     {"errors", row.syntax_errors},
                     {"internal", row.internal_errors},
                     {"lines", row.lines},
                     {"bytes", row.bytes}});
  }
  data["files"] = std::move(files);
  const std::string escaped = HtmlEscape(title);
  const std::string json = Dump(data);
  return Fill(assets::kIndexTemplate, {{"TITLE", escaped},
                                       {"CSS", assets::kStyle},
                                       {"DATA", json},
                                       {"SCRIPT", assets::kIndexScript}});
}

}  // namespace qv::cli
