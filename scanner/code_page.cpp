#include "scanner/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "runtime/utf8.h"

namespace qv {

namespace {

// Opening and closing a descriptor loads and unloads the code page's module
// in the C library, whose own locking the thread checker cannot see; one lock
// of ours around both makes the order plain.  Conversions themselves run
// unlocked, each on its own descriptor.
std::mutex& module_lock() {
  static std::mutex lock;
  return lock;
}

// iconv's descriptor, closed with its owner.
class Converter {
 public:
  explicit Converter(const std::string& from) {
    const std::lock_guard<std::mutex> held(module_lock());
    cd_ = iconv_open("UTF-8", from.c_str());
  }
  ~Converter() {
    if (!ok()) return;
    const std::lock_guard<std::mutex> held(module_lock());
    iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// The longest character of the code pages iconv knows (GB 18030 has four
// bytes; stateful ones shift with escape sequences of up to four).
constexpr std::size_t kLongest = 8;

}  // namespace

bool code_page_known(const std::string& name) { return !name.empty() && Converter(name).ok(); }

bool code_page_applies(std::string_view source, const std::string& name) {
  if (name.empty() || source.starts_with("\xEF\xBB\xBF") || source.starts_with("\xFF\xFE") ||
      source.starts_with("\xFE\xFF")) {
    return false;
  }
  return !IsXmlUtf8(source);
}

bool decode_code_page(const std::string& name, std::string_view bytes, Undecodable& bad,
                      const DecodedCharacter& each) {
  Converter converter(name);
  if (!converter.ok()) return false;
  std::string replacement;
  append_utf8(replacement, 0xFFFD);
  char out[64];
  std::size_t at = 0;
  // One character at a time, the shortest run of bytes that decodes, so
  // that every character keeps the offset of its bytes.
  while (at < bytes.size()) {
    std::size_t width = 1;
    bool decoded = false;
    for (; width <= kLongest && at + width <= bytes.size(); ++width) {
      char* in = const_cast<char*>(bytes.data() + at);
      std::size_t in_left = width;
      char* to = out;
      std::size_t room = sizeof out;
      if (iconv(converter.get(), &in, &in_left, &to, &room) != static_cast<std::size_t>(-1)) {
        each(std::string_view(out, static_cast<std::size_t>(to - out)), at, width);
        decoded = true;
        break;
      }
      if (errno != EINVAL) break;  // EILSEQ: no character starts here
    }
    if (decoded) {
      at += width;
      continue;
    }
    if (bad.count == 0) {
      bad.offset = at;
      bad.byte = static_cast<unsigned char>(bytes[at]);
    }
    ++bad.count;
    each(replacement, at, 1);
    ++at;
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
  }
  // A stateful code page may still owe its shift back to the initial state.
  char* to = out;
  std::size_t room = sizeof out;
  if (iconv(converter.get(), nullptr, nullptr, &to, &room) != static_cast<std::size_t>(-1) && to != out) {
    each(std::string_view(out, static_cast<std::size_t>(to - out)), bytes.size(), 0);
  }
  return true;
}

}  // namespace qv
