// The explorer's script, style and page templates (cli/explorer/), which the
// build turns into a generated source.
#pragma once

#include <string_view>

namespace qv::cli::assets {

extern const std::string_view kExplorerScript;
extern const std::string_view kIndexScript;
extern const std::string_view kStyle;
extern const std::string_view kPageTemplate;
extern const std::string_view kIndexTemplate;

}  // namespace qv::cli::assets
