// What one scanner owns: the recogniser's own state plus what its rules keep
// between tokens.  Shared by the generated recogniser and the Scanner class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/text.h"
#include "scanner/scanner.h"
#include "scanner/semantic_value.h"
#include "scanner/tokens.h"

namespace qv {

// An internal inconsistency of the recogniser: never ends the process.
[[noreturn]] void scanner_fatal(const char* message);

// How much a refill reads: max normally; once the open token that was moved
// to the front (moved bytes) is longer than that, all the free room, which
// the buffer's doubling keeps about as large as the token.
inline std::size_t read_size(std::size_t max, std::size_t moved, std::size_t buffer_size) {
  const std::size_t room = buffer_size > moved ? buffer_size - moved - 1 : 0;
  return moved <= max || room <= max ? max : room;
}

// True for a line that is an #If, #ElseIf, #Else or #End If directive.
bool is_branch_directive(std::string_view line);

struct ScannerState {
  ScannerState(TextPool& p, SemanticValue& v) : pool(p), value(v) {}

  TextPool& pool;
  SemanticValue& value;
  Input* input = nullptr;
  void* recogniser = nullptr;
  // Which of the two recognisers it is (see scanner.cpp): the one with
  // full tables, or the one that reads a terminal a line at a time.
  bool line_at_a_time = false;
  // An exception left the recogniser (its buffer may be half grown): it is
  // made afresh before the next input.
  bool rebuild = false;
  // A buffer record just allocated, which nothing holds until the
  // allocation of its bytes, the very next one, succeeds.
  void* pending_record = nullptr;
  bool input_failed = false;
  // Flips at every end of input: 0 gives the final LINE_TERMINATOR, 1 the end code.
  int eof_toggle = 1;
  // The last token returned; decides whether a sign starts a number.
  int previous = LINE_TERMINATOR;
  // The token before it: a keyword right after '.' or '!' is a member name.
  int before_previous = LINE_TERMINATOR;
  // The extended language's rules are on.
  bool extended = false;
  // Inside an inactive conditional branch: lines are read as text.
  bool inactive = false;
  // Offsets in the scanned text: the end of the last match, and the start
  // of the last token.
  std::uint64_t cursor = 0;
  std::uint64_t token_start = 0;
  // The anchor of the input's map that the last lookup used.
  std::size_t map_hint = 0;

  // Fills up to max bytes, except from an interactive input, which hands
  // over a line at a time; 0 only at the end of input or after an error.
  std::size_t read_input(char* buf, std::size_t max) {
    if (input == nullptr || input_failed) return 0;
    std::size_t n = 0;
    while (n < max) {
      const std::size_t got = input->read(buf + n, max - n);
      if (input->failed()) input_failed = true;
      n += got;
      if (got == 0 || input_failed || input->interactive()) break;
    }
    return n;
  }

  // The whole text, NUL bytes included: a NUL is text like any other byte.
  int text_token(int code, const char* text, int length) {
    value.text() = pool.copy(std::string_view(text, static_cast<std::size_t>(length)));
    return code;
  }

  // A sign right after something that ends an operand is a binary operator.
  bool sign_is_operator() const {
    switch (previous) {
      case IDENTIFIER:
      case INTEGRAL_LITERAL:
      case FLOATING_POINT_LITERAL:
      case HEXADECIMAL_LITERAL:
      case OCTAL_LITERAL:
      case STRING_LITERAL:
      case CHARACTER_LITERAL:
      case DATE_LITERAL:
      case ')':
      case '}':
      case ME:
      case MYBASE:
      case MYCLASS:
      case NOTHING:
      case TRUE:
      case FALSE:
        return true;
      default:
        return previous >= ADDHANDLER && previous <= NARROWING &&
               (before_previous == '.' || before_previous == '!');
    }
  }
};

}  // namespace qv
