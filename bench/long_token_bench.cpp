// Scanning is linear in a token's length: for each kind of long token, the
// translation of a file holding one of 2N bytes takes at most about twice as
// long as one of N bytes, both measured in this run.
//
//   long_token_bench [MEGABYTES]      (N, default 4)
//
// Prints one row per kind and exits 1 when a ratio passes the limit.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include <quilvane/quilvane.h>

namespace {

// Twice the time, with room for cache effects and a shared machine; a
// quadratic scanner gives 4.
constexpr double kLimit = 2.4;
constexpr int kRuns = 5;

struct Kind {
  const char* name;
  std::function<std::string(std::size_t)> source;
};

std::string Wrap(const std::string& line) { return "Module M\nSub S()\n" + line + "\nEnd Sub\nEnd Module\n"; }

double Seconds(const std::string& source) {
  const auto start = std::chrono::steady_clock::now();
  const quilvane::Translation t = quilvane::translate(source, "long.vb");
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!t.ok()) std::exit(2);
  return s;
}

// The fastest of several runs of each, taken in turns, so that a burst of
// other work on the machine weighs on neither side alone.
std::pair<double, double> Fastest(const std::string& once, const std::string& twice) {
  double a = 1e9;
  double b = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    a = std::min(a, Seconds(once));
    b = std::min(b, Seconds(twice));
  }
  return {a, b};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mega = 1u << 20;
  const std::size_t n = (argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 4) * mega;
  const Kind kinds[] = {
      {"string literal", [](std::size_t k) { return Wrap("x = \"" + std::string(k, 'a') + "\""); }},
      {"comment", [](std::size_t k) { return Wrap("' " + std::string(k, 'c')); }},
      {"identifier", [](std::size_t k) { return Wrap("x = a" + std::string(k, 'b')); }},
      {"unterminated string", [](std::size_t k) { return Wrap("x = \"" + std::string(k, 'q')); }},
      {"blanks", [](std::size_t k) { return Wrap("x =" + std::string(k, ' ') + "1"); }},
  };
  std::printf("%-22s %12s %12s %8s  (limit %.1f)\n", "long token", "N s", "2N s", "ratio", kLimit);
  int failed = 0;
  for (const Kind& kind : kinds) {
    const auto [once, twice] = Fastest(kind.source(n), kind.source(2 * n));
    const double ratio = twice / once;
    const bool ok = ratio <= kLimit;
    failed += ok ? 0 : 1;
    std::printf("%-22s %12.4f %12.4f %8.2f  %s\n", kind.name, once, twice, ratio, ok ? "ok" : "TOO SLOW");
  }
  return failed == 0 ? 0 : 1;
}
