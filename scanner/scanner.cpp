#include "scanner/scanner.h"

#include <cctype>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "scanner.lex.h"
// The full-table recogniser's entry points (its header would define the
// same macros again).  Its buffer records are the same struct.
int qvfulllex_init_extra(qv::ScannerState* user_defined, yyscan_t* scanner);
void qvfullrestart(FILE* input_file, yyscan_t scanner);
int qvfulllex_destroy(yyscan_t scanner);
int qvfulllex(yyscan_t scanner);
int qvfullget_lineno(yyscan_t scanner);
void qvfullset_lineno(int line_number, yyscan_t scanner);
char* qvfullget_text(yyscan_t scanner);
int qvfullget_leng(yyscan_t scanner);
qv::ScannerState* qvfullget_extra(yyscan_t scanner);
void* qvfullalloc(yy_size_t size, yyscan_t scanner);
void* qvfullrealloc(void* block, yy_size_t size, yyscan_t scanner);
void qvfullfree(void* block, yyscan_t scanner);
#include "scanner/scanner_state.h"
#include "scanner/tokens.h"

namespace qv {

static_assert(!names_a_token(INACTIVE_LINE), "the scanner's own code is taken by a token");

void scanner_fatal(const char* message) { throw std::runtime_error(message); }

namespace {

// The entry points of one recogniser.  Both are made from the same rules:
// the one with full tables reads a byte past a decided token, so a terminal
// is read by the other, which stops where the token is decided and so gives
// a line's tokens before the next line is typed.
struct Recogniser {
  int (*init)(ScannerState*, yyscan_t*);
  void (*restart)(FILE*, yyscan_t);
  int (*destroy)(yyscan_t);
  int (*lex)(yyscan_t);
  int (*get_lineno)(yyscan_t);
  void (*set_lineno)(int, yyscan_t);
  char* (*get_text)(yyscan_t);
  int (*get_leng)(yyscan_t);
};

constexpr Recogniser kLineAtATime = {qvyylex_init_extra, qvyyrestart,    qvyylex_destroy, qvyylex,
                                     qvyyget_lineno,     qvyyset_lineno, qvyyget_text,    qvyyget_leng};
constexpr Recogniser kFullTables = {qvfulllex_init_extra, qvfullrestart,    qvfulllex_destroy, qvfulllex,
                                    qvfullget_lineno,     qvfullset_lineno, qvfullget_text,    qvfullget_leng};

const Recogniser& of(const ScannerState& state) { return state.line_at_a_time ? kLineAtATime : kFullTables; }

// The recogniser and its first buffer; on any failure nothing is left.
void* make_recogniser(ScannerState* state) {
  const Recogniser& r = of(*state);
  void* recogniser = nullptr;
  if (r.init(state, &recogniser) != 0) throw std::bad_alloc();
  try {
    // Creates the buffer, so that the line counter can be set before restart().
    r.restart(nullptr, recogniser);
  } catch (...) {
    r.destroy(recogniser);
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

Scanner::~Scanner() { of(*state_).destroy(state_->recogniser); }

void Scanner::restart(Input* input) {
  const bool line_at_a_time = input != nullptr && input->interactive();
  if (state_->rebuild || line_at_a_time != state_->line_at_a_time) {
    // The old one stays until the new one is made, so that there always is one.
    const Recogniser& old = of(*state_);
    const int line = old.get_lineno(state_->recogniser);
    const bool previous = state_->line_at_a_time;
    state_->line_at_a_time = line_at_a_time;
    void* fresh = nullptr;
    try {
      fresh = make_recogniser(state_.get());
    } catch (...) {
      state_->line_at_a_time = previous;  // the old one is still the one held
      throw;
    }
    of(*state_).set_lineno(line, fresh);
    old.destroy(state_->recogniser);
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
  of(*state_).restart(nullptr, state_->recogniser);
}

void Scanner::reset_end_of_input() { state_->eof_toggle = 1; }

void Scanner::set_extended(bool on) { state_->extended = on; }

void Scanner::set_inactive(bool on) { state_->inactive = on; }

int Scanner::lex() {
  int code = 0;
  try {
    code = of(*state_).lex(state_->recogniser);
  } catch (...) {
    state_->rebuild = true;
    throw;
  }
  state_->before_previous = state_->previous;
  state_->previous = code;
  return code;
}

int Scanner::lineno() const { return of(*state_).get_lineno(state_->recogniser); }

void Scanner::set_lineno(int n) { of(*state_).set_lineno(n, state_->recogniser); }

const char* Scanner::token_text() const {
  const char* text = of(*state_).get_text(state_->recogniser);
  return text ? text : "";
}

std::size_t Scanner::token_length() const {
  return static_cast<std::size_t>(of(*state_).get_leng(state_->recogniser));
}

bool Scanner::input_failed() const { return state_->input_failed; }

std::uint64_t Scanner::token_begin() const { return state_->token_start; }

std::uint64_t Scanner::token_end() const { return state_->cursor; }

std::uint64_t Scanner::input_offset(std::uint64_t scanned) {
  const SourceMap* map = state_->input != nullptr ? state_->input->source_map() : nullptr;
  return map != nullptr ? map->to_input(scanned, &state_->map_hint) : scanned;
}

void Scanner::token_in_input(std::uint64_t* begin, std::uint64_t* end) {
  const SourceMap* map = state_->input != nullptr ? state_->input->source_map() : nullptr;
  *begin = map != nullptr ? map->to_input(state_->token_start, &state_->map_hint) : state_->token_start;
  *end = map != nullptr ? map->to_input(state_->cursor, &state_->map_hint) : state_->cursor;
}

std::string_view Scanner::raw() const { return state_->input != nullptr ? state_->input->raw() : std::string_view(); }

}  // namespace qv

// The recogniser's memory.  A failure throws, so that a block being resized
// stays where it was and a translation ends with "out of memory".
namespace {

void* allocate(yy_size_t size, qv::ScannerState* state) {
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

void* reallocate(void* block, yy_size_t size, qv::ScannerState* state) {
  if (state != nullptr) state->pending_record = nullptr;
  void* moved = std::realloc(block, size);
  if (moved == nullptr) throw std::bad_alloc();
  return moved;
}

}  // namespace

void* qvyyalloc(yy_size_t size, yyscan_t scanner) {
  return allocate(size, scanner != nullptr ? qvyyget_extra(scanner) : nullptr);
}

void* qvyyrealloc(void* block, yy_size_t size, yyscan_t scanner) {
  return reallocate(block, size, scanner != nullptr ? qvyyget_extra(scanner) : nullptr);
}

void qvyyfree(void* block, yyscan_t) { std::free(block); }

void* qvfullalloc(yy_size_t size, yyscan_t scanner) {
  return allocate(size, scanner != nullptr ? qvfullget_extra(scanner) : nullptr);
}

void* qvfullrealloc(void* block, yy_size_t size, yyscan_t scanner) {
  return reallocate(block, size, scanner != nullptr ? qvfullget_extra(scanner) : nullptr);
}

void qvfullfree(void* block, yyscan_t) { std::free(block); }
