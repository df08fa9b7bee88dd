// The token stream of an input with byte ranges, read as the parser reads it.
#include "api/positions.h"
#include "parser/conditional.h"
#include "parser/context.h"
#include "scanner/scanner.h"
#include "scanner/tokens.h"

namespace qv {

bool for_each_source_token(std::string_view source, const quilvane::Options& options,
                           const std::function<void(const SourceToken&)>& each) {
  Context ctx;
  ctx.settings.language =
      options.language == quilvane::Language::Extended ? Language::Extended : Language::Default;
  ctx.settings.conditional = options.conditional;
  for (const auto& d : options.defines) ctx.settings.defines.emplace_back(d.name, d.value);
  auto input = Input::from_view(source);
  if (!input->set_code_page(options.encoding)) return false;
  ctx.read_from(*input);
  int code;
  do {
    code = next_token(ctx);
    SourceToken t;
    t.code = code;
    t.offset = ctx.scanner.input_offset(ctx.scanner.token_begin());
    t.length = ctx.scanner.input_offset(ctx.scanner.token_end()) - t.offset;
    each(t);
  } while (code != END_OF_INPUT);
  return !ctx.scanner.input_failed();
}

}  // namespace qv
