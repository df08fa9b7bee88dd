// The token stream of an input with byte ranges, read as the parser reads it.
#include "api/positions.h"
#include "parser/conditional.h"
#include "parser/context.h"
#include "scanner/scanner.h"
#include "scanner/tokens.h"

namespace qv {

namespace {

// The options that decide the tokens; no positions recorded by the parser.
void configure(Context& ctx, const quilvane::Options& options) {
  ctx.settings = options;
  ctx.settings.positions = false;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> given_up_input(std::string_view source,
                                                                 const quilvane::Options& options) {
  Context ctx;
  configure(ctx, options);
  ctx.settings.positions = true;
  auto input = Input::from_view(source);
  if (!input->set_code_page(options.encoding)) return {};
  ctx.read_from(*input);
  parse(ctx);
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const Span& s : ctx.positions.given_up) spans.emplace_back(s.begin, s.end);
  return spans;
}

bool for_each_source_token(std::string_view source, const quilvane::Options& options,
                           const std::function<void(const SourceToken&)>& each) {
  Context ctx;
  configure(ctx, options);
  auto input = Input::from_view(source);
  if (!input->set_code_page(options.encoding)) return false;
  ctx.read_from(*input);
  int code;
  do {
    code = next_token(ctx);
    SourceToken t;
    t.code = code;
    std::uint64_t begin, end;
    ctx.scanner.token_in_input(&begin, &end);
    t.offset = begin;
    t.length = end - begin;
    each(t);
  } while (code != END_OF_INPUT);
  return !ctx.scanner.input_failed();
}

}  // namespace qv
