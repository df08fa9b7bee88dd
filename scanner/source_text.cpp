#include "scanner/source_text.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/utf8.h"
#include "scanner/code_page.h"

namespace qv {

namespace {

constexpr std::uint32_t kLf = '\n';
constexpr std::uint32_t kCr = '\r';
// Long lines get an entry every this many bytes, so that a column is a
// short count from the entry before it.
constexpr std::uint64_t kCheckpoint = 1024;

std::uint32_t unit_at(std::string_view raw, std::uint64_t i, SourceEncoding e) {
  const auto a = static_cast<unsigned char>(raw[i]);
  const auto b = static_cast<unsigned char>(raw[i + 1]);
  return e == SourceEncoding::Utf16Le ? static_cast<std::uint32_t>(a | (b << 8))
                                      : static_cast<std::uint32_t>((a << 8) | b);
}

// The character at i: its first code unit (for line ends) and its length in
// bytes; a cut-short UTF-16 unit at the end is one character.
struct Char {
  std::uint32_t first;
  std::uint64_t size;
};

Char char_at(std::string_view raw, std::uint64_t i, SourceEncoding e) {
  if (e == SourceEncoding::Utf8) {
    return Char{static_cast<unsigned char>(raw[i]), document_char_length(raw.data() + i, raw.data() + raw.size())};
  }
  if (i + 2 > raw.size()) return Char{0xFFFD, raw.size() - i};
  const std::uint32_t u = unit_at(raw, i, e);
  if (u >= 0xD800 && u <= 0xDBFF && i + 4 <= raw.size()) {
    const std::uint32_t low = unit_at(raw, i + 2, e);
    if (low >= 0xDC00 && low <= 0xDFFF) return Char{u, 4};
  }
  return Char{u, 2};
}

std::uint64_t unit_size(SourceEncoding e) { return e == SourceEncoding::Utf8 ? 1 : 2; }

}  // namespace

SourceEncoding detect_encoding(std::string_view raw, std::size_t* bom_length) {
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE) {
    *bom_length = 2;
    return SourceEncoding::Utf16Le;
  }
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE && static_cast<unsigned char>(raw[1]) == 0xFF) {
    *bom_length = 2;
    return SourceEncoding::Utf16Be;
  }
  *bom_length = raw.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  return SourceEncoding::Utf8;
}

void SourceMap::add(std::uint64_t scanned, std::uint64_t input, std::uint32_t step) {
  if (!anchors_.empty()) {
    const Anchor& last = anchors_.back();
    if (last.step == step && last.input + (scanned - last.scanned) * step == input) return;
    if (last.scanned == scanned) {
      anchors_.back() = Anchor{scanned, input, step};
      return;
    }
  }
  anchors_.push_back(Anchor{scanned, input, step});
}

std::uint64_t SourceMap::to_input(std::uint64_t scanned) const {
  if (anchors_.empty()) return scanned;
  auto it = std::upper_bound(anchors_.begin(), anchors_.end(), scanned,
                             [](std::uint64_t s, const Anchor& a) { return s < a.scanned; });
  if (it == anchors_.begin()) return scanned;
  --it;
  return it->input + (scanned - it->scanned) * it->step;
}

std::uint64_t SourceMap::to_input(std::uint64_t scanned, std::size_t* hint) const {
  if (anchors_.empty()) return scanned;
  std::size_t i = std::min(*hint, anchors_.size() - 1);
  if (anchors_[i].scanned > scanned) return to_input(scanned);
  while (i + 1 < anchors_.size() && anchors_[i + 1].scanned <= scanned) ++i;
  *hint = i;
  return anchors_[i].input + (scanned - anchors_[i].scanned) * anchors_[i].step;
}

void SourceIndex::build(std::string_view raw, const std::string& code_page) {
  raw_ = raw;
  encoding_ = detect_encoding(raw, &bom_);
  entries_.clear();
  last_ = 0;
  if (code_page_applies(raw, code_page)) {
    // An entry before and after every character of more than one byte, so
    // that every entry covers single bytes only.
    std::int64_t line = 1;
    std::int64_t column = 1;
    bool after_cr = false;
    auto entry_at = [&](std::uint64_t offset, std::int64_t col) {
      entries_.push_back(Entry{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(line),
                               static_cast<std::uint32_t>(col) & 0x7FFFFFFFu, 1});
    };
    entry_at(0, column);
    Undecodable ignored;
    decode_code_page(code_page, raw, ignored, [&](std::string_view utf8, std::uint64_t at, std::size_t width) {
      const bool lf = utf8 == "\n";
      if (after_cr && lf) {  // the LF of a CR LF: the line began after it
        entries_.back().offset = static_cast<std::uint32_t>(at + width);
        after_cr = false;
        return;
      }
      after_cr = utf8 == "\r";
      if (lf || after_cr) {
        ++line;
        column = 1;
        entry_at(at + width, column);
        return;
      }
      if (width != 1) {
        if (entries_.back().offset != at) entry_at(at, column);
        entry_at(at + width, column + 1);
      }
      ++column;
    });
    return;
  }
  const std::uint64_t unit = unit_size(encoding_);
  std::uint64_t i = bom_;
  std::int64_t line = 1;
  std::int64_t column = 1;
  auto entry = [&] {
    entries_.push_back(Entry{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(line),
                             static_cast<std::uint32_t>(column) & 0x7FFFFFFFu, 1});
  };
  entry();
  while (i < raw.size()) {
    if (encoding_ == SourceEncoding::Utf8) {
      // Printable ASCII in one sweep: the bulk of any source.
      const std::uint64_t start = i;
      const std::uint64_t stop = std::min<std::uint64_t>(raw.size(), entries_.back().offset + kCheckpoint);
#if defined(__SSE2__)
      // Sixteen bytes at a time: a byte below 0x20 or from 0x80 on is below
      // 0x20 as a signed byte.
      const __m128i space = _mm_set1_epi8(0x20);
      while (i < stop && stop - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw.data() + i));
        const int other = _mm_movemask_epi8(_mm_cmplt_epi8(v, space));
        if (other != 0) {
          i += static_cast<std::uint64_t>(__builtin_ctz(static_cast<unsigned>(other)));
          break;
        }
        i += 16;
      }
#endif
      while (i < stop && static_cast<unsigned char>(raw[i]) >= 0x20 && static_cast<unsigned char>(raw[i]) < 0x80) ++i;
      column += static_cast<std::int64_t>(i - start);
      if (i == raw.size()) break;
    }
    if (i - entries_.back().offset >= kCheckpoint) entry();
    const Char c = char_at(raw, i, encoding_);
    if (c.first == kLf || c.first == kCr) {
      i += c.size;
      if (c.first == kCr && i + unit <= raw.size() && char_at(raw, i, encoding_).first == kLf) i += unit;
      ++line;
      column = 1;
      entry();
      continue;
    }
    if (c.size != unit) entries_.back().simple = 0;
    i += c.size;
    ++column;
  }
}

std::int64_t SourceIndex::count(std::uint64_t from, std::uint64_t to) const {
  std::int64_t n = 0;
  while (from < to) {
    from += char_at(raw_, from, encoding_).size;
    ++n;
  }
  return n;
}

LineColumn SourceIndex::at(std::uint64_t offset, std::size_t* hint) const {
  if (entries_.empty()) return LineColumn{};
  offset = std::min<std::uint64_t>(offset, raw_.size());
  if (offset < bom_) return LineColumn{};
  std::size_t i = *hint;
  const auto fits = [&](std::size_t k) {
    return entries_[k].offset <= offset && (k + 1 == entries_.size() || entries_[k + 1].offset > offset);
  };
  if (!(i < entries_.size() && fits(i))) {
    if (i + 1 < entries_.size() && fits(i + 1)) {
      ++i;
    } else if (i > 0 && i < entries_.size() && fits(i - 1)) {
      // A walk from the back.
      --i;
    } else {
      auto it = std::upper_bound(entries_.begin(), entries_.end(), offset,
                                 [](std::uint64_t o, const Entry& e) { return o < std::uint64_t{e.offset}; });
      i = static_cast<std::size_t>(it - entries_.begin()) - 1;
    }
  }
  *hint = i;
  const Entry& e = entries_[i];
  // A shift, not a division: a unit is one or two bytes.
  const std::int64_t chars = e.simple != 0 ? static_cast<std::int64_t>((offset - e.offset) >> (unit_size(encoding_) - 1))
                                           : count(e.offset, offset);
  return LineColumn{static_cast<std::int64_t>(e.line), static_cast<std::int64_t>(e.column) + chars};
}

LineColumn SourceCursor::at(std::string_view raw, std::uint64_t offset) {
  if (!started_ && code_page_applies(raw, code_page_)) {
    index_ = std::make_shared<SourceIndex>();
    index_->build(raw, code_page_);
  }
  if (index_) {
    started_ = true;
    return index_->at(offset);
  }
  if (!started_ || offset < offset_) {
    std::size_t bom = 0;
    encoding_ = detect_encoding(raw, &bom);
    offset_ = bom;
    here_ = LineColumn{};
    started_ = true;
  }
  offset = std::min<std::uint64_t>(offset, raw.size());
  const std::uint64_t unit = unit_size(encoding_);
  while (offset_ < offset) {
    const Char c = char_at(raw, offset_, encoding_);
    if (c.first != kLf && c.first != kCr) {
      ++here_.column;
      offset_ += c.size;
      continue;
    }
    std::uint64_t next = offset_ + c.size;
    if (c.first == kCr && next + unit <= raw.size() && char_at(raw, next, encoding_).first == kLf) {
      // The LF of a CR LF stands at the end of the CR's line.
      if (next + unit > offset) return LineColumn{here_.line, here_.column + 1};
      next += unit;
    }
    ++here_.line;
    here_.column = 1;
    offset_ = next;
  }
  return here_;
}

std::string decode_slice(std::string_view raw, std::uint64_t offset, std::uint64_t length,
                         const std::string& code_page) {
  offset = std::min<std::uint64_t>(offset, raw.size());
  length = std::min<std::uint64_t>(length, raw.size() - offset);
  if (!code_page.empty()) {
    std::string utf8;
    Undecodable ignored;
    decode_code_page(code_page, raw.substr(offset, length), ignored,
                     [&](std::string_view c, std::uint64_t, std::size_t) { utf8 += c; });
    return DocumentTextToUtf8(utf8);
  }
  std::size_t bom = 0;
  const SourceEncoding e = detect_encoding(raw, &bom);
  const std::string_view bytes = raw.substr(offset, length);
  if (e == SourceEncoding::Utf8) return DocumentTextToUtf8(bytes);
  std::string utf8;
  std::uint64_t i = offset;
  const std::uint64_t end = offset + length;
  while (i < end) {
    if (i + 2 > end) {
      append_utf8(utf8, 0xFFFD);
      break;
    }
    const std::uint32_t u = unit_at(raw, i, e);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF && i + 2 <= end) {
      const std::uint32_t low = unit_at(raw, i, e);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(utf8, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(utf8, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  return DocumentTextToUtf8(utf8);
}

}  // namespace qv
