#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <cstdio>

#include <quilvane/quilvane.h>

#include "api/translation.h"
#include "api/read_ahead.h"
#include "parser/context.h"
#include "runtime/utf8.h"
#include "runtime/visible.h"
#include "scanner/scanner.h"
#include "scanner/source_text.h"

namespace qv {

namespace {

// Runs handed to a sink at a time: large enough that the sink's cost per call
// vanishes, small enough to stay in cache.
constexpr std::size_t kSinkChunk = 64 * 1024;

// What the parse counted and reported, whatever became of the document.
void take_reports(const Context& ctx, quilvane::Translation& t) {
  t.error_elements = ctx.error_count;
  t.reports = ctx.reports;
  t.errors = ctx.syntax_errors;
}

}  // namespace

bool write_document(const TextPool& pool, Text t, DocumentOut out, bool behind) {
  // The rope is read a buffer at a time, or a long one a slice at a time by
  // helper threads; a buffer of printable ASCII, tab and line ends (nearly
  // every one) goes out as it is, any other through the encoder.
  if (out.text != nullptr) out.text->reserve(out.text->size() + pool.length(t));
  auto emit = [&](const char* data, std::size_t size) {
    if (out.text != nullptr) {
      out.text->append(data, size);
      return true;
    }
    return (*out.sink)(std::string_view(data, size));
  };
  std::string encoded;
  DocumentEncoder encoder(true);
  auto put = [&](const char* data, std::size_t size, bool plain) {
    if (plain && !encoder.holding()) return emit(data, size);
    encoded.clear();
    encoder.feed(data, size, encoded);
    return encoded.empty() || emit(encoded.data(), encoded.size());
  };
  std::unique_ptr<ReadAhead> ahead;
  if (behind && pool.length(t) >= ReadAhead::kWorthFrom) ahead = start_read_ahead(pool, t);
  if (ahead) {
    while (const ReadAhead::Slice s = ahead->next()) {
      if (!put(s.data, s.size, s.plain)) return false;
    }
  } else {
    const auto stage = std::make_unique_for_overwrite<char[]>(kSinkChunk);
    TextPool::Reader reader(pool, t);
    while (const std::size_t n = reader.read(stage.get(), kSinkChunk)) {
      if (!put(stage.get(), n, is_plain_xml_text(std::string_view(stage.get(), n)))) return false;
    }
  }
  encoded.clear();
  encoder.finish(encoded);
  return encoded.empty() || emit(encoded.data(), encoded.size());
}

// The first byte the code page could not decode, once per input.
std::string undecodable_warning(const Undecodable& bad, const std::string& code_page) {
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", bad.byte);
  std::string w = std::string("byte ") + byte + " at offset " + std::to_string(bad.offset) + " is not " + code_page +
                  "; read as U+FFFD";
  if (bad.count == 2) w += " (and 1 more such byte)";
  if (bad.count > 2) w += " (and " + std::to_string(bad.count - 1) + " more such bytes)";
  return w;
}

quilvane::Translation translate_input(Context& ctx, Input& input, std::string_view name,
                                      const quilvane::Options& options, DocumentOut out) {
  using quilvane::Outcome;
  quilvane::Translation t;
  ctx.clear();
  if (!input.set_code_page(options.encoding)) {
    t.outcome = Outcome::Failed;
    t.reason = "unknown encoding " + options.encoding;
    return t;
  }
  ctx.settings = options;
  ctx.pool.set_limit(static_cast<std::size_t>(options.memory_limit));
  ctx.file_name.set(name);
  ctx.read_from(input);
  const ParseResult parsed = parse(ctx);
  t.lines = ctx.scanner.lineno();
  if (ctx.scanner.input_failed()) {
    t.outcome = Outcome::ReadError;
    t.reason = "the input could not be read";
  } else if (parsed == ParseResult::Abandoned) {
    t.outcome = Outcome::Abandoned;
    t.reason = ctx.abandoned.empty() ? "the input ended inside an open block" : ctx.abandoned;
  } else if (parsed == ParseResult::StackOverflow) {
    t.outcome = Outcome::StackOverflow;
    t.reason = "the input nests deeper than the parser's stack";
  } else if (ctx.output_text == nullptr) {
    t.outcome = Outcome::Failed;
    t.reason = "the parser made no document";
  }
  take_reports(ctx, t);
  if (input.undecodable().count > 0) t.warnings.push_back(undecodable_warning(input.undecodable(), options.encoding));
  if (!t.ok()) return t;
  if (out.parsed != nullptr) (*out.parsed)(t);
  if (options.positions) {
    write_document_with_positions(ctx, input.raw(), ctx.output_text, out);
  } else {
    write_document(ctx.pool, ctx.output_text, out, options.write_behind);
  }
  return t;
}

}  // namespace qv

namespace quilvane {

const char* version() { return QV_VERSION; }

std::string text_to_utf8(std::string_view bytes) { return qv::DocumentTextToUtf8(bytes); }

std::string visible_text(std::string_view bytes) { return qv::visible(bytes); }

bool encoding_known(std::string_view name) { return qv::code_page_known(std::string(name)); }

struct Translator::Impl {
  qv::Context ctx;
};

Translator::Translator() : impl_(std::make_unique<Impl>()) {}
Translator::~Translator() = default;
Translator::Translator(Translator&&) noexcept = default;
Translator& Translator::operator=(Translator&&) noexcept = default;

namespace {

Translation Run(qv::Context& ctx, std::string_view source, std::string_view name, const Options& options,
                qv::DocumentOut out) {
  Translation t;
  bool thrown = true;
  try {
    auto input = qv::Input::from_view(source);
    t = qv::translate_input(ctx, *input, name, options, out);
    thrown = false;
  } catch (const std::bad_alloc&) {
    t.outcome = Outcome::OutOfMemory;
    t.memory_limit_reached = ctx.pool.limit_reached();
    t.reason = t.memory_limit_reached ? "out of memory: more than the memory limit of " +
                                            std::to_string(options.memory_limit) + " bytes"
                                      : "out of memory";
  } catch (const std::exception& e) {
    t.outcome = Outcome::Failed;
    t.reason = e.what();
  }
  if (thrown) {
    // A document cut short is no document.
    if (out.text != nullptr) out.text->clear();
    qv::take_reports(ctx, t);
  }
  // Forgetting the translation may ask for memory (the first block of the
  // position records, given back while the document was written): the
  // result stands, and the next translation clears again before it starts.
  try {
    ctx.clear();
  } catch (const std::bad_alloc&) {
  }
  return t;
}

}  // namespace

Translation Translator::translate(std::string_view source, std::string_view name, const Options& options) {
  // A moved-from translator gets a fresh state.
  if (!impl_) impl_ = std::make_unique<Impl>();
  std::string document;
  Translation t = Run(impl_->ctx, source, name, options, qv::DocumentOut{&document, nullptr});
  t.document = std::move(document);
  return t;
}

Translation Translator::translate(std::string_view source, std::string_view name, const Options& options,
                                  const Sink& sink) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  return Run(impl_->ctx, source, name, options, qv::DocumentOut{nullptr, &sink});
}

Translation Translator::translate(std::string_view source, std::string_view name, const Options& options,
                                  const Sink& sink, const ParsedHook& parsed) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  return Run(impl_->ctx, source, name, options, qv::DocumentOut{nullptr, &sink, &parsed});
}

Translation translate(std::string_view source, std::string_view name, const Options& options) {
  try {
    Translator translator;
    return translator.translate(source, name, options);
  } catch (const std::bad_alloc&) {
    // The translator itself could not be made.
    Translation t;
    t.outcome = Outcome::OutOfMemory;
    t.reason = "out of memory";
    return t;
  }
}

std::string source_slice(std::string_view source, std::uint64_t offset, std::uint64_t length,
                         std::string_view encoding) {
  const std::string code_page(encoding);
  return qv::decode_slice(source, offset, length, qv::code_page_applies(source, code_page) ? code_page : "");
}

SourcePosition source_position(std::string_view source, std::uint64_t offset, std::string_view encoding) {
  qv::SourceCursor cursor;
  cursor.set_code_page(std::string(encoding));
  const qv::LineColumn at = cursor.at(source, offset);
  return SourcePosition{at.line, at.column};
}

}  // namespace quilvane
