#include "parser/actions.h"

#include <string>
#include <utility>
#include <vector>

#include "parser/automaton.h"
#include "runtime/fragments.h"

namespace qv {

Actions::Actions(Context& context) : ctx(context), output_text(context.output_text) {}

// With positions the texts of the symbols must stay the parts of a rope:
// the engine tells a rule that only joins them from one that adds markup.
Text Actions::J(std::initializer_list<Piece> pieces) {
  const std::span<const Piece> list(pieces.begin(), pieces.size());
  return ctx.settings.positions ? ctx.pool.join_pieces(list) : ctx.pool.join_compact(list);
}

Text Actions::line_number() {
  // The elements of one line ask for it one after another: made once.
  const int line = ctx.scanner.lineno() + ctx.line_bias;
  if (line_text_ == nullptr || line != line_ || ctx.pool.frees() != line_frees_) {
    line_text_ = line_number_attribute(ctx.pool, line);
    line_ = line;
    line_frees_ = ctx.pool.frees();
  }
  return line_text_;
}

Text Actions::cdata(Text text) { return qv::cdata(ctx.pool, text); }

Text Actions::comment_line(Text text) {
  if (text != nullptr && text == ctx.conditional.inactive_text) {
    return QV_JOIN("<InactiveLine", line_number(), ">", cdata(text), "</InactiveLine>\n");
  }
  return QV_JOIN("<CommentLine", line_number(), ">", cdata(text), "</CommentLine>\n");
}

Text Actions::escape_markup(Text text) { return qv::escape_markup(ctx.pool, text); }

Text Actions::xml_chars(Text text) { return qv::xml_chars(ctx.pool, text); }

Text Actions::strip_type_names(Text text, Text replacement) {
  return qv::strip_type_names(ctx.pool, text, replacement);
}

Text Actions::type_from_type_character(Text declared, Text identifier) {
  return qv::type_from_type_character(ctx.pool, declared, identifier);
}

Text Actions::return_type(Text declared, Text identifier) {
  return qv::return_type(ctx.pool, declared, identifier);
}

Text Actions::identifier_text(Text token_text) { return qv::identifier_text(ctx.pool, token_text); }

Text Actions::escape_ampersand_at(Text text, std::size_t position) {
  return qv::escape_ampersand_at(ctx.pool, text, position);
}

Text Actions::int_to_string(std::int32_t n) { return qv::int_to_string(ctx.pool, n); }

Text Actions::char_to_string(unsigned char c) { return qv::char_to_string(ctx.pool, c); }

Text Actions::internal_error_element(const char* what, const char* skip_to, Text token) {
  ++ctx.error_count;
  // The skipped token's text goes through cdata() so that a "]]>" in it
  // cannot end the section early.
  Text message = J({"error parsing ", ctx.pool.literal(what), " (skip to ", ctx.pool.literal(skip_to),
                    ") : ", token != nullptr ? token : ctx.pool.copy(ctx.scanner.token())});
  return J({"<InternalError", line_number(), ">", cdata(message), "</InternalError>"});
}

Text Actions::missing_accessors(int given, Text first, Text second) {
  static constexpr std::pair<int, const char*> kAccessors[] = {
      {kAddHandler, "AddHandler"}, {kRemoveHandler, "RemoveHandler"}, {kRaiseEvent, "RaiseEvent"}};
  std::vector<const char*> missing;
  for (const auto& [kind, name] : kAccessors) {
    if ((given & kind) == 0) missing.push_back(name);
  }
  std::string message = "'Custom Event' lacks its ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) message += i + 1 == missing.size() ? " and " : ", ";
    message += missing[i];
  }
  report_parse_error(ctx, message);
  if (first == nullptr) return ctx.pool.literal("");
  return second == nullptr ? first : J({first, second});
}

Text Actions::optional_element(Text part, Piece open, Piece close) {
  if (part == nullptr) return ctx.pool.literal("");
  return J({open, part, close});
}

Text Actions::literal_sign(SemanticValue& token) {
  return optional_element(token.sign(), "<LiteralSign>", "</LiteralSign>");
}

Text Actions::literal_value(SemanticValue& token) {
  return optional_element(token.value(), "<LiteralValue>", "</LiteralValue>");
}

Text Actions::literal_exponent(SemanticValue& token) {
  return optional_element(token.exponent(), "<LiteralExponent>", "</LiteralExponent>");
}

Text Actions::literal_type(SemanticValue& token) {
  Text type = token.type_char() == nullptr ? nullptr : escape_ampersand_at(token.type_char(), 0);
  return optional_element(type, "<LiteralType>", "</LiteralType>");
}

Text Actions::date_literal(SemanticValue& token) {
  return J("<DateLiteral><Month>", int_to_string(token.month()), "</Month><Day>", int_to_string(token.day()),
           "</Day><Year>", int_to_string(token.year()), "</Year><Hour>", int_to_string(token.hour()),
           "</Hour><Minute>", int_to_string(token.minute()), "</Minute><Second>",
           int_to_string(token.second()), "</Second></DateLiteral>");
}

Text Actions::signed_label(SemanticValue& token) {
  if (token.sign() == nullptr) return J(token.value());
  return J(token.sign(), token.value());
}

Text Actions::spanned(Text text, SemanticValue& token) {
  if (!ctx.settings.positions || stack_locs == nullptr) return text;
  const Span span = stack_locs[&token - stack_values].span;
  const auto id = static_cast<std::uint32_t>(ctx.positions.marks.size());
  ctx.positions.marks.push_back(span);
  return ctx.pool.mark(text, id);
}

Text Actions::argument_or_empty(Text argument) {
  if (argument == nullptr || ctx.pool.length(argument) == 0) return ctx.pool.literal("<Argument></Argument>");
  return argument;
}

}  // namespace qv
