// Runs inputs through the token dump and writes expected dumps compactly.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scanner/scanner.h"
#include "scanner/token_dump.h"

namespace qv::test {

struct DumpResult {
  std::string text;
  int status = -1;
};

inline DumpResult dump(Input& in, bool extended = false) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  DumpResult r;
  r.status = dump_tokens(in, f, extended);
  std::fclose(f);
  r.text.assign(buf, len);
  std::free(buf);
  return r;
}

inline std::string dump(std::string source, bool extended = false) {
  auto in = Input::from_string(std::move(source));
  return dump(*in, extended).text;
}

// Each line is "LINE TOKEN VALUE": the first two spaces separate the fields,
// the value (possibly empty or absent) is the rest of the line.
inline std::string lines(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) {
    const std::size_t a = row.find(' ');
    const std::size_t b = row.find(' ', a + 1);
    out += row.substr(0, a);
    out += '\t';
    out += row.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    out += '\t';
    if (b != std::string::npos) out += row.substr(b + 1);
    out += '\n';
  }
  return out;
}

// A source that hands out its bytes a few at a time and can fail after them.
class ChunkSource final : public ByteSource {
 public:
  ChunkSource(std::string bytes, std::size_t chunk, bool fail_at_end = false, bool interactive = false)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_at_end_(fail_at_end), interactive_(interactive) {}

  std::size_t read(char* buf, std::size_t max) override {
    ++reads_;
    if (pos_ == bytes_.size()) {
      failed_ = fail_at_end_;
      return 0;
    }
    std::size_t n = std::min({max, chunk_, bytes_.size() - pos_});
    if (interactive_) {
      const std::size_t eol = bytes_.find('\n', pos_);
      if (eol != std::string::npos) n = std::min(n, eol + 1 - pos_);
    }
    bytes_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }
  bool interactive() const override { return interactive_; }
  bool failed() const override { return failed_; }
  int reads() const { return reads_; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
  bool fail_at_end_;
  bool interactive_;
  bool failed_ = false;
  int reads_ = 0;
};

inline std::unique_ptr<Input> chunked(std::string bytes, std::size_t chunk) {
  return Input::from_source(std::make_unique<ChunkSource>(std::move(bytes), chunk));
}

}  // namespace qv::test
