#include "scanner/scanner.h"

#include <cctype>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "scanner.lex.h"
#include "scanner/scanner_state.h"
#include "scanner/tokens.h"

namespace qv {

static_assert(!names_a_token(INACTIVE_LINE), "the scanner's own code is taken by a token");

void scanner_fatal(const char* message) { throw std::runtime_error(message); }

namespace {

// The recogniser and its first buffer; on any failure nothing is left.
void* make_recogniser(ScannerState* state) {
  void* recogniser = nullptr;
  if (qvyylex_init_extra(state, &recogniser) != 0) throw std::bad_alloc();
  try {
    // Creates the buffer, so that the line counter can be set before restart().
    qvyyrestart(nullptr, recogniser);
  } catch (...) {
    qvyylex_destroy(recogniser);
    throw;
  }
  return recogniser;
}

}  // namespace


bool is_branch_directive(std::string_view line) {
  auto skip_blanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  auto word = [&line](std::string_view w) {
    if (line.size() < w.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(line[i])) != w[i]) return false;
    }
    const bool whole = line.size() == w.size() || !(std::isalnum(static_cast<unsigned char>(line[w.size()])) ||
                                                    line[w.size()] == '_');
    if (whole) line.remove_prefix(w.size());
    return whole;
  };
  skip_blanks();
  if (line.empty() || line.front() != '#') return false;
  line.remove_prefix(1);
  skip_blanks();
  if (word("IF") || word("ELSEIF") || word("ELSE")) return true;
  if (!word("END")) return false;
  skip_blanks();
  return word("IF");
}

Scanner::Scanner(TextPool& pool, SemanticValue& token_value)
    : state_(std::make_unique<ScannerState>(pool, token_value)) {
  state_->recogniser = make_recogniser(state_.get());
}

Scanner::~Scanner() { qvyylex_destroy(state_->recogniser); }

void Scanner::restart(Input* input) {
  if (state_->rebuild) {
    // The old one stays until the new one is made, so that there always is one.
    void* fresh = make_recogniser(state_.get());
    qvyyset_lineno(qvyyget_lineno(state_->recogniser), fresh);
    qvyylex_destroy(state_->recogniser);
    state_->recogniser = fresh;
    state_->rebuild = false;
  }
  state_->input = input;
  state_->input_failed = false;
  state_->previous = LINE_TERMINATOR;
  state_->before_previous = LINE_TERMINATOR;
  state_->inactive = false;
  state_->cursor = 0;
  state_->token_start = 0;
  state_->map_hint = 0;
  qvyyrestart(nullptr, state_->recogniser);
}

void Scanner::reset_end_of_input() { state_->eof_toggle = 1; }

void Scanner::set_extended(bool on) { state_->extended = on; }

void Scanner::set_inactive(bool on) { state_->inactive = on; }

int Scanner::lex() {
  int code = 0;
  try {
    code = qvyylex(state_->recogniser);
  } catch (...) {
    state_->rebuild = true;
    throw;
  }
  state_->before_previous = state_->previous;
  state_->previous = code;
  return code;
}

int Scanner::lineno() const { return qvyyget_lineno(state_->recogniser); }

void Scanner::set_lineno(int n) { qvyyset_lineno(n, state_->recogniser); }

const char* Scanner::token_text() const {
  const char* text = qvyyget_text(state_->recogniser);
  return text ? text : "";
}

std::size_t Scanner::token_length() const {
  return static_cast<std::size_t>(qvyyget_leng(state_->recogniser));
}

bool Scanner::input_failed() const { return state_->input_failed; }

std::uint64_t Scanner::token_begin() const { return state_->token_start; }

std::uint64_t Scanner::token_end() const { return state_->cursor; }

std::uint64_t Scanner::input_offset(std::uint64_t scanned) {
  const SourceMap* map = state_->input != nullptr ? state_->input->source_map() : nullptr;
  return map != nullptr ? map->to_input(scanned, &state_->map_hint) : scanned;
}

std::string_view Scanner::raw() const { return state_->input != nullptr ? state_->input->raw() : std::string_view(); }

}  // namespace qv

// The recogniser's memory.  A failure throws, so that a block being resized
// stays where it was and a translation ends with "out of memory".
void* qvyyalloc(yy_size_t size, yyscan_t scanner) {
  auto* state = scanner != nullptr ? qvyyget_extra(scanner) : nullptr;
  void* block = std::malloc(size);
  if (block == nullptr) {
    // The record made just before would be lost: no one holds it yet.
    if (state != nullptr && state->pending_record != nullptr) std::free(state->pending_record);
    if (state != nullptr) state->pending_record = nullptr;
    throw std::bad_alloc();
  }
  if (state != nullptr) state->pending_record = size == sizeof(struct yy_buffer_state) ? block : nullptr;
  return block;
}

void* qvyyrealloc(void* block, yy_size_t size, yyscan_t scanner) {
  if (scanner != nullptr) qvyyget_extra(scanner)->pending_record = nullptr;
  void* moved = std::realloc(block, size);
  if (moved == nullptr) throw std::bad_alloc();
  return moved;
}

void qvyyfree(void* block, yyscan_t) { std::free(block); }
