#include <exception>
#include <new>
#include <string>
#include <utility>

#include <quilvane/quilvane.h>

#include "parser/context.h"
#include "runtime/utf8.h"
#include "scanner/scanner.h"

namespace quilvane {

namespace {

// The C0 controls other than tab, line feed and carriage return: XML cannot
// carry them, so they are left out of the document.
bool forbidden_in_xml(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}

}  // namespace

const char* version() { return QV_VERSION; }

struct Translator::Impl {
  qv::Context ctx;
};

Translator::Translator() : impl_(std::make_unique<Impl>()) {}
Translator::~Translator() = default;
Translator::Translator(Translator&&) noexcept = default;
Translator& Translator::operator=(Translator&&) noexcept = default;

Translation Translator::translate(std::string_view source, std::string_view name, const Options& options) {
  std::string document;
  Translation t = translate(source, name, options, [&document](std::string_view bytes) {
    document.append(bytes);
    return true;
  });
  t.document = std::move(document);
  return t;
}

Translation Translator::translate(std::string_view source, std::string_view name, const Options& options,
                                  const Sink& sink) {
  (void)options;
  qv::Context& ctx = impl_->ctx;
  Translation t;
  ctx.clear();
  try {
    ctx.file_name.set(name);
    auto input = qv::Input::from_string(std::string(source));
    ctx.read_from(*input);
    const int rc = qv::parse(ctx);
    t.lines = ctx.scanner.lineno();
    if (ctx.scanner.input_failed()) {
      t.outcome = Outcome::ReadError;
      t.reason = "the input could not be read";
    } else if (rc == 1) {
      t.outcome = Outcome::Abandoned;
      t.reason = "the input ended inside an open block";
    } else if (rc == 2) {
      t.outcome = Outcome::StackOverflow;
      t.reason = "the input nests deeper than the parser's stack";
    } else if (ctx.output_text == nullptr) {
      t.outcome = Outcome::Failed;
      t.reason = "the parser made no document";
    } else {
      std::string text = qv::DocumentTextToUtf8(ctx.pool.flatten(ctx.output_text));
      std::erase_if(text, forbidden_in_xml);
      sink(text);
    }
  } catch (const std::bad_alloc&) {
    t.outcome = Outcome::OutOfMemory;
    t.reason = "out of memory";
  } catch (const std::exception& e) {
    t.outcome = Outcome::Failed;
    t.reason = e.what();
  }
  t.error_elements = ctx.error_count;
  t.reports = ctx.reports;
  for (const auto& e : ctx.syntax_errors) t.errors.push_back(SyntaxError{e.line, e.message, e.token});
  ctx.clear();
  return t;
}

Translation translate(std::string_view source, std::string_view name, const Options& options) {
  Translator translator;
  return translator.translate(source, name, options);
}

}  // namespace quilvane
