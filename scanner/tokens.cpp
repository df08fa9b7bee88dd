#include "scanner/tokens.h"

namespace qv {
namespace {

constexpr const char* kNamed[] = {
    "INTEGRAL_LITERAL",
    "HEXADECIMAL_LITERAL",
    "OCTAL_LITERAL",
    "FLOATING_POINT_LITERAL",
    "STRING_LITERAL",
    "CHARACTER_LITERAL",
    "DATE_LITERAL",
    "COMMENT",
    "CONST_DIRECTIVE",
    "IF_DIRECTIVE",
    "ELSE_IF_DIRECTIVE",
    "ELSE_DIRECTIVE",
    "END_IF_DIRECTIVE",
    "REGION_DIRECTIVE",
    "END_REGION_DIRECTIVE",
    "IDENTIFIER",
    "UNKNOWN_TOKEN",
    "END_ADDHANDLER",
    "END_EVENT",
    "END_REMOVEHANDLER",
    "END_RAISEEVENT",
    "END_TRY",
    "END_WHILE",
    "END_SELECT",
    "END_IF",
    "END_SYNCLOCK",
    "END_WITH",
    "END_SET",
    "END_GET",
    "END_PROPERTY",
    "END_SUB",
    "END_FUNCTION",
    "END_OPERATOR",
    "END_CLASS",
    "END_INTERFACE",
    "END_MODULE",
    "END_STRUCTURE",
    "END_USING",
    "END_ENUM",
    "END_NAMESPACE",
    "ON_ERROR",
    "PROTECTED_FRIEND",
    "CARET_EQUAL",
    "STAR_EQUAL",
    "FORWARD_SLASH_EQUAL",
    "BACK_SLASH_EQUAL",
    "PLUS_EQUAL",
    "MINUS_EQUAL",
    "AMPERSAND_EQUAL",
    "COLON_EQUAL",
    "LINE_TERMINATOR",
    "ADDHANDLER",
    "ADDRESSOF",
    "ALIAS",
    "AND",
    "ANDALSO",
    "ANSI",
    "AS",
    "AUTO",
    "BOOLEAN",
    "BYREF",
    "BYTE",
    "BYVAL",
    "CALL",
    "CASE",
    "CATCH",
    "CBOOL",
    "CBYTE",
    "CCHAR",
    "CDATE",
    "CDEC",
    "CDBL",
    "CHAR",
    "CINT",
    "CLASS",
    "CLNG",
    "COBJ",
    "CONST",
    "CONTINUE",
    "CSBYTE",
    "CSHORT",
    "CSNG",
    "CSTR",
    "CTYPE",
    "CUINT",
    "CULNG",
    "CUSHORT",
    "CUSTOM",
    "DATE",
    "DECIMAL",
    "DECLARE",
    "DEFAULT",
    "DELEGATE",
    "DIM",
    "DIRECTCAST",
    "DO",
    "DOUBLE",
    "EACH",
    "ELSE",
    "ELSEIF",
    "END",
    "ENUM",
    "ERASE",
    "ERROR",
    "EVENT",
    "EXIT",
    "FALSE",
    "FINALLY",
    "FOR",
    "FRIEND",
    "FUNCTION",
    "GET",
    "GETTYPE",
    "GOTO",
    "HANDLES",
    "IF",
    "IMPLEMENTS",
    "IMPORTS",
    "IN",
    "INHERITS",
    "INTEGER",
    "INTERFACE",
    "IS",
    "ISNOT",
    "LET",
    "LIB",
    "LIKE",
    "LONG",
    "LOOP",
    "ME",
    "MOD",
    "MODULE",
    "MUSTINHERIT",
    "MUSTOVERRIDE",
    "MYBASE",
    "MYCLASS",
    "NAMESPACE",
    "NEW",
    "NEXT",
    "NOT",
    "NOTHING",
    "NOTINHERITABLE",
    "NOTOVERRIDABLE",
    "OBJECT",
    "OF",
    "ON",
    "OPERATOR",
    "OPTION",
    "OPTIONAL",
    "OR",
    "ORELSE",
    "OVERLOADS",
    "OVERRIDABLE",
    "OVERRIDES",
    "PARAMARRAY",
    "PARTIAL",
    "PRESERVE",
    "PRIVATE",
    "PROPERTY",
    "PROTECTED",
    "PUBLIC",
    "RAISEEVENT",
    "READONLY",
    "REDIM",
    "REM",
    "REMOVEHANDLER",
    "RESUME",
    "RETURN",
    "SBYTE",
    "SELECT",
    "SET",
    "SHADOWS",
    "SHARED",
    "SHORT",
    "SINGLE",
    "STATIC",
    "STEP",
    "STOP",
    "STRING",
    "STRUCTURE",
    "SUB",
    "SYNCLOCK",
    "THEN",
    "THROW",
    "TO",
    "TRUE",
    "TRY",
    "TRYCAST",
    "TYPEOF",
    "UINTEGER",
    "ULONG",
    "UNICODE",
    "UNTIL",
    "USHORT",
    "USING",
    "VARIANT",
    "WHEN",
    "WHILE",
    "WITH",
    "WITHEVENTS",
    "WRITEONLY",
    "XOR",
    "WIDENING",
    "NARROWING",
    "NOT_EQUAL",
    "LESS_THAN_EQUAL",
    "GREATER_THAN_EQUAL",
    "IS_EXPRESSION",
    "ISNOT_EXPRESSION",
    "SHIFT_LEFT",
    "SHIFT_RIGHT",
    "UNARY",
    "LOWER_THAN_ELSE",
    "\"IsFalse\"",
    "\"IsTrue\"",
};
static_assert(sizeof kNamed / sizeof kNamed[0] == kLastToken - kFirstNamedToken + 1);

// The single characters that are grammar terminals; a '#' is returned by the
// scanner too but names no terminal.
const char* char_name(int c) {
  switch (c) {
    case '!': return "'!'";
    case '&': return "'&'";
    case '(': return "'('";
    case ')': return "')'";
    case '*': return "'*'";
    case '+': return "'+'";
    case ',': return "','";
    case '-': return "'-'";
    case '.': return "'.'";
    case '/': return "'/'";
    case ':': return "':'";
    case '<': return "'<'";
    case '=': return "'='";
    case '>': return "'>'";
    case '\\': return "'\\\\'";
    case '^': return "'^'";
    case '{': return "'{'";
    case '}': return "'}'";
    default: return nullptr;
  }
}

}  // namespace

const char* token_display_name(int code) {
  if (code == END_OF_INPUT) return "$";
  if (code == ERROR_TOKEN) return "error";
  if (code >= kFirstNamedToken && code <= kLastToken) return kNamed[code - kFirstNamedToken];
  if (code > 0 && code < 256) {
    if (const char* name = char_name(code)) return name;
  }
  return "$undefined.";
}

bool token_carries_text(int code) {
  if (code >= CONST_DIRECTIVE && code <= PROTECTED_FRIEND) return true;
  if (code >= ADDHANDLER && code <= NARROWING) return code != REM;
  return code == STRING_LITERAL || code == COMMENT;
}

}  // namespace qv
