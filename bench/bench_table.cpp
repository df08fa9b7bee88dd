// make bench: one table of speed and memory figures, each target a ratio of
// two figures measured side by side in this run.
//
//   bench_table [TOOL [XMLLINT [WORK_DIR]]]
//
// Every timing is the median of several runs of a child process; peak memory
// is the child's own maximum resident set.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "generate.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  double seconds = 0;
  long peak_bytes = 0;
  int status = -1;
};

// Runs argv with standard output to out_path (or /dev/null) and standard
// error to /dev/null.
Run Spawn(const std::vector<std::string>& argv, const std::string& out_path = "/dev/null") {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("/dev/null", O_WRONLY);
    if (out < 0 || err < 0) _exit(127);
    dup2(out, 1);
    dup2(err, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  Run r;
  if (pid < 0) return r;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peak_bytes = usage.ru_maxrss * 1024L;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// The median time of n runs; the largest peak; the last status.
Run Median(int n, const std::vector<std::string>& argv, const std::string& out_path = "/dev/null") {
  std::vector<Run> runs;
  for (int i = 0; i < n; ++i) runs.push_back(Spawn(argv, out_path));
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  Run m = runs[runs.size() / 2];
  for (const Run& r : runs) m.peak_bytes = std::max(m.peak_bytes, r.peak_bytes);
  m.status = runs.back().status;
  return m;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

int misses = 0;

const char* Check(bool ok) {
  if (!ok) ++misses;
  return ok ? "ok" : "MISS";
}

void Row(const std::string& what, const std::string& figure, const std::string& target, const char* verdict) {
  std::printf("%-44s %18s   %-16s %s\n", what.c_str(), figure.c_str(), target.c_str(), verdict);
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 4) {
    std::fputs("usage: bench_table [TOOL [XMLLINT [WORK_DIR]]]\n", stderr);
    return 2;
  }
  const std::string tool = argc > 1 ? argv[1] : QV_TOOL;
  const std::string xmllint = argc > 2 ? argv[2] : "xmllint";
  const fs::path work = argc > 3 ? argv[3] : QV_BENCH_WORK;
  fs::remove_all(work);
  fs::create_directories(work);

  constexpr std::size_t kBase = 100 * 1024;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  double start_load[3] = {};
  getloadavg(start_load, 3);
  std::printf("%u cores, load average %.1f at the start\n", cores, start_load[0]);
  std::printf("%-44s %18s   %-16s %s\n", "measure", "figure", "target", "");

  // Shapes at 1x, 8x and 64x.
  fs::path realistic_in, realistic_out;
  double realistic_seconds = 0;
  for (auto shape : qv::bench::shapes()) {
    double seconds[3] = {};
    for (int i = 0; i < 3; ++i) {
      const std::size_t factor = i == 0 ? 1 : i == 1 ? 8 : 64;
      const std::string source = qv::bench::generate(shape, kBase * factor);
      const fs::path in = work / (std::string(shape) + "-" + std::to_string(factor) + "x.vb");
      const fs::path out = fs::path(in).replace_extension(".xml");
      WriteFile(in, source);
      // The tool's own path: the document streams into FILE.xml beside the input.
      const Run r = Median(factor == 64 ? 3 : 5, {tool, "-q", "-j", "1", in.string()});
      const auto out_size = static_cast<double>(fs::file_size(out));
      seconds[i] = r.seconds;
      const std::string name = std::string(shape) + " " + std::to_string(factor) + "x (" +
                               std::to_string(source.size() / 1024) + " KB in)";
      if (r.status != 0) {
        Row(name, "exit " + std::to_string(r.status), "", Check(false));
        continue;
      }
      Row(name + " MB/s in", Fixed(static_cast<double>(source.size()) / 1e6 / r.seconds, 1), "", "");
      const double per_byte = static_cast<double>(r.peak_bytes) / out_size;
      if (factor == 64) {
        Row(name + " peak B/out B", Fixed(per_byte, 2), shape == "realistic" ? "<= 3" : "",
            shape == "realistic" ? Check(per_byte <= 3.0) : "");
      } else {
        Row(name + " peak B/out B", Fixed(per_byte, 2), "", "");
      }
      if (shape == "realistic" && factor == 64) {
        realistic_in = in;
        realistic_out = out;
        realistic_seconds = r.seconds;
      }
    }
    if (seconds[0] > 0 && seconds[1] > 0) {
      const double a = seconds[1] / seconds[0];
      Row(std::string(shape) + " time 8x/1x", Fixed(a, 2), "<= 9", Check(a <= 9.0));
    }
    if (seconds[1] > 0 && seconds[2] > 0) {
      const double b = seconds[2] / seconds[1];
      Row(std::string(shape) + " time 64x/8x", Fixed(b, 2), "<= 9", Check(b <= 9.0));
    }
  }

  // The 64x realistic translation against reading its own output.
  if (!realistic_out.empty()) {
    const Run lint = Median(3, {xmllint, "--noout", "--stream", realistic_out.string()});
    const Run cat = Median(3, {"sh", "-c", "cat '" + realistic_out.string() + "' | cat"});
    const double vs_lint = realistic_seconds / lint.seconds;
    Row("realistic 64x: xmllint --stream s", Fixed(lint.seconds, 3), "", lint.status == 0 ? "" : Check(false));
    Row("realistic 64x: translation / xmllint", Fixed(vs_lint, 2), "<= 1.0", Check(vs_lint <= 1.0));
    Row("realistic 64x: translation / cat | cat", Fixed(realistic_seconds / cat.seconds, 2), "", "");
  }

  // A batch of 2,000 files of mixed sizes, and 1,000 three-line files.
  const fs::path batch = work / "batch";
  std::vector<std::string> files;
  std::size_t batch_bytes = 0;
  for (unsigned i = 0; i < 2000; ++i) {
    // Sizes from 1 KB to about 64 KB, most of them small, in 20 folders of
    // 100, as in a code base (thousands of files in one folder measure the
    // file system's lock on that folder more than the translation).
    const std::size_t size = 1024u << (i % 7);
    const std::string source = qv::bench::generate("realistic", size + (i * 37) % 1024, i);
    const fs::path folder = batch / ("d" + std::to_string(i % 20));
    fs::create_directories(folder);
    const fs::path in = folder / ("f" + std::to_string(i) + ".vb");
    WriteFile(in, source);
    files.push_back(in.string());
    batch_bytes += source.size();
  }
  auto batch_run = [&](unsigned jobs, const std::vector<std::string>& inputs) {
    std::vector<std::string> args = {tool, "-q", "-j", std::to_string(jobs)};
    args.insert(args.end(), inputs.begin(), inputs.end());
    return Median(3, args);
  };
  const Run one = batch_run(1, files);
  if (one.status != 0) {
    Row("batch of 2000 (" + std::to_string(batch_bytes / 1024 / 1024) + " MB)", "exit " + std::to_string(one.status),
        "needs -j", Check(false));
  } else {
    Row("batch of 2000 -j 1 s", Fixed(one.seconds, 3), "", "");
    std::vector<unsigned> counts = {2, 4};
    if (cores > 4) counts.push_back(cores);
    for (unsigned n : counts) {
      const Run r = batch_run(n, files);
      const double speedup = one.seconds / r.seconds;
      Row("batch of 2000 -j " + std::to_string(n) + " speed-up", Fixed(speedup, 2),
          ">= " + Fixed(0.7 * n, 1), Check(r.status == 0 && speedup >= 0.7 * n));
    }
  }
  std::vector<std::string> small;
  for (int i = 0; i < 1000; ++i) {
    const fs::path folder = batch / ("s" + std::to_string(i % 20));
    fs::create_directories(folder);
    const fs::path in = folder / ("s" + std::to_string(i) + ".vb");
    WriteFile(in, "Module M" + std::to_string(i) + "\n    Dim x As Integer\nEnd Module\n");
    small.push_back(in.string());
  }
  const Run tiny = batch_run(1, small);
  Row("1000 three-line files -j 1: ms per file",
      tiny.status == 0 ? Fixed(tiny.seconds * 1000.0 / 1000.0, 3) : "exit " + std::to_string(tiny.status),
      "", tiny.status == 0 ? "" : Check(false));
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("%u cores, load average %.1f at the end; %d target%s missed\n", cores, load[0], misses,
              misses == 1 ? "" : "s");
  fs::remove_all(work);
  return misses == 0 ? 0 : 1;
}
