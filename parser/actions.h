// What the grammar's rule actions see: the translation's context and the
// text builders they share.  The rule actions themselves are generated into
// a class derived from Actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "parser/context.h"
#include "runtime/text.h"
#include "scanner/semantic_value.h"

namespace qv {

// Where a parse stack entry came from (kept only with source positions):
// its span, and what kind of symbol it is.  A line end's span is none, its
// offset kept in end: line ends do not widen the spans of what they end.
struct Loc {
  enum Kind : std::uint8_t { kSymbol, kLineEnd, kError, kTrailingLines };
  Span span;
  Kind kind = kSymbol;
};

// The constant parts of one join in an action: each string literal as a
// run, each other piece (a text) as a child slot.  Made once per action.
template <std::size_t N>
struct JoinShape {
  detail::TextPart parts[N];
  TextShape shape{parts, N, 0, 0};

  template <typename... Pieces>
  explicit JoinShape(const Pieces&... pieces) {
    std::uint32_t i = 0;
    (add(i, pieces), ...);
  }

 private:
  template <std::size_t M>
  void add(std::uint32_t& i, const char (&literal)[M]) {
    parts[i++] = detail::TextPart{literal, static_cast<std::uint32_t>(M - 1)};
    shape.literal_length += M - 1;
  }
  void add(std::uint32_t& i, Text) {
    parts[i++] = detail::TextPart{nullptr, detail::kChild};
    ++shape.children;
  }
};

// A join written in an action or a builder: its string literals and child
// slots kept once, in a shape made the first time it runs; each join then
// holds only its children.  The generic lambda is a new one at each place
// the macro is written.
#define QV_JOIN(...)                                                          \
  ([&](const auto&... qv_pieces) {                                            \
    static const ::qv::JoinShape<sizeof...(qv_pieces)> qv_shape(qv_pieces...); \
    return joined(qv_shape.shape, qv_pieces...);                              \
  }(__VA_ARGS__))

class Actions {
 public:
  explicit Actions(Context& context);
  virtual ~Actions() = default;
  Actions(const Actions&) = delete;
  Actions& operator=(const Actions&) = delete;

  // Runs the action of rule; top is the record of its last right-hand symbol
  // (top[1 - n] the first of n), yyval the left-hand symbol's record.
  virtual void run(int rule, SemanticValue* top, SemanticValue& yyval) = 0;

  Context& ctx;
  // Where the start rule leaves the document.
  Text& output_text;

  // Joins the pieces up to the first null one (null if that is the first).
  Text J(std::initializer_list<Piece> pieces);
  template <typename... Pieces>
  Text J(const Pieces&... pieces) {
    return J({Piece(pieces)...});
  }
  // The same for a join written in an action, whose string literals are
  // kept once in shape (a JoinShape made at the first run of the action).
  // With positions the symbols' texts stay children, never one short copy:
  // the engine tells a rule that only joins them from one that adds markup.
  template <typename... Pieces>
  Text joined(const TextShape& shape, const Pieces&... pieces) {
    Text children[sizeof...(Pieces) + 1];
    std::size_t n = 0;
    (add_child(children, n, pieces), ...);
    return ctx.pool.join_shaped(shape, std::span<const Text>(children, n), !ctx.settings.positions);
  }
  // " LineNumber='N'" for the line before the scanner's current one; actions
  // write it LN.
  Text line_number();

  Text cdata(Text text);
  // A comment line, or an InactiveLine when the text is that of a line of
  // an inactive conditional branch.
  Text comment_line(Text text);
  Text escape_markup(Text text);
  Text xml_chars(Text text);
  Text strip_type_names(Text text, Text replacement);
  Text type_from_type_character(Text declared, Text identifier);
  Text return_type(Text declared, Text identifier);
  Text identifier_text(Text token_text);
  Text escape_ampersand_at(Text text, std::size_t position);
  Text int_to_string(std::int32_t n);
  Text char_to_string(unsigned char c);

  // The element an error production puts in place of what it skipped;
  // counts one error.  It names the scanner's current token, or token.
  Text internal_error_element(const char* what, const char* skip_to, Text token = nullptr);

  // A Custom Event's accessors when some are missing (extended language):
  // reports the missing ones and keeps the given ones in their order.
  static constexpr int kAddHandler = 1, kRemoveHandler = 2, kRaiseEvent = 4;
  Text missing_accessors(int given, Text first, Text second);

  // The optional parts of a numeric literal token, each "" when absent.
  Text literal_sign(SemanticValue& token);
  Text literal_value(SemanticValue& token);
  Text literal_exponent(SemanticValue& token);
  Text literal_type(SemanticValue& token);
  // A DATE_LITERAL token's DateLiteral element.
  Text date_literal(SemanticValue& token);
  // An INTEGRAL_LITERAL used as a label: its sign, if any, then its digits.
  Text signed_label(SemanticValue& token);
  // An argument, or an empty Argument element for an omitted one.
  Text argument_or_empty(Text argument);

  // With source positions, text marked with the span of token (a record on
  // the parse stack): for an element made of one token's text among others.
  Text spanned(Text text, SemanticValue& token);
  // The stacks the engine runs on, for spanned().
  SemanticValue* stack_values = nullptr;
  const Loc* stack_locs = nullptr;

 private:
  template <std::size_t N>
  static void add_child(Text*, std::size_t&, const char (&)[N]) {}
  static void add_child(Text* children, std::size_t& n, Text text) { children[n++] = text; }

  // The last line-number attribute made, its line, and the pool's frees
  // then (a new translation makes it again).
  Text line_text_ = nullptr;
  int line_ = 0;
  std::uint64_t line_frees_ = 0;

  // open + part + close, or "" when part is null.
  Text optional_element(Text part, Piece open, Piece close);
};

}  // namespace qv
