#include "cli/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <quilvane/run.h>

#include "cli/text.h"
#include "scanner/scanner.h"
#include "scanner/token_dump.h"

namespace qv::cli {

int DumpTokens(const std::string& path, std::uint64_t max_input_size, bool extended,
               const std::string& encoding) {
  std::string bytes;
  quilvane::InputLimits limits;
  limits.max_input_size = max_input_size;
  quilvane::ReadFailure failure;
  if (!quilvane::ReadSource(path, limits, bytes, &failure)) {
    std::fprintf(stderr, "quilvane: %s: %s\n", Printable(path).c_str(), Printable(failure.Message()).c_str());
    return 1;
  }
  auto input = Input::from_string(std::move(bytes));
  input->set_code_page(encoding);  // a known name: checked with the options
  const int rc = dump_tokens(*input, stdout, extended);
  if (std::ferror(stdout) || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quilvane: standard output: cannot write: %s\n", std::strerror(errno));
    return 1;
  }
  return rc == 0 ? 0 : 1;
}

}  // namespace qv::cli
