#include "cli/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <quilvane/quilvane.h>
#include <quilvane/run.h>

#include "cli/status.h"
#include "cli/text.h"

namespace qv::cli {

int DumpTokens(const std::string& path, std::uint64_t max_input_size, bool extended,
               const std::string& encoding) {
  std::string bytes;
  quilvane::InputLimits limits;
  limits.max_input_size = max_input_size;
  const auto input = quilvane::ReadSource(path, limits, bytes);
  if (!input.ok()) {
    std::fprintf(stderr, "quilvane: %s: %s\n", Printable(path).c_str(), Printable(input.failure().Message()).c_str());
    return kExitFailure;
  }
  quilvane::Options options;
  options.language = extended ? quilvane::Language::Extended : quilvane::Language::Default;
  options.encoding = encoding;  // a known name: checked with the options
  const bool read = quilvane::dump_tokens(bytes, options, [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    return true;
  });
  if (std::ferror(stdout) || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quilvane: standard output: cannot write: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  return read ? kExitOk : kExitFailure;
}

}  // namespace qv::cli
