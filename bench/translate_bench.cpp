// Translation speed over synthetic files whose size grows: the time per byte
// should stay flat (building the document is linear in the input).
#include <benchmark/benchmark.h>

#include <string>

#include <quilvane/quilvane.h>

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

// The document's size, 0 when none was made.  One Translator for all runs,
// as a batch's worker keeps one.
std::size_t Translate(quilvane::Translator& translator, const std::string& source) {
  const quilvane::Translation t = translator.translate(source, "bench.vb");
  return t.ok() ? t.document.size() : 0;
}

void Run(benchmark::State& state, const std::string& source) {
  quilvane::Translator translator;
  std::size_t out = 0;
  for (auto _ : state) {
    out = Translate(translator, source);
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
