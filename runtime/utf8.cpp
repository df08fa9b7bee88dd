#include "runtime/utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

namespace {

// 0x80-0x9F; the rest of the code page is Latin-1.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void append_windows1252(std::string& out, unsigned char b) {
  append_utf8(out, b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : b);
}

constexpr std::ptrdiff_t kInvalid = 0;
constexpr std::ptrdiff_t kCutShort = -1;

// The length of the multi-byte sequence that starts at p (*p >= 0x80), kInvalid
// when it is not one XML can carry, kCutShort when end comes before it could
// be told.
std::ptrdiff_t sequence_length(const unsigned char* p, const unsigned char* end) {
  const unsigned char b = *p;
  int extra;
  std::uint32_t cp;
  std::uint32_t min;
  if ((b & 0xE0) == 0xC0) {
    extra = 1, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3, cp = b & 0x07, min = 0x10000;
  } else {
    return kInvalid;
  }
  for (int i = 1; i <= extra; ++i) {
    if (p + i == end) return kCutShort;
    if ((p[i] & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) {
    return kInvalid;
  }
  return extra + 1;
}

bool is_forbidden_control(unsigned char b) { return b < 0x20 && b != '\t' && b != '\n' && b != '\r'; }

}  // namespace

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t document_char_length(const char* p, const char* end) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (*u < 0x80) return 1;
  const std::ptrdiff_t n = sequence_length(u, reinterpret_cast<const unsigned char*>(end));
  return n > 0 ? static_cast<std::size_t>(n) : 1;
}

bool IsXmlUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const std::ptrdiff_t n = sequence_length(p, end);
    if (n <= 0) return false;
    p += n;
  }
  return true;
}

bool is_plain_xml_text(std::string_view bytes) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  constexpr std::uint64_t kSpaces = 0x2020202020202020u;
  auto plain = [](unsigned char b) { return b < 0x80 && (b >= 0x20 || b == '\t' || b == '\n' || b == '\r'); };
  const char* p = bytes.data();
  const char* end = p + bytes.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time: a signed compare below 0x20 also catches every
  // byte of 0x80 and above; tab, line feed and carriage return are let off.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_cmplt_epi8(v, space);
    const __m128i allowed =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
    if (_mm_movemask_epi8(_mm_andnot_si128(allowed, low)) != 0) return false;
  }
#endif
  // Eight bytes at a time: none with the high bit, and only the few words
  // holding a byte below 0x20 (line ends, mostly) looked at byte by byte.
  for (; end - p >= 8; p += 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if ((w & kHigh) != 0) return false;
    if (((w - kSpaces) & ~w & kHigh) != 0) {
      for (int i = 0; i < 8; ++i) {
        if (!plain(static_cast<unsigned char>(p[i]))) return false;
      }
    }
  }
  for (; p < end; ++p) {
    if (!plain(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) append_windows1252(out, static_cast<unsigned char>(c));
  return out;
}

std::string DocumentTextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  DocumentEncoder encoder(false);
  encoder.feed(bytes.data(), bytes.size(), out);
  encoder.finish(out);
  return out;
}

// Encodes [p, end); stops early only when !final and a sequence is cut short
// at end, returning where that sequence starts.
const unsigned char* DocumentEncoder::encode(const unsigned char* p, const unsigned char* end, bool final,
                                             std::string& out) {
  while (p < end) {
    // Runs of printable ASCII, the bulk of any document, in one append.
    const unsigned char* run = p;
    while (p < end && *p >= 0x20 && *p < 0x80) ++p;
    if (p != run) out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == end) break;
    const unsigned char b = *p;
    if (b < 0x80) {
      if (!drop_controls_ || !is_forbidden_control(b)) out += static_cast<char>(b);
      ++p;
      continue;
    }
    const std::ptrdiff_t n = sequence_length(p, end);
    if (n == kCutShort && !final) return p;
    if (n > 0) {
      out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
      p += n;
    } else {
      append_windows1252(out, b);
      ++p;
    }
  }
  return end;
}

void DocumentEncoder::feed(const char* data, std::size_t size, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto* end = p + size;
  if (pending_size_ > 0) {
    // The held bytes and enough of the new run to settle their sequence.
    unsigned char joined[6];
    std::memcpy(joined, pending_, pending_size_);
    const std::size_t taken = size < 3 ? size : 3;
    std::memcpy(joined + pending_size_, p, taken);
    const std::size_t held = pending_size_;
    const std::size_t total = held + taken;
    pending_size_ = 0;
    const unsigned char* stop = encode(joined, joined + total, false, out);
    const auto done = static_cast<std::size_t>(stop - joined);
    if (done < held) {
      // Still cut short, so the whole run was taken: hold what is left.
      pending_size_ = total - done;
      std::memcpy(pending_, joined + done, pending_size_);
      return;
    }
    p += done - held;
  }
  const unsigned char* stop = encode(p, end, false, out);
  pending_size_ = static_cast<std::size_t>(end - stop);
  std::memcpy(pending_, stop, pending_size_);
}

void DocumentEncoder::finish(std::string& out) {
  const std::size_t n = pending_size_;
  pending_size_ = 0;
  unsigned char held[3];
  std::memcpy(held, pending_, n);
  encode(held, held + n, true, out);
}

}  // namespace qv
