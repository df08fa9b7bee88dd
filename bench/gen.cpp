// gen SHAPE SIZE [SEED]: writes about SIZE bytes of Visual Basic of the given
// shape to standard output (SIZE may end in K or M).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "generate.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs("usage: gen SHAPE SIZE [SEED]\nshapes:", stderr);
    for (auto s : qv::bench::shapes()) std::fprintf(stderr, " %.*s", static_cast<int>(s.size()), s.data());
    std::fputc('\n', stderr);
    return 2;
  }
  char* end = nullptr;
  double size = std::strtod(argv[2], &end);
  if (end != nullptr && (*end == 'K' || *end == 'k')) size *= 1024;
  if (end != nullptr && (*end == 'M' || *end == 'm')) size *= 1024 * 1024;
  const unsigned seed = argc == 4 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 0;
  const std::string text = qv::bench::generate(argv[1], static_cast<std::size_t>(size), seed);
  if (text.empty()) {
    std::fprintf(stderr, "gen: unknown shape '%s'\n", argv[1]);
    return 2;
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::perror("gen: cannot write");
    return 1;
  }
  return 0;
}
