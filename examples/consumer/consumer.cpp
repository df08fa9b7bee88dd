// Translates one file with the installed library: the document goes to
// standard output once it is valid, one line per syntax error and the
// counts to standard error.
#include <quilvane/quilvane.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer FILE.vb\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "consumer: cannot open %s\n", argv[1]);
    return 2;
  }
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  quilvane::Translator translator;
  const quilvane::Translation t = translator.translate(source, argv[1]);
  if (!t.ok()) {
    std::fprintf(stderr, "consumer: %s: %s\n", argv[1], t.reason.c_str());
    return 1;
  }
  if (const quilvane::Check formed = quilvane::well_formed(t.document); !formed.ok()) {
    std::fprintf(stderr, "consumer: %s: not well-formed: %s\n", argv[1], formed.reason.c_str());
    return 1;
  }
  if (const quilvane::Check valid = quilvane::matches_schema(t.document); !valid.ok()) {
    std::fprintf(stderr, "consumer: %s: not valid: %s\n", argv[1], valid.reason.c_str());
    return 1;
  }
  std::cout << t.document;
  for (const auto& e : t.errors) std::cerr << "line " << e.line << ": " << e.message << " at '" << e.token << "'\n";
  std::cerr << "version " << quilvane::version() << ", " << t.lines << " lines, " << t.errors.size() << " errors, "
            << t.reports.size() << " reports\n"
            << "schema " << quilvane::default_schema_path() << "\n";
  return 0;
}
