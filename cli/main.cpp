// The command-line tool: reads files, hands their bytes to the translator
// library, and writes documents, reports and a summary.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <libxml/xmlversion.h>

#include <quilvane/quilvane.h>

#include "cli/batch.h"
#include "cli/dump.h"
#include "cli/explorer.h"
#include "cli/inputs.h"
#include "cli/io.h"
#include <quilvane/run.h>
#include "cli/query.h"
#include "cli/status.h"
#include "cli/text.h"
#include "cli/xml_part.h"

namespace {

using namespace qv::cli;

const char kUsage[] =
    "usage: quilvane [OPTION]... FILE|DIR...\n"
    "       quilvane --stdout [OPTION]... FILE|-\n"
    "       quilvane --dump-tokens FILE\n";

const char kHelp[] =
    "Translates Visual Basic source files into XML documents of their syntax trees.\n"
    "Each FILE.vb is written as FILE.xml beside it; a DIR is searched for *.vb files\n"
    "(regular files and links to them).  No document ever replaces an input of the run.\n"
    "\n"
    "Options:\n"
    "  -o, --output-dir DIR      write the documents into DIR, mirroring the input paths\n"
    "      --always-write        rewrite a document's file even when it holds the same bytes already\n"
    "                            (such a file is otherwise left alone, its time stamp too)\n"
    "      --stdout              write the one input's document to standard output (- reads standard input)\n"
    "      --dump-tokens         list the one input's tokens on standard output\n"
    "  -j, --jobs N              translate on N threads (default: the number of cores)\n"
    "      --files-from LIST     read input paths from LIST, one a line (- for standard input);\n"
    "                            a line with a NUL or longer than PATH_MAX is an error\n"
    "  -0, --null                paths in LIST are separated by NUL bytes (find -print0)\n"
    "      --follow              follow symbolic links to folders\n"
    "      --shard K/N           keep only the K-th of N fixed slices of the inputs\n"
    "      --extended            accept the complete language (3US, F(Of T).Name, <<=, Static Dim,\n"
    "                            Using GetResource(), If a Then x = 1 : y = 2 Else z = 3, ...)\n"
    "      --conditional         evaluate #Const, #If, #ElseIf and #Else; each line of an inactive\n"
    "                            branch becomes an InactiveLine element instead of code\n"
    "  -D, --define NAME[=VALUE] a constant; turns --conditional on (True without a value; undefined is Nothing)\n"
    "      --positions           give each element the span of source it stands for: p:start, p:end\n"
    "                            (LINE:COLUMN), p:offset, p:length (bytes of the input) in the\n"
    "                            namespace urn:quilvane:positions\n"
    "      --encoding NAME       the code page of files that have no byte-order mark and are not UTF-8\n"
    "                            (windows-1251, cp932, gb18030, ...; default: each such byte as Windows-1252)\n"
    "      --xpath EXPR          print what EXPR matches in each document (PATH:LINE:COLUMN: TEXT)\n"
    "      --xpath-xml           with --xpath, print each matching node as XML after PATH:LINE:COLUMN:\n"
    "      --xpath-source EXPR   print the source text of each node EXPR matches after PATH:LINE:COLUMN:\n"
    "      --html                also write an explorer page FILE.html beside each document, and with\n"
    "                            a folder or several files an index.html of the run (open it in a browser)\n"
    "      --verify              check that each document is well-formed before it is written;\n"
    "                            with --positions, also that every span holds (nested, in source\n"
    "                            order, columns agreeing with offsets, each token covered)\n"
    "      --validate            check each document against the installed schema before it is written\n"
    "      --schema FILE         with --validate, the RELAX NG schema to check against\n"
    "      --report FILE         write one JSON line per input to FILE (- for standard output;\n"
    "                            a FIFO or device is written in place, a link's target replaced)\n"
    "      --error-format FORMAT syntax errors as report blocks (block) or as PATH:LINE:COLUMN: lines (gnu)\n"
    "      --fail-on-syntax-error  count a file with syntax errors as a failure\n"
    "      --no-error-reports    tell no syntax errors on standard error (blocks or gnu lines); they still\n"
    "                            count in the summary, the exit status and --report (for --xpath runs)\n"
    "      --max-input-size SIZE refuse inputs larger than SIZE (K, M, G suffixes; default 30M)\n"
    "      --memory-limit SIZE   the memory the files in flight may take together (default: half of\n"
    "                            the physical memory, or the control group's limit if lower); a file\n"
    "                            starts when its estimated peak (64 times its size, plus 32M) fits\n"
    "                            and is refused, unread, when that alone exceeds SIZE\n"
    "  -q, --quiet               no progress line and no summary\n"
    "      --verbose             also name each entry a folder search skips (FIFOs, devices)\n"
    "      --version             print the version and exit\n"
    "  -h, --help                print this help and exit\n"
    "\n"
    "Exit status: 0 when every file gave a document, 1 when any gave none, 2 for a usage\n"
    "error or a schema that cannot be loaded.  With --xpath or --xpath-source: 0 when something matched, 1 when nothing did, 2 on an error.\n"
    "\n"
    "Examples:\n"
    "  quilvane -j 8 -o out --report run.jsonl src/\n"
    "  quilvane --extended --conditional -D DEBUG -D LEVEL=2 --stdout Form1.vb\n";

int UsageError(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "quilvane: %s\n", Printable(message).c_str());
  std::fputs(kUsage, stderr);
  std::fputs("Try 'quilvane --help' for more.\n", stderr);
  return kExitUsage;
}

bool ParseSize(const std::string& text, std::uint64_t* size) {
  // stoull would take "-1" (as the largest size), " 1" and "+1".
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return false;
  std::size_t used = 0;
  unsigned long long value = 0;
  try {
    value = std::stoull(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  std::string unit = text.substr(used);
  if (!unit.empty() && (unit.back() == 'B' || unit.back() == 'b') && unit.size() > 1) unit.pop_back();
  if (unit == "i" || unit.size() == 2) {
    if (unit.back() != 'i') return false;
    unit.pop_back();
  }
  int shift = 0;
  if (unit.empty()) shift = 0;
  else if (unit == "K" || unit == "k") shift = 10;
  else if (unit == "M" || unit == "m") shift = 20;
  else if (unit == "G" || unit == "g") shift = 30;
  else if (unit == "T" || unit == "t") shift = 40;
  else return false;
  if (shift > 0 && value > (~0ull >> shift)) return false;
  *size = static_cast<std::uint64_t>(value) << shift;
  return true;
}

// Digits only: sscanf's %u takes "-3" as 4294967293.
bool ParseCount(std::string_view text, unsigned* value) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseShard(const std::string& text, unsigned* k, unsigned* n) {
  const auto slash = text.find('/');
  unsigned a = 0, b = 0;
  if (slash == std::string::npos || !ParseCount(std::string_view(text).substr(0, slash), &a) ||
      !ParseCount(std::string_view(text).substr(slash + 1), &b) || b == 0 || a == 0 || a > b) {
    return false;
  }
  *k = a;
  *n = b;
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where --html puts the run's index page, or "" for a run of one file given
// as a file: DIR/index.html with -o DIR, the folder itself when it is the one
// argument, otherwise the deepest folder that holds every page.  When a page
// takes that name (an input index.vb), the index is index-of-run.html.
std::string IndexPath(const std::vector<std::string>& args, const std::string& output_dir,
                      const std::vector<Job>& jobs) {
  namespace fs = std::filesystem;
  const bool folder = std::any_of(args.begin(), args.end(), IsFolder);
  if (!folder && jobs.size() <= 1) return "";
  fs::path dir;
  if (!output_dir.empty()) {
    dir = output_dir;
  } else if (args.size() == 1 && folder) {
    dir = args.front();
  } else {
    bool first = true;
    for (const Job& job : jobs) {
      if (!job.failure.empty()) continue;
      const fs::path parent = fs::absolute(job.shown_output).lexically_normal().parent_path();
      if (first) {
        dir = parent;
        first = false;
        continue;
      }
      fs::path common;
      for (auto a = dir.begin(), b = parent.begin(); a != dir.end() && b != parent.end() && *a == *b; ++a, ++b) {
        common /= *a;
      }
      dir = common;
    }
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    const fs::path rel = ec ? fs::path() : dir.lexically_relative(cwd);
    if (!rel.empty() && *rel.begin() != "..") dir = rel;
  }
  fs::path index = dir / "index.html";
  for (const Job& job : jobs) {
    if (!job.failure.empty()) continue;
    if (fs::absolute(PagePath(job.shown_output)).lexically_normal() == fs::absolute(index).lexically_normal()) {
      index = dir / "index-of-run.html";
    }
  }
  return index.lexically_normal().string();
}

int Main(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside any one file's translation (each file's own
    // shortage is that file's failure).
    std::fputs("quilvane: out of memory\n", stderr);
    return kExitFailure;
  }
}

namespace {

// Every option of the command line, as given.
struct CommandLine {
  bool help = false, version = false, to_stdout = false, dump = false, null_separated = false, follow = false;
  bool extended = false, conditional = false, xpath_xml = false, verify = false, fail_on_syntax = false;
  bool quiet = false, validate = false, verbose = false, positions = false, html = false;
  bool list_options = false, no_error_reports = false, always_write = false;
  unsigned jobs = quilvane::DefaultJobs();
  std::string output_dir, files_from, shard, xpath, xpath_source, report, error_format = "block", max_size = "30M";
  std::string schema, encoding, memory_limit;
  std::vector<std::string> defines, inputs;
};

// A step of Main: nothing to go on, or the exit status the run ends with.
using Stop = std::optional<int>;

void RegisterOptions(CLI::App& app, CommandLine& c) {
  app.set_help_flag();
  auto* stdout_flag = app.add_flag("--stdout", c.to_stdout);
  app.add_flag("--dump-tokens", c.dump)->excludes(stdout_flag);
  app.add_option("-j,--jobs", c.jobs)->check(CLI::Range(1u, 1024u));
  app.add_option("-D,--define", c.defines)->allow_extra_args(false);
  auto* xpath_option = app.add_option("--xpath", c.xpath);
  auto* xpath_xml_flag = app.add_flag("--xpath-xml", c.xpath_xml);
  app.add_option("--xpath-source", c.xpath_source)->excludes(xpath_option)->excludes(xpath_xml_flag);
  app.add_option("--error-format", c.error_format)->check(CLI::IsMember({"block", "gnu"}));
  const std::pair<const char*, bool*> flags[] = {
      {"-h,--help", &c.help},        {"--version", &c.version},   {"-0,--null", &c.null_separated},
      {"--follow", &c.follow},       {"--extended", &c.extended}, {"--conditional", &c.conditional},
      {"--positions", &c.positions}, {"--verify", &c.verify},     {"--html", &c.html},
      {"--validate", &c.validate},   {"-q,--quiet", &c.quiet},    {"--verbose", &c.verbose},
      {"--fail-on-syntax-error", &c.fail_on_syntax}, {"--no-error-reports", &c.no_error_reports},
      {"--always-write", &c.always_write},
  };
  for (const auto& [name, flag] : flags) app.add_flag(name, *flag);
  const std::pair<const char*, std::string*> values[] = {
      {"-o,--output-dir", &c.output_dir}, {"--files-from", &c.files_from},      {"--shard", &c.shard},
      {"--encoding", &c.encoding},        {"--schema", &c.schema},              {"--report", &c.report},
      {"--max-input-size", &c.max_size},  {"--memory-limit", &c.memory_limit},
  };
  for (const auto& [name, value] : values) app.add_option(name, *value);
  app.add_option("inputs", c.inputs);
  // Hidden (no group): the registered options, for the test that holds --help to them.
  app.add_flag("--list-options", c.list_options)->group("");
}

Stop Parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }
  // An empty value would read as the option not given at all.
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional() || option->get_items_expected_min() == 0) continue;
    for (const std::string& value : option->results()) {
      if (value.empty()) return UsageError(option->get_name() + ": an empty value");
    }
  }
  return std::nullopt;
}

// --help, --version and the hidden --list-options.
Stop Tell(const CLI::App& app, const CommandLine& c) {
  if (c.help) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
  }
  if (c.version) {
    std::printf("quilvane %s\nlibxml2 %s\n", quilvane::version(), LIBXML_DOTTED_VERSION);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
  }
  if (c.list_options) {
    for (const CLI::Option* option : app.get_options()) {
      if (option->get_positional() || option->get_group().empty()) continue;
      for (const std::string& name : option->get_snames()) std::printf("-%s\n", name.c_str());
      for (const std::string& name : option->get_lnames()) std::printf("--%s\n", name.c_str());
    }
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
  }
  return std::nullopt;
}

// The sizes, the shard and the query: values checked before any file is read.
Stop CheckValues(CommandLine& c, RunSettings& settings, InputOptions& input_options) {
  if (!ParseSize(c.max_size, &settings.max_input_size)) return UsageError("--max-input-size: not a size: " + c.max_size);
  settings.memory_limit = quilvane::DefaultMemoryLimit();
  if (!c.memory_limit.empty() && (!ParseSize(c.memory_limit, &settings.memory_limit) || settings.memory_limit == 0)) {
    return UsageError("--memory-limit: not a size: " + c.memory_limit);
  }
  if (!c.shard.empty() && !ParseShard(c.shard, &input_options.shard, &input_options.shards)) {
    return UsageError("--shard: expected K/N with 1 <= K <= N: " + c.shard);
  }
  if (c.xpath_xml && c.xpath.empty()) return UsageError("--xpath-xml needs --xpath");
  settings.xpath_output = c.xpath_xml ? QueryOutput::Xml : QueryOutput::Text;
  if (!c.xpath_source.empty()) {
    c.xpath = c.xpath_source;
    settings.xpath_output = QueryOutput::Source;
  }
  return std::nullopt;
}

// Options that need or exclude others, and the inputs they take (the list
// of --files-from read here).
Stop CheckRelations(CommandLine& c) {
  if (!c.schema.empty() && !c.validate) return UsageError("--schema needs --validate");
  if (c.html && (c.to_stdout || c.dump || !c.xpath.empty())) {
    return UsageError("--html writes files: not with --stdout, --dump-tokens, --xpath or --xpath-source");
  }
  if (c.null_separated && c.files_from.empty()) return UsageError("-0 needs --files-from");
  if (!c.files_from.empty()) {
    quilvane::Result<std::vector<std::string>, ListFailure> listed = ReadList(c.files_from, c.null_separated);
    if (!listed.ok()) {
      const std::string shown = c.files_from == "-" ? "<stdin>" : c.files_from;
      std::fprintf(stderr, "quilvane: --files-from %s: %s\n", Printable(shown).c_str(),
                   Printable(listed.failure().reason).c_str());
      return listed.failure().status;
    }
    std::vector<std::string>& paths = listed.value();
    c.inputs.insert(c.inputs.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
  }
  const bool single = c.to_stdout || c.dump;
  if (c.inputs.empty() && c.files_from.empty()) return UsageError("");
  if (single && c.inputs.size() != 1) {
    return UsageError(std::string(c.to_stdout ? "--stdout" : "--dump-tokens") + " takes one input");
  }
  if (!single && std::find(c.inputs.begin(), c.inputs.end(), "-") != c.inputs.end()) {
    return UsageError("- (standard input) goes with --stdout");
  }
  if (single && !c.output_dir.empty()) return UsageError("--output-dir does not go with --stdout or --dump-tokens");
  if (c.report == "-" && (c.to_stdout || !c.xpath.empty())) {
    return UsageError(std::string("--report -: standard output already carries ") +
                      (c.to_stdout ? "the document (--stdout)" : "the matches (--xpath)"));
  }
  if (!c.encoding.empty() && !quilvane::encoding_known(c.encoding)) {
    return UsageError("--encoding: not a code page iconv knows: " + c.encoding);
  }
  return std::nullopt;
}

// The translation's options: the language, the defines, the query.
Stop MakeOptions(const CommandLine& c, RunSettings& settings) {
  settings.options.language = c.extended ? quilvane::Language::Extended : quilvane::Language::Default;
  settings.options.positions = c.positions;
  settings.options.encoding = c.encoding;
  for (const std::string& text : c.defines) {
    quilvane::Result<quilvane::Define> define = quilvane::ParseDefine(text);
    if (!define.ok()) return UsageError("--define: " + define.failure() + ": " + text);
    settings.options.defines.push_back(std::move(define.value()));
  }
  // A define means nothing without evaluation: it turns it on.
  settings.options.conditional = c.conditional || !c.defines.empty();
  if (!c.xpath.empty()) {
    Query query(c.xpath, settings.xpath_output);
    if (!query.error().empty()) {
      return UsageError(std::string(c.xpath_source.empty() ? "--xpath: " : "--xpath-source: ") + query.error() + ": " +
                        c.xpath);
    }
  }
  return std::nullopt;
}

// How the run goes: threads, outputs, reports, and the checks of each document.
Stop MakeSettings(const CommandLine& c, RunSettings& settings) {
  settings.threads = c.jobs;
  settings.to_stdout = c.to_stdout;
  settings.always_write = c.always_write;
  settings.quiet = c.quiet;
  settings.error_reports = !c.no_error_reports;
  settings.progress = ::isatty(STDERR_FILENO) == 1;
  settings.report_path = c.report;
  settings.error_format = c.error_format == "gnu" ? ErrorFormat::Gnu : ErrorFormat::Block;
  settings.fail_on_syntax_error = c.fail_on_syntax;
  settings.xpath = c.xpath;
  if (c.verify) {
    settings.checks.push_back({"not a well-formed document", [](std::string_view document, std::string_view) {
                                 return quilvane::well_formed(document);
                               }});
  }
  if (c.verify && settings.options.positions) {
    const quilvane::Options options = settings.options;
    settings.checks.push_back({"positions do not hold", [options](std::string_view document, std::string_view source) {
                                 return quilvane::positions_hold(document, source, options);
                               }});
  }
  if (c.validate) {
    // Loaded once here so that a bad schema stops the run before any work.
    const quilvane::Validator loaded(c.schema);
    if (!loaded.schema_error().empty()) {
      std::fprintf(stderr, "quilvane: cannot load the schema: %s\n", loaded.schema_error().c_str());
      return kExitUsage;
    }
    // A Validator serves one thread at a time: each worker makes its own.
    settings.checks.push_back({"does not match the schema", nullptr, [schema = c.schema] {
                                 auto validator = std::make_shared<quilvane::Validator>(schema);
                                 return DocumentCheck::Function([validator](std::string_view document, std::string_view) {
                                   return validator->check(document);
                                 });
                               }});
  }
  return std::nullopt;
}

// The output folder, made when it is missing and kept open for the run.
Stop OpenOutputFolder(const CommandLine& c, RunSettings& settings, InputOptions& input_options) {
  if (c.output_dir.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(c.output_dir, ec);
  const int output_dirfd = ::open(c.output_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (output_dirfd < 0) {
    std::fprintf(stderr, "quilvane: %s: cannot write: %s\n", Printable(c.output_dir).c_str(),
                 std::strerror(ec ? ec.value() : errno));
    return kExitFailure;
  }
  struct stat st {};
  if (::fstat(output_dirfd, &st) == 0) {
    input_options.has_skip = true;
    input_options.skip_device = st.st_dev;
    input_options.skip_inode = st.st_ino;
  }
  input_options.mirror = true;
  input_options.output_dir = c.output_dir;
  settings.output_dirfd = output_dirfd;
  return std::nullopt;
}

// The files of the run, and the report's and the index page's places in it.
Stop CollectRun(const CommandLine& c, RunSettings& settings, const InputOptions& input_options,
                std::vector<Job>& jobs) {
  std::vector<std::string> skipped;
  jobs = CollectJobs(input_options, &skipped);
  if (c.verbose) {
    for (const std::string& note : skipped) std::fprintf(stderr, "quilvane: %s\n", Printable(note).c_str());
  }
  if (!c.report.empty() && c.report != "-") {
    // Found before any file is read: the report would destroy what it names.
    const ReportTarget target = ResolveReport(c.report);
    const std::string claimed = ClaimedInRun(jobs, input_options, target.path.empty() ? c.report : target.path);
    if (!claimed.empty()) return UsageError("--report " + c.report + " would replace " + claimed);
  }
  if (c.html) {
    settings.html = true;
    settings.html_index = IndexPath(input_options.paths, c.output_dir, jobs);
  }
  return std::nullopt;
}

// libxml2 and its part of the tool, loaded only for the options that use
// them, so that other runs start without them.
Stop LoadXmlWhenNeeded(const CommandLine& c) {
  if (!c.verify && !c.validate && c.xpath.empty()) return std::nullopt;
  if (const quilvane::Check loaded = LoadXmlPart(); !loaded.ok()) {
    const char* option = c.verify ? "--verify" : c.validate ? "--validate" : "--xpath";
    std::fprintf(stderr, "quilvane: %s needs the tool's XML part: %s\n", option, Printable(loaded.reason).c_str());
    return kExitUsage;
  }
  quilvane::initialise_libxml();
  TellLibxmlMessages();
  return std::nullopt;
}

// The output folder's descriptor, closed however the run ends.
struct OutputFolder {
  const RunSettings& settings;
  ~OutputFolder() {
    if (settings.output_dirfd >= 0) ::close(settings.output_dirfd);
  }
};

int Main(int argc, char** argv) {
  InstallSignalCleanup(kExitSignalBase);

  CLI::App app{"quilvane"};
  CommandLine c;
  RegisterOptions(app, c);
  if (Stop stop = Parse(app, argc, argv)) return *stop;
  if (Stop stop = Tell(app, c)) return *stop;
  RunSettings settings;
  InputOptions input_options;
  if (Stop stop = CheckValues(c, settings, input_options)) return *stop;
  if (Stop stop = CheckRelations(c)) return *stop;
  if (Stop stop = LoadXmlWhenNeeded(c)) return *stop;
  if (c.dump) return DumpTokens(c.inputs.front(), settings.max_input_size, c.extended, c.encoding);
  if (Stop stop = MakeOptions(c, settings)) return *stop;
  if (Stop stop = MakeSettings(c, settings)) return *stop;
  input_options.paths = std::move(c.inputs);
  input_options.follow = c.follow;
  input_options.walk = !c.to_stdout;
  input_options.writes = !c.to_stdout && c.xpath.empty();
  input_options.threads = c.jobs;
  if (Stop stop = OpenOutputFolder(c, settings, input_options)) return *stop;
  const OutputFolder close_folder{settings};
  std::vector<Job> jobs;
  if (Stop stop = CollectRun(c, settings, input_options, jobs)) return *stop;
  return RunBatch(jobs, settings);
}

}  // namespace
