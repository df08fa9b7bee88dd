// The value record carried by every token and every grammar symbol.
#pragma once

#include <cstdint>

#include "runtime/text.h"

namespace qv {

// Six slots; which member of a slot is meaningful depends on the token (or,
// on the parser's stack, the grammar symbol).  A token writes only its own
// slots: the others keep what earlier tokens left.
union Slot {
  Text text;
  std::int32_t num;
};

struct SemanticValue {
  Slot slot[6] = {};

  // Text-carrying tokens and every nonterminal.
  Text& text() { return slot[0].text; }
  // Numeric literals: slots 0..3.
  Text& sign() { return slot[0].text; }
  Text& value() { return slot[1].text; }
  Text& exponent() { return slot[2].text; }
  Text& type_char() { return slot[3].text; }
  // DATE_LITERAL: slots 0..5.
  std::int32_t& month() { return slot[0].num; }
  std::int32_t& day() { return slot[1].num; }
  std::int32_t& year() { return slot[2].num; }
  std::int32_t& hour() { return slot[3].num; }
  std::int32_t& minute() { return slot[4].num; }
  std::int32_t& second() { return slot[5].num; }
  // CHARACTER_LITERAL: the low byte of slot 0.
  unsigned char ch() const { return static_cast<unsigned char>(slot[0].num & 0xFF); }
  void set_ch(unsigned char c) {
    slot[0].num = static_cast<std::int32_t>((static_cast<std::uint32_t>(slot[0].num) & ~0xFFu) | c);
  }
  // An integer carried by a nonterminal in slot 0.
  std::int32_t& num() { return slot[0].num; }
  // The whole record (grammar actions that read a literal token's parts).
  SemanticValue& tok() { return *this; }
};

}  // namespace qv
