// make bench: one table of speed and memory figures, each target a ratio of
// two figures measured side by side in this run.
//
//   bench_table [TOOL [XMLLINT [WORK_DIR]]]
//
// WORK_DIR defaults to a folder in /dev/shm, or else in the build tree.
// Every timing is the median of several runs of a child process; peak memory
// is the child's own maximum resident set.
#include <sys/resource.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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
  double cpu_seconds = 0;  // user and system time of the child
  long peak_bytes = 0;
  long faults = 0;  // page faults of the child (minor and major)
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
  r.faults = usage.ru_minflt + usage.ru_majflt;
  r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Runs the commands in turn, rounds times over, so that a change in the
// machine's load falls on all of them alike; for each, the median wall and
// processor times, the largest peak and the worst status.
std::vector<Run> Interleaved(int rounds, const std::vector<std::vector<std::string>>& commands) {
  std::vector<std::vector<Run>> runs(commands.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t c = 0; c < commands.size(); ++c) runs[c].push_back(Spawn(commands[c]));
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::vector<Run> out;
  for (const auto& r : runs) {
    Run m;
    std::vector<double> wall, cpu, faults;
    for (const Run& one : r) {
      wall.push_back(one.seconds);
      cpu.push_back(one.cpu_seconds);
      faults.push_back(static_cast<double>(one.faults));
      m.peak_bytes = std::max(m.peak_bytes, one.peak_bytes);
      m.status = std::max(m.status, one.status);
    }
    m.seconds = median(wall);
    m.cpu_seconds = median(cpu);
    m.faults = static_cast<long>(median(faults));
    out.push_back(m);
  }
  return out;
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
  // In memory where the machine has a memory file system: the batches write
  // hundreds of megabytes, and the figures are the tool's, not the disk's.
  std::error_code shm_error;
  const fs::path work = argc > 3                                ? fs::path(argv[3])
                        : fs::is_directory("/dev/shm", shm_error) ? fs::path("/dev/shm") / ("quilvane-bench-" + std::to_string(getpid()))
                                                                : fs::path(QV_BENCH_WORK);
  fs::remove_all(work);
  fs::create_directories(work);

  constexpr std::size_t kBase = 100 * 1024;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  double start_load[3] = {};
  getloadavg(start_load, 3);
  std::printf("%u cores, load average %.1f at the start; files in %s\n", cores, start_load[0], work.c_str());
  std::printf("%-44s %18s   %-16s %s\n", "measure", "figure", "target", "");

  // Shapes at 1x, 8x and 64x; the tool's own path, each document streaming
  // into FILE.xml beside its input.
  constexpr std::size_t kFactors[3] = {1, 8, 64};
  fs::path realistic_in, realistic_out;
  for (auto shape : qv::bench::shapes()) {
    std::vector<std::vector<std::string>> commands;
    std::vector<std::size_t> sizes;
    std::vector<fs::path> outs;
    for (const std::size_t factor : kFactors) {
      const std::string source = qv::bench::generate(shape, kBase * factor);
      const fs::path in = work / (std::string(shape) + "-" + std::to_string(factor) + "x.vb");
      WriteFile(in, source);
      commands.push_back({tool, "-q", "--always-write", "-j", "1", in.string()});
      sizes.push_back(source.size());
      outs.push_back(fs::path(in).replace_extension(".xml"));
      if (shape == "realistic" && factor == 64) {
        realistic_in = in;
        realistic_out = outs.back();
      }
    }
    const std::vector<Run> runs = Interleaved(5, commands);
    bool all_ran = true;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const Run& r = runs[i];
      const std::string name = std::string(shape) + " " + std::to_string(kFactors[i]) + "x (" +
                               std::to_string(sizes[i] / 1024) + " KB in)";
      if (r.status != 0) {
        Row(name, "exit " + std::to_string(r.status), "", Check(false));
        all_ran = false;
        continue;
      }
      Row(name + " MB/s in", Fixed(static_cast<double>(sizes[i]) / 1e6 / r.seconds, 1), "", "");
      const double per_byte = static_cast<double>(r.peak_bytes) / static_cast<double>(fs::file_size(outs[i]));
      const bool target = shape == "realistic" && kFactors[i] == 64;
      Row(name + " peak B/out B", Fixed(per_byte, 2), target ? "<= 2.0" : "", target ? Check(per_byte <= 2.0) : "");
    }
    if (!all_ran) continue;
    const double a = runs[1].seconds / runs[0].seconds;
    const double b = runs[2].seconds / runs[1].seconds;
    Row(std::string(shape) + " time 8x/1x", Fixed(a, 2), "<= 9", Check(a <= 9.0));
    Row(std::string(shape) + " time 64x/8x", Fixed(b, 2), "<= 9", Check(b <= 9.0));
  }

  // The 64x realistic translation in each mode against reading its own
  // output, in turns: beside its input, into a folder (-o), to standard
  // output (a file) and with source positions.  Every run writes its file.
  if (!realistic_out.empty() && fs::exists(realistic_out)) {
    const fs::path o_dir = work / "o", positions_dir = work / "positions", stdout_file = work / "stdout.xml";
    const std::string in = realistic_in.string();
    const std::vector<Run> runs = Interleaved(
        5, {{tool, "-q", "--always-write", "-j", "1", in},
            {xmllint, "--noout", "--stream", "--huge", realistic_out.string()},
            {"sh", "-c", "cat '" + realistic_out.string() + "' | cat"},
            {tool, "-q", "--always-write", "-j", "1", "-o", o_dir.string(), in},
            {"/bin/sh", "-c", "exec '" + tool + "' -q -j 1 --stdout '" + in + "' >'" + stdout_file.string() + "'"},
            {tool, "-q", "--always-write", "-j", "1", "--positions", "-o", positions_dir.string(), in}});
    const Run& translation = runs[0];
    const Run& lint = runs[1];
    const Run& cat = runs[2];
    const Run& to_dir = runs[3];
    const Run& to_stdout = runs[4];
    const Run& positions = runs[5];
    // -o keeps a part of the input's path below the folder.
    auto only_file = [](const fs::path& folder) {
      std::error_code e;
      for (fs::recursive_directory_iterator it(folder, e), end; !e && it != end; it.increment(e)) {
        if (it->is_regular_file()) return it->path();
      }
      return fs::path();
    };
    const fs::path positions_out = only_file(positions_dir);
    const fs::path o_out = only_file(o_dir);
    Row("realistic 64x: translation s", Fixed(translation.seconds, 3), "", translation.status == 0 ? "" : Check(false));
    Row("realistic 64x: xmllint --stream --huge s", Fixed(lint.seconds, 3), "", lint.status == 0 ? "" : Check(false));
    const double vs_lint = translation.seconds / lint.seconds;
    Row("realistic 64x: translation / xmllint", Fixed(vs_lint, 2), "<= 0.7", Check(vs_lint <= 0.7));
    // Faults are most of the kernel's share of a large file's time.
    const double out_mb = static_cast<double>(fs::file_size(realistic_out)) / 1e6;
    Row("realistic 64x: page faults per output MB", Fixed(static_cast<double>(translation.faults) / out_mb, 1), "", "");
    Row("realistic 64x: xmllint's page faults per output MB", Fixed(static_cast<double>(lint.faults) / out_mb, 1), "", "");
    Row("realistic 64x: the same in processor time", Fixed(translation.cpu_seconds / lint.cpu_seconds, 2), "", "");
    Row("realistic 64x: translation / cat | cat", Fixed(translation.seconds / cat.seconds, 2), "", "");
    // Each mode: its time against xmllint on the plain output, and its peak
    // per byte of its own output.
    struct Mode {
      const char* name;
      const Run& run;
      fs::path out;
      double most_vs_lint;
    };
    const Mode modes[] = {{"-o", to_dir, o_out, 0.7},
                          {"--stdout", to_stdout, stdout_file, 0.7},
                          {"--positions", positions, positions_out, 0.9}};
    for (const Mode& m : modes) {
      const std::string name = std::string("realistic 64x: ") + m.name;
      std::error_code size_error;
      const auto out_bytes = fs::file_size(m.out, size_error);
      if (m.run.status != 0 || lint.status != 0 || size_error || out_bytes == 0) {
        Row(name, m.run.status != 0 ? "exit " + std::to_string(m.run.status) : "no output", "", Check(false));
        continue;
      }
      const double vs_lint = m.run.seconds / lint.seconds;
      const double per_byte = static_cast<double>(m.run.peak_bytes) / static_cast<double>(out_bytes);
      Row(name + " s", Fixed(m.run.seconds, 3), "", "");
      Row(name + " / xmllint", Fixed(vs_lint, 2), "<= " + Fixed(m.most_vs_lint, 1), Check(vs_lint <= m.most_vs_lint));
      Row(name + " peak B/out B", Fixed(per_byte, 2), "<= 2.0", Check(per_byte <= 2.0));
    }
    // Source positions against a plain run into a folder; standard output
    // against the same.
    const bool positions_ran = to_dir.status == 0 && positions.status == 0;
    const double time_ratio = positions.seconds / to_dir.seconds;
    const double peak_ratio = static_cast<double>(positions.peak_bytes) / static_cast<double>(to_dir.peak_bytes);
    Row("realistic 64x: --positions / plain time", Fixed(time_ratio, 2), "<= 1.3", Check(positions_ran && time_ratio <= 1.3));
    Row("realistic 64x: --positions / plain peak", Fixed(peak_ratio, 2), "<= 1.5", Check(positions_ran && peak_ratio <= 1.5));
    const bool streams_ran = to_dir.status == 0 && to_stdout.status == 0;
    const double stdout_time = to_stdout.seconds / to_dir.seconds;
    const double stdout_peak = static_cast<double>(to_stdout.peak_bytes) / static_cast<double>(to_dir.peak_bytes);
    Row("realistic 64x: --stdout / -o time", Fixed(stdout_time, 2), "<= 1.1", Check(streams_ran && stdout_time <= 1.1));
    Row("realistic 64x: --stdout / -o peak", Fixed(stdout_peak, 2), "<= 1.05", Check(streams_ran && stdout_peak <= 1.05));
    fs::remove_all(o_dir);
    fs::remove_all(positions_dir);
    fs::remove(stdout_file);

    // 15 distinct large files at -j 15 against one of them alone at -j 1:
    // the workers' memory grows with the files in flight, not beyond.
    const fs::path many = work / "many", many_out = work / "many-out";
    fs::create_directories(many);
    std::vector<std::string> large = {tool, "-q", "--always-write", "-j", "15", "-o", many_out.string()};
    for (unsigned seed = 1; seed <= 15; ++seed) {
      const fs::path file = many / ("large" + std::to_string(seed) + ".vb");
      WriteFile(file, qv::bench::generate("realistic", kBase * 64, seed));
      large.push_back(file.string());
    }
    const std::vector<Run> pair = Interleaved(
        5, {{tool, "-q", "--always-write", "-j", "1", "-o", many_out.string(), large.back()}, large});
    const bool pair_ran = pair[0].status == 0 && pair[1].status == 0;
    const double many_peak = static_cast<double>(pair[1].peak_bytes) / static_cast<double>(pair[0].peak_bytes);
    Row("15 realistic 64x files -j 15: peak MiB", Fixed(static_cast<double>(pair[1].peak_bytes) / 1048576.0, 1), "",
        pair_ran ? "" : Check(false));
    Row("15 realistic 64x files: peak -j 15 / one at -j 1", Fixed(many_peak, 2), "< 15", Check(pair_ran && many_peak < 15.0));
    fs::remove_all(many);
    fs::remove_all(many_out);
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
  auto batch_command = [&](unsigned jobs, const std::vector<std::string>& inputs) {
    std::vector<std::string> args = {tool, "-q", "--always-write", "-j", std::to_string(jobs)};
    args.insert(args.end(), inputs.begin(), inputs.end());
    return args;
  };
  std::vector<unsigned> counts = {1, 2, 4};
  if (cores > 4) counts.push_back(cores);
  std::vector<std::vector<std::string>> commands;
  for (unsigned n : counts) commands.push_back(batch_command(n, files));
  // What the machine itself gives the widest batch: as many separate -j 1
  // processes, each on a fixed slice, sharing nothing.  When all cores are
  // busy each one runs slower (shared caches, memory bandwidth, the host's
  // scheduling); this row tells that apart from the batch engine's own cost.
  const unsigned widest = counts.back();
  std::vector<std::string> slices(widest);
  for (std::size_t i = 0; i < files.size(); ++i) slices[i % widest] += files[i] + "\n";
  std::string separate;
  for (unsigned k = 0; k < widest; ++k) {
    const fs::path list = work / ("slice" + std::to_string(k) + ".list");
    WriteFile(list, slices[k]);
    separate += "'" + tool + "' -q --always-write -j 1 --files-from '" + list.string() + "' & ";
  }
  separate += "wait";
  commands.push_back({"/bin/sh", "-c", separate});
  // The speed-ups hold only beside the load the machine carried meanwhile:
  // other work takes cores from the widest batch and from its ceiling alike.
  double before_batch[3] = {}, after_batch[3] = {};
  getloadavg(before_batch, 3);
  const std::vector<Run> batch_runs = Interleaved(5, commands);
  getloadavg(after_batch, 3);
  const Run& one = batch_runs[0];
  const std::string batch_name = "batch of 2000 (" + std::to_string(batch_bytes / 1024 / 1024) + " MB)";
  if (one.status != 0) {
    Row(batch_name, "exit " + std::to_string(one.status), "needs -j", Check(false));
  } else {
    Row(batch_name + " -j 1 s", Fixed(one.seconds, 3), "", "");
    for (std::size_t i = 1; i < counts.size(); ++i) {
      const unsigned n = counts[i];
      const double speedup = one.seconds / batch_runs[i].seconds;
      Row("batch of 2000 -j " + std::to_string(n) + " speed-up", Fixed(speedup, 2), ">= " + Fixed(0.7 * n, 1),
          Check(batch_runs[i].status == 0 && speedup >= 0.7 * n));
    }
    const Run& ceiling = batch_runs.back();
    const double ceiling_speedup = one.seconds / ceiling.seconds;
    Row("batch of 2000: " + std::to_string(widest) + " separate -j 1 processes speed-up",
        ceiling.status == 0 ? Fixed(ceiling_speedup, 2) : "exit " + std::to_string(ceiling.status), "", "");
    Row("batch of 2000: -j " + std::to_string(widest) + " / those processes",
        Fixed(ceiling.seconds / batch_runs[counts.size() - 1].seconds, 2), "", "");
    Row("batch of 2000: load average before / after", Fixed(before_batch[0], 1) + " / " + Fixed(after_batch[0], 1),
        "", "");
  }
  // The same batch at every core into an output folder, a first run (an
  // empty folder) and a re-run (every output there already, unchanged), on
  // the disk (in the build tree) and in memory, in turns.
  {
    const fs::path disk = fs::path(QV_BENCH_WORK) / ("outputs-" + std::to_string(getpid()));
    struct Place {
      std::string name;
      fs::path folder;
      bool first;
    };
    const std::vector<Place> places = {{"first run into memory", work / "first", true},
                                       {"first run on the disk", disk / "first", true},
                                       {"re-run on the disk", disk / "again", false},
                                       {"re-run into memory", work / "again", false}};
    auto command = [&](const Place& p) {
      std::vector<std::string> args = {tool, "-q", "-j", std::to_string(cores), "-o", p.folder.string()};
      args.insert(args.end(), files.begin(), files.end());
      return args;
    };
    fs::create_directories(disk);
    struct statfs disk_fs {};
    const bool disk_is_memory = ::statfs(disk.c_str(), &disk_fs) == 0 && disk_fs.f_type == TMPFS_MAGIC;
    for (const Place& p : places) {
      if (!p.first) Spawn(command(p));  // the outputs a re-run finds
    }
    std::vector<std::vector<double>> seconds(places.size());
    int worst = 0;
    for (int round = 0; round < 5; ++round) {
      for (std::size_t k = 0; k < places.size(); ++k) {
        if (places[k].first) fs::remove_all(places[k].folder);
        const Run r = Spawn(command(places[k]));
        worst = std::max(worst, r.status);
        seconds[k].push_back(r.seconds);
      }
    }
    std::vector<double> median(places.size());
    for (std::size_t k = 0; k < places.size(); ++k) {
      std::sort(seconds[k].begin(), seconds[k].end());
      median[k] = seconds[k][seconds[k].size() / 2];
      Row("batch of 2000 -j " + std::to_string(cores) + ", " + places[k].name + " s", Fixed(median[k], 3), "",
          worst == 0 ? "" : Check(false));
    }
    const double rerun = median[2] / median[0];
    Row("batch of 2000: re-run on disk / first into memory", Fixed(rerun, 2), "<= 1.1",
        disk_is_memory ? "(the build tree is in memory)" : Check(worst == 0 && rerun <= 1.1));
    Row("batch of 2000: first run on disk / into memory", Fixed(median[1] / median[0], 2), "", "");
    fs::remove_all(disk);
  }
#ifdef QV_PYTHON
  // The Python module's translate_files over the same batch, each result
  // taken with its document (a str), beside the tool writing the documents
  // to files: at 1 job and at every core.
  {
    const fs::path list = work / "batch.list";
    std::string lines;
    for (const std::string& f : files) lines += f + "\n";
    WriteFile(list, lines);
    const fs::path script = work / "batch.py";
    WriteFile(script,
              "import sys\nsys.path.insert(0, sys.argv[1])\nimport quilvane\n"
              "paths = open(sys.argv[2]).read().split('\\n')[:-1]\n"
              "n = sum(len(r.document) for r in quilvane.translate_files(paths, jobs=int(sys.argv[3])))\n"
              "sys.exit(0 if n > 0 else 1)\n");
    std::vector<std::vector<std::string>> pairs;
    const std::vector<unsigned> module_counts = {1u, cores};
    for (unsigned n : module_counts) {
      pairs.push_back({tool, "-q", "--always-write", "-j", std::to_string(n), "--files-from", list.string()});
      pairs.push_back({QV_PYTHON, script.string(), QV_PYTHON_MODULE_DIR, list.string(), std::to_string(n)});
    }
    const std::vector<Run> module_runs = Interleaved(5, pairs);
    for (std::size_t k = 0; k < module_counts.size(); ++k) {
      const Run& by_tool = module_runs[2 * k];
      const Run& by_module = module_runs[2 * k + 1];
      const std::string name = "batch of 2000: translate_files -j " + std::to_string(module_counts[k]);
      if (by_tool.status != 0 || by_module.status != 0) {
        Row(name, "exit " + std::to_string(by_module.status), ">= 0.95", Check(false));
        continue;
      }
      Row(name + " s", Fixed(by_module.seconds, 3), "", "");
      const double speed = by_tool.seconds / by_module.seconds;
      Row(name + " / the tool's speed", Fixed(speed, 2), ">= 0.95", Check(speed >= 0.95));
      // The documents waiting for the caller, as strs, against none held.
      Row(name + " peak / the tool's", Fixed(static_cast<double>(by_module.peak_bytes) / by_tool.peak_bytes, 2), "", "");
    }
  }
#endif
  // Start-up: the tool on one three-line file against cat on it, in turns,
  // many times (each run is about a millisecond).
  {
    const fs::path tiny = work / "tiny.vb";
    WriteFile(tiny, "Module M\n    Dim x As Integer\nEnd Module\n");
    const std::vector<Run> runs = Interleaved(301, {{tool, "--stdout", tiny.string()},
                                                    {tool, "-q", tiny.string()},
                                                    {"cat", tiny.string()}});
    const Run& to_stdout = runs[0];
    const Run& beside = runs[1];
    const Run& cat = runs[2];
    const bool ran = to_stdout.status == 0 && beside.status == 0 && cat.status == 0;
    Row("three-line file: --stdout ms", Fixed(to_stdout.seconds * 1000.0, 3), "", ran ? "" : Check(false));
    Row("three-line file: --stdout / cat", Fixed(to_stdout.seconds / cat.seconds, 2), "<= 2",
        Check(ran && to_stdout.seconds <= 2.0 * cat.seconds));
    Row("three-line file: FILE.xml beside it / cat", Fixed(beside.seconds / cat.seconds, 2), "", "");
  }
  std::vector<std::string> small;
  for (int i = 0; i < 1000; ++i) {
    const fs::path folder = batch / ("s" + std::to_string(i % 20));
    fs::create_directories(folder);
    const fs::path in = folder / ("s" + std::to_string(i) + ".vb");
    WriteFile(in, "Module M" + std::to_string(i) + "\n    Dim x As Integer\nEnd Module\n");
    small.push_back(in.string());
  }
  const Run tiny = Interleaved(3, {batch_command(1, small)})[0];
  Row("1000 three-line files -j 1: ms per file",
      tiny.status == 0 ? Fixed(tiny.seconds * 1000.0 / 1000.0, 3) : "exit " + std::to_string(tiny.status),
      "", tiny.status == 0 ? "" : Check(false));
  // The explorer page of a 150 KB file in headless Chromium, when a browser
  // can be started: its first paint, and that over a page of the bare text.
  {
    const fs::path folder = work / "explorer";
    fs::create_directories(folder);
    const fs::path vb = folder / "Large.vb";
    WriteFile(vb, qv::bench::generate("realistic", 150 * 1024, 7));
    const fs::path figures = folder / "paint.txt";
    const Run paint = Spawn({"/usr/bin/python3", QV_EXPLORER_PAINT, tool, vb.string(), (folder / "pages").string()},
                            figures.string());
    double page_ms = 0, plain_ms = 0;
    long page_bytes = 0, source_bytes = 0;
    FILE* f = std::fopen(figures.c_str(), "r");
    const bool read = f != nullptr && std::fscanf(f, "%lf %lf %ld %ld", &page_ms, &plain_ms, &page_bytes, &source_bytes) == 4;
    if (f != nullptr) std::fclose(f);
    if (paint.status == 77) {
      Row("explorer page: first paint", "no browser", "< 1000 ms", "");
    } else if (paint.status != 0 || !read) {
      Row("explorer page: first paint", "exit " + std::to_string(paint.status), "< 1000 ms", Check(false));
    } else {
      Row("explorer page of " + std::to_string(source_bytes / 1024) + " KB: page KB", std::to_string(page_bytes / 1024), "", "");
      Row("explorer page: first paint ms", Fixed(page_ms, 0), "< 1000", Check(page_ms < 1000));
      Row("explorer page: over a page of the bare text", Fixed(page_ms / plain_ms, 2), "", "");
    }
  }
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("%u cores, load average %.1f at the end; %d target%s missed\n", cores, load[0], misses,
              misses == 1 ? "" : "s");
  fs::remove_all(work);
  return misses == 0 ? 0 : 1;
}
