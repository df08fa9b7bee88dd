#include <string_view>

#include <quilvane/quilvane.h>

#include "scanner/scanner.h"
#include "scanner/token_dump.h"

namespace quilvane {

bool dump_tokens(std::string_view source, const Options& options, const Sink& sink) {
  auto input = qv::Input::from_view(source);
  if (!input->set_code_page(options.encoding)) return false;
  return qv::dump_tokens(*input, sink, options.language == Language::Extended) == 0;
}

}  // namespace quilvane
