#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/utf8.h"
#include "scanner/scanner.h"

namespace qv {
namespace {

constexpr std::size_t kChunk = 8192;

class ViewSource final : public ByteSource {
 public:
  explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char* buf, std::size_t max) override {
    const std::size_t n = bytes_.copy(buf, max, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// A view over bytes of its own.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)), view_(bytes_) {}
  std::size_t read(char* buf, std::size_t max) override { return view_.read(buf, max); }

 private:
  std::string bytes_;
  ViewSource view_;
};

class StreamSource : public ByteSource {
 public:
  explicit StreamSource(std::FILE* stream)
      : stream_(stream), interactive_(isatty(fileno(stream)) != 0) {}

  std::size_t read(char* buf, std::size_t max) override {
    if (failed_) return 0;
    std::size_t n = 0;
    if (interactive_) {
      // A terminal delivers each line as soon as it is complete.
      while (n < max) {
        const int c = std::getc(stream_);
        if (c == EOF) break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
      }
    } else {
      n = std::fread(buf, 1, max, stream_);
    }
    if (n < max && std::ferror(stream_)) failed_ = true;
    return n;
  }
  bool interactive() const override { return interactive_; }
  bool failed() const override { return failed_; }

 protected:
  std::FILE* stream_;

 private:
  bool interactive_;
  bool failed_ = false;
};

class FileSource final : public StreamSource {
 public:
  explicit FileSource(std::FILE* stream) : StreamSource(stream) {}
  ~FileSource() override { std::fclose(stream_); }
};

constexpr std::uint32_t kReplacement = 0xFFFD;

// Byte-order mark handling, UTF-16 to UTF-8, then CR LF and lone CR to LF,
// all streaming.
class DecodingInput final : public Input {
 public:
  explicit DecodingInput(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

  std::size_t read(char* buf, std::size_t max) override {
    std::size_t out = 0;
    while (out < max) {
      if (pos_ == decoded_.size()) {
        // Hand over what is there rather than wait for more.
        if (out > 0) break;
        if (!decode_more()) {
          if (cr_pending_ && !source_->failed()) buf[out++] = '\n';
          cr_pending_ = false;
          break;
        }
        continue;
      }
      if (!cr_pending_ && !source_->interactive()) {
        // Up to the next carriage return in one copy.
        const std::size_t avail = std::min(decoded_.size() - pos_, max - out);
        const char* from = decoded_.data() + pos_;
        const void* cr = std::memchr(from, '\r', avail);
        const std::size_t n = cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - from) : avail;
        std::memcpy(buf + out, from, n);
        out += n;
        pos_ += n;
        if (n == avail) continue;
      }
      const char c = decoded_[pos_++];
      if (cr_pending_) {
        cr_pending_ = false;
        if (c == '\n') {
          buf[out++] = '\n';
          if (source_->interactive()) break;
          continue;
        }
        // A lone CR (old Macintosh line end) ends a line just as CR LF does.
        buf[out++] = '\n';
        if (out == max) {
          --pos_;
          break;
        }
      }
      if (c == '\r') {
        cr_pending_ = true;
        continue;
      }
      buf[out++] = c;
      if (c == '\n' && source_->interactive()) break;
    }
    return out;
  }

  bool interactive() const override { return source_->interactive(); }
  bool failed() const override { return source_->failed(); }

 private:
  enum class Encoding { kUnknown, kUtf8, kUtf16Le, kUtf16Be };

  // Decodes at least one more byte into decoded_, or returns false at the end.
  bool decode_more() {
    decoded_.clear();
    pos_ = 0;
    while (decoded_.empty()) {
      if (at_end_) return false;
      char raw[kChunk];
      const std::size_t n = source_->read(raw, sizeof raw);
      if (n == 0) {
        at_end_ = true;
        if (!source_->failed()) finish();
      } else {
        std::size_t i = 0;
        while (i < n && encoding_ == Encoding::kUnknown) take(static_cast<unsigned char>(raw[i++]));
        if (encoding_ == Encoding::kUtf8) {
          decoded_.append(raw + i, n - i);  // UTF-8 passes through whole
        } else {
          for (; i < n; ++i) take(static_cast<unsigned char>(raw[i]));
        }
      }
    }
    return true;
  }

  void take(unsigned char b) {
    switch (encoding_) {
      case Encoding::kUtf8:
        decoded_ += static_cast<char>(b);
        return;
      case Encoding::kUnknown:
        head_ += static_cast<char>(b);
        detect();
        return;
      case Encoding::kUtf16Le:
      case Encoding::kUtf16Be:
        if (!half_) {
          half_ = true;
          first_ = b;
          return;
        }
        half_ = false;
        unit(encoding_ == Encoding::kUtf16Le ? static_cast<std::uint32_t>(first_ | (b << 8))
                                             : static_cast<std::uint32_t>((first_ << 8) | b));
        return;
    }
  }

  // Decides the encoding as soon as the first bytes allow it.
  void detect() {
    static constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    const auto first = static_cast<unsigned char>(head_[0]);
    if (first == 0xEF) {
      if (kUtf8Bom.substr(0, head_.size()) != head_) {
        settle(Encoding::kUtf8, true);
      } else if (head_.size() == kUtf8Bom.size()) {
        settle(Encoding::kUtf8, false);
      }
    } else if ((first == 0xFF || first == 0xFE) && head_.size() < 2) {
      return;
    } else if (first == 0xFF && static_cast<unsigned char>(head_[1]) == 0xFE) {
      settle(Encoding::kUtf16Le, false);
    } else if (first == 0xFE && static_cast<unsigned char>(head_[1]) == 0xFF) {
      settle(Encoding::kUtf16Be, false);
    } else {
      settle(Encoding::kUtf8, true);
    }
  }

  void settle(Encoding e, bool keep_head) {
    encoding_ = e;
    if (keep_head) decoded_ += head_;
    head_.clear();
  }

  void unit(std::uint32_t u) {
    if (high_ != 0) {
      const std::uint32_t high = high_;
      high_ = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        append_utf8(decoded_, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
        return;
      }
      append_utf8(decoded_, kReplacement);
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(decoded_, kReplacement);
    } else {
      append_utf8(decoded_, u);
    }
  }

  // Whatever a truncated input leaves undecided.
  void finish() {
    if (encoding_ == Encoding::kUnknown) settle(Encoding::kUtf8, true);
    if (high_ != 0 || half_) append_utf8(decoded_, kReplacement);
    high_ = 0;
    half_ = false;
  }

  std::unique_ptr<ByteSource> source_;
  Encoding encoding_ = Encoding::kUnknown;
  std::string head_;
  bool half_ = false;
  unsigned char first_ = 0;
  std::uint32_t high_ = 0;
  std::string decoded_;
  std::size_t pos_ = 0;
  bool at_end_ = false;
  bool cr_pending_ = false;
};

}  // namespace

std::unique_ptr<Input> Input::from_source(std::unique_ptr<ByteSource> source) {
  return std::make_unique<DecodingInput>(std::move(source));
}

std::unique_ptr<Input> Input::open_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  return from_source(std::make_unique<FileSource>(f));
}

std::unique_ptr<Input> Input::from_stream(std::FILE* stream) {
  return from_source(std::make_unique<StreamSource>(stream));
}

std::unique_ptr<Input> Input::from_string(std::string bytes) {
  return from_source(std::make_unique<StringSource>(std::move(bytes)));
}

std::unique_ptr<Input> Input::from_view(std::string_view bytes) {
  return from_source(std::make_unique<ViewSource>(bytes));
}

}  // namespace qv
