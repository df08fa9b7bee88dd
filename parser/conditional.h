// Conditional compilation: evaluates #Const, #If, #ElseIf and #Else as the
// tokens go by, and has the scanner read the lines of inactive branches as
// text.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/text.h"

namespace qv {

struct Context;

// A constant's value: Nothing, a Boolean, a number, a string or (in the
// extended language) a date.
struct ConstantValue {
  enum class Kind { Nothing, Boolean, Number, String, Date } kind = Kind::Nothing;
  bool boolean = false;
  double number = 0;  // a date's: a key that orders dates as time does
  std::string string;
  int date[6] = {};  // month, day, year, hour, minute, second
};

// One directive line's tokens: codes and texts, the directive code first.
struct DirectiveTokens {
  std::vector<std::pair<int, std::string>> tokens;
};

// Evaluates a directive expression over constants; false with a reason
// when it cannot be evaluated.  extended adds ^, << and >>, date literals
// and the conversion functions (CInt, CStr, CDate, ...).
bool evaluate_directive_expression(const std::vector<std::pair<int, std::string>>& tokens,
                                   const std::map<std::string, ConstantValue>& constants, ConstantValue& result,
                                   std::string& reason, bool extended = false);

// The value of a constant given from outside as text ("" is True).
ConstantValue constant_from_text(std::string_view text);

struct ConditionalState {
  // The #If blocks that are open, innermost last.
  struct Block {
    bool outer_active;  // the lines around the block are active
    bool taken;         // a branch of the block has been active
    bool active;        // the current branch is active
    int line = 0;       // the line of its #If
    bool else_seen = false;
  };
  std::vector<Block> blocks;
  std::map<std::string, ConstantValue> constants;  // by upper-case name
  // The directive line being read: its code, line and tokens.
  int directive = 0;
  int directive_line = 0;
  std::string directive_text;
  // The end of the input has been seen (and open #If blocks reported).
  bool ended = false;
  DirectiveTokens line;
  // The text of the last inactive line handed to the parser as a COMMENT.
  Text inactive_text = nullptr;

  void clear() {
    blocks.clear();
    constants.clear();
    directive = 0;
    directive_text.clear();
    ended = false;
    line.tokens.clear();
    inactive_text = nullptr;
  }
  bool active() const { return blocks.empty() || blocks.back().active; }
};

// The next token for the parser: the scanner's, seen by conditional
// compilation when the context's settings ask for it.
int next_token(Context& ctx);

// Starts a translation's conditional state from the settings' defines.
void start_conditional(Context& ctx);

}  // namespace qv
