#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/utf8.h"
#include "scanner/code_page.h"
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
  bool whole(std::string_view* bytes) const override {
    *bytes = bytes_;
    return true;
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
  bool whole(std::string_view* bytes) const override { return view_.whole(bytes); }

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
  explicit DecodingInput(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
    has_whole_ = source_->whole(&whole_);
  }

  std::size_t read(char* buf, std::size_t max) override {
    std::size_t out = 0;
    while (out < max) {
      if (pos_ == decoded_.size()) {
        // Hand over what is there rather than wait for more.
        if (out > 0) break;
        if (!decode_more()) {
          if (cr_pending_ && !source_->failed()) {
            map_.add(emitted_ + out, cr_raw_, 0);
            buf[out++] = '\n';
          }
          cr_pending_ = false;
          map_.add(emitted_ + out, raw_read_, 0);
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
        map_run(emitted_ + out, n);
        std::memcpy(buf + out, from, n);
        out += n;
        pos_ += n;
        if (n == avail) continue;
      }
      const std::size_t at = pos_;
      const char c = decoded_[pos_++];
      if (cr_pending_) {
        cr_pending_ = false;
        // The line end stands where its CR stood.
        map_.add(emitted_ + out, cr_raw_, 0);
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
        cr_raw_ = raw_of(at);
        continue;
      }
      map_run_at(emitted_ + out, at, 1);
      buf[out++] = c;
      if (c == '\n' && source_->interactive()) break;
    }
    emitted_ += out;
    return out;
  }

  bool interactive() const override { return source_->interactive(); }
  bool failed() const override { return source_->failed(); }
  std::string_view raw() const override {
    return has_whole_ ? whole_.substr(0, std::min<std::size_t>(raw_read_, whole_.size())) : std::string_view(copy_);
  }
  const SourceMap* source_map() const override { return &map_; }
  bool set_code_page(const std::string& name) override {
    if (!name.empty() && !code_page_known(name)) return false;
    code_page_ = name;
    return true;
  }
  Undecodable undecodable() const override { return bad_; }

 private:
  enum class Encoding { kUnknown, kUtf8, kUtf16Le, kUtf16Be };

  // The scanned bytes [at, at + n) come from decoded_ from pos_ on.
  void map_run(std::uint64_t at, std::size_t n) { map_run_at(at, pos_, n); }

  void map_run_at(std::uint64_t at, std::size_t from, std::size_t n) {
    if (n == 0) return;
    // The anchors of decoded_ that fall in the run.
    while (piece_ + 1 < pieces_.size() && pieces_[piece_ + 1].scanned <= from) ++piece_;
    std::size_t k = piece_;
    map_.add(at, raw_of(from), pieces_[k].step);
    for (++k; k < pieces_.size() && pieces_[k].scanned < from + n; ++k) {
      map_.add(at + (pieces_[k].scanned - from), pieces_[k].input, pieces_[k].step);
    }
  }

  // The input offset of decoded_[i].
  std::uint64_t raw_of(std::size_t i) {
    while (piece_ + 1 < pieces_.size() && pieces_[piece_ + 1].scanned <= i) ++piece_;
    const SourceMap::Anchor& a = pieces_[piece_];
    return a.input + (i - a.scanned) * a.step;
  }

  // decoded_[decoded_.size()] on stands for input bytes from input on.
  void piece(std::uint64_t input, std::uint32_t step) {
    const std::uint64_t at = decoded_.size();
    if (!pieces_.empty()) {
      const SourceMap::Anchor& last = pieces_.back();
      if (last.step == step && last.input + (at - last.scanned) * step == input) return;
      if (last.scanned == at) {
        pieces_.back() = SourceMap::Anchor{at, input, step};
        return;
      }
    }
    pieces_.push_back(SourceMap::Anchor{at, input, step});
  }

  // Decodes at least one more byte into decoded_, or returns false at the end.
  bool decode_more() {
    decoded_.clear();
    pieces_.clear();
    piece_ = 0;
    pos_ = 0;
    while (decoded_.empty()) {
      if (at_end_) return false;
      char raw[kChunk];
      const std::size_t n = source_->read(raw, sizeof raw);
      if (!has_whole_) copy_.append(raw, n);
      const std::uint64_t base = raw_read_;
      raw_read_ += n;
      if (n == 0) {
        at_end_ = true;
        if (!source_->failed()) finish();
      } else {
        std::size_t i = 0;
        for (; i < n && encoding_ == Encoding::kUnknown; ++i) take(static_cast<unsigned char>(raw[i]), base + i);
        if (encoding_ == Encoding::kUtf8) {
          // UTF-8 passes through whole: decoded_ is the tail of what was read.
          if (decoded_.empty()) piece(base + i, 1);
          decoded_.append(raw + i, n - i);
          if (!code_page_.empty() && !bom_) read_whole();
        } else {
          for (; i < n; ++i) take(static_cast<unsigned char>(raw[i]), base + i);
        }
      }
    }
    return true;
  }

  // b is the input byte at offset at.
  void take(unsigned char b, std::uint64_t at) {
    switch (encoding_) {
      case Encoding::kUtf8:
        if (decoded_.empty()) piece(at, 1);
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
                                             : static_cast<std::uint32_t>((first_ << 8) | b),
             at - 1);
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

  // Without a byte-order mark, a code page decides: the input is read
  // whole, then decoded through it unless it is valid UTF-8.
  void read_whole() {
    char raw[kChunk];
    while (const std::size_t n = source_->read(raw, sizeof raw)) {
      if (!has_whole_) copy_.append(raw, n);
      raw_read_ += n;
      decoded_.append(raw, n);  // the anchor of the head covers it
    }
    at_end_ = true;
    if (!source_->failed()) apply_code_page();
  }

  // decoded_ holds the whole input from its first byte on.
  void apply_code_page() {
    if (IsXmlUtf8(decoded_)) return;
    const std::string bytes = std::move(decoded_);
    decoded_.clear();
    pieces_.clear();
    piece_ = 0;
    // Each character's bytes map as a UTF-16 one's do: an ASCII byte to
    // its own, any other all to the character's start.
    decode_code_page(code_page_, bytes, bad_, [this](std::string_view utf8, std::uint64_t at, std::size_t width) {
      piece(at, utf8.size() == 1 && width == 1 ? 1 : 0);
      decoded_ += utf8;
    });
  }

  void settle(Encoding e, bool keep_head) {
    encoding_ = e;
    bom_ = e == Encoding::kUtf8 && !keep_head;
    // The head is the input's first bytes.
    if (keep_head) {
      if (decoded_.empty()) piece(0, 1);
      decoded_ += head_;
    }
    head_.clear();
  }

  // One UTF-16 code unit, read at input offset at.
  void unit(std::uint32_t u, std::uint64_t at) {
    if (high_ != 0) {
      const std::uint32_t high = high_;
      high_ = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        character(0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00), high_at_);
        return;
      }
      character(kReplacement, high_at_);
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
      high_at_ = at;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      character(kReplacement, at);
    } else {
      character(u, at);
    }
  }

  // A decoded character whose input starts at offset at: ASCII takes two
  // input bytes a scanned byte, any other its bytes all at its start.
  void character(std::uint32_t cp, std::uint64_t at) {
    piece(at, cp < 0x80 ? 2 : 0);
    append_utf8(decoded_, cp);
  }

  // Whatever a truncated input leaves undecided.
  void finish() {
    if (encoding_ == Encoding::kUnknown) {
      settle(Encoding::kUtf8, true);
      if (!code_page_.empty()) apply_code_page();
    }
    if (high_ != 0) {
      character(kReplacement, high_at_);
    } else if (half_) {
      character(kReplacement, raw_read_ - 1);
    }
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
  // Where the bytes came from: decoded_'s own anchors (pieces_, the one at
  // piece_ in use), the map of every byte handed out, the CR held back.
  std::vector<SourceMap::Anchor> pieces_;
  std::size_t piece_ = 0;
  SourceMap map_;
  std::uint64_t emitted_ = 0;
  std::uint64_t raw_read_ = 0;
  std::uint64_t cr_raw_ = 0;
  std::uint64_t high_at_ = 0;
  // The input's bytes: the source's own when it has them all, else a copy.
  bool has_whole_ = false;
  std::string_view whole_;
  std::string copy_;
  std::string code_page_;
  bool bom_ = false;
  Undecodable bad_;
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
