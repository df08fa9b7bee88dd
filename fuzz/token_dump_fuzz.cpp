// Fuzz target: the token listing of some bytes must not depend on how the
// input delivers them: whole, in small reads of varied sizes, or a line at a
// time as a terminal does; by the default scanner and the extended one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "scanner/scanner.h"
#include "scanner/token_dump.h"

namespace {

// Hands out its bytes in the pieces a cut function chooses.
class PieceSource final : public qv::ByteSource {
 public:
  enum class Mode { kSmallReads, kLines };
  PieceSource(std::string_view bytes, Mode mode) : bytes_(bytes), mode_(mode) {}

  std::size_t read(char* buf, std::size_t max) override {
    std::size_t n = bytes_.size() - pos_;
    if (mode_ == Mode::kLines) {
      const std::size_t eol = bytes_.find('\n', pos_);
      if (eol != std::string_view::npos) n = eol + 1 - pos_;
    } else {
      // A fixed pseudo-random sequence of 1 to 7 bytes per read.
      state_ = state_ * 1103515245u + 12345u;
      n = std::min<std::size_t>(n, 1 + (state_ >> 16) % 7);
    }
    n = std::min(n, max);
    bytes_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }
  bool interactive() const override { return mode_ == Mode::kLines; }

 private:
  std::string_view bytes_;
  Mode mode_;
  std::size_t pos_ = 0;
  std::uint32_t state_ = 1;
};

std::pair<std::string, int> listing(qv::Input& in, bool extended) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* out = open_memstream(&buf, &len);
  if (out == nullptr) std::abort();
  const int status = qv::dump_tokens(in, out, extended);
  std::fclose(out);
  std::string text(buf, len);
  std::free(buf);
  return {std::move(text), status};
}

void expect_same(const std::pair<std::string, int>& whole, const std::pair<std::string, int>& other,
                 const char* how) {
  if (whole == other) return;
  std::fprintf(stderr, "token_dump_fuzz: the listing read %s differs from the whole read\n", how);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const bool extended : {false, true}) {
    auto whole_input = qv::Input::from_string(std::string(bytes));
    const auto whole = listing(*whole_input, extended);
    auto small = qv::Input::from_source(std::make_unique<PieceSource>(bytes, PieceSource::Mode::kSmallReads));
    expect_same(whole, listing(*small, extended), "in small pieces");
    auto lines = qv::Input::from_source(std::make_unique<PieceSource>(bytes, PieceSource::Mode::kLines));
    expect_same(whole, listing(*lines, extended), "a line at a time");
  }
  return 0;
}
