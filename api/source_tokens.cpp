// The token stream of an input with byte ranges, read as the parser reads it.
#include <string>
#include <string_view>
#include <vector>

#include "api/positions.h"
#include "parser/conditional.h"
#include "parser/context.h"
#include "runtime/utf8.h"
#include "scanner/code_page.h"
#include "scanner/scanner.h"
#include "scanner/tokens.h"

namespace qv {

namespace {

// INTERIM until the scanner reports offsets: the decoded text the scanner
// reads, and for each of its bytes the input offset it came from.
struct Decoded {
  std::string text;
  std::vector<std::size_t> from;
};

Decoded DecodeLikeInput(std::string_view s, const std::string& code_page) {
  Decoded d;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  auto put = [&](std::string_view bytes, std::size_t at) {
    for (const char c : bytes) {
      d.text += c;
      d.from.push_back(at);
    }
  };
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    const bool le = b[0] == 0xFF;
    std::size_t i = 2;
    auto unit = [&](std::size_t k) { return le ? unsigned(b[k] | (b[k + 1] << 8)) : unsigned((b[k] << 8) | b[k + 1]); };
    while (i + 1 < n) {
      std::string u8;
      const unsigned u = unit(i);
      std::size_t used = 2;
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
        append_utf8(u8, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00));
        used = 4;
      } else {
        append_utf8(u8, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
      }
      put(u8, i);
      i += used;
    }
    if (i < n) {
      std::string u8;
      append_utf8(u8, 0xFFFD);
      put(u8, i);
    }
  } else if (code_page_applies(s, code_page)) {
    Undecodable ignored;
    decode_code_page(code_page, s, ignored,
                     [&](std::string_view u8, std::uint64_t at, std::size_t) { put(u8, static_cast<std::size_t>(at)); });
  } else {
    const std::size_t start = n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF ? 3 : 0;
    for (std::size_t i = start; i < n; ++i) put(std::string_view(s.data() + i, 1), i);
  }
  // CR LF and lone CR to LF.
  Decoded out;
  for (std::size_t i = 0; i < d.text.size(); ++i) {
    if (d.text[i] == '\r') {
      out.text += '\n';
      out.from.push_back(d.from[i]);
      if (i + 1 < d.text.size() && d.text[i + 1] == '\n') ++i;
      continue;
    }
    out.text += d.text[i];
    out.from.push_back(d.from[i]);
  }
  out.from.push_back(n);
  return out;
}

}  // namespace

bool for_each_source_token(std::string_view source, const quilvane::Options& options,
                           const std::function<void(const SourceToken&)>& each) {
  Context ctx;
  ctx.settings.language =
      options.language == quilvane::Language::Extended ? Language::Extended : Language::Default;
  ctx.settings.conditional = options.conditional;
  for (const auto& d : options.defines) ctx.settings.defines.emplace_back(d.name, d.value);
  ctx.settings.code_page = options.encoding;
  auto input = Input::from_view(source);
  input->set_code_page(options.encoding);
  ctx.read_from(*input);
  const Decoded decoded = DecodeLikeInput(source, options.encoding);
  const std::string_view text = decoded.text;
  std::size_t pos = 0;
  auto end_of = [&](std::size_t p) { return p < decoded.from.size() ? decoded.from[p] : source.size(); };
  int code;
  do {
    code = next_token(ctx);
    const std::string_view token = ctx.scanner.token();
    if (text.compare(pos, token.size(), token) != 0) {
      // Blanks and line continuations between tokens.
      while (pos < text.size()) {
        if (text[pos] == ' ' || text[pos] == '\t') {
          ++pos;
        } else if (text[pos] == '_') {
          std::size_t k = pos + 1;
          while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
          if (k < text.size() && text[k] == '\n') pos = k + 1;
          else break;
        } else {
          break;
        }
      }
    }
    SourceToken t;
    t.code = code;
    t.offset = end_of(pos);
    if (!token.empty() && text.compare(pos, token.size(), token) == 0) {
      pos += token.size();
    }
    t.length = end_of(pos) - t.offset;
    // The end of a line the token ends with stays in the line end.
    each(t);
    ctx.pool.free_all();
  } while (code != END_OF_INPUT);
  return !ctx.scanner.input_failed();
}

}  // namespace qv
