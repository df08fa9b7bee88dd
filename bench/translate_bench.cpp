// Translation speed over synthetic files whose size grows: the time per byte
// should stay flat (building the document is linear in the input).
#include <benchmark/benchmark.h>

#include <string>

#include "parser/context.h"
#include "scanner/scanner.h"

namespace {

// A class of n members, each a Sub with a few typical statement lines.
std::string ClassOfMembers(int n) {
  std::string s = "Imports System\n\nPublic Class Big\n";
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    s += "  ' member " + k + "\n";
    s += "  Public Sub M" + k + "(ByVal a As Integer, Optional ByRef b As String = \"x\")\n";
    s += "    Dim total As Long = a * 2 + b.Length - 1\n";
    s += "    If total > 10 Then total = total \\ 3 Else total += 1\n";
    s += "    Console.WriteLine(\"v=\" & total.ToString())\n";
    s += "  End Sub\n";
  }
  s += "End Class\n";
  return s;
}

std::string CommentLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "' a comment line of ordinary length, number " + std::to_string(i) + "\n";
  return s;
}

std::size_t Translate(const std::string& source) {
  qv::Context ctx;
  ctx.file_name.set("bench.vb");
  auto input = qv::Input::from_string(source);
  ctx.read_from(*input);
  if (qv::parse(ctx) != 0 || ctx.output_text == nullptr) return 0;
  return ctx.pool.flatten(ctx.output_text).size();
}

void Run(benchmark::State& state, const std::string& source) {
  std::size_t out = 0;
  for (auto _ : state) {
    out = Translate(source);
    benchmark::DoNotOptimize(out);
  }
  if (out == 0) state.SkipWithError("translation failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.counters["output_bytes"] = static_cast<double>(out);
}

void BM_ClassMembers(benchmark::State& state) { Run(state, ClassOfMembers(static_cast<int>(state.range(0)))); }
void BM_CommentLines(benchmark::State& state) { Run(state, CommentLines(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_ClassMembers)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommentLines)->Arg(10000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
