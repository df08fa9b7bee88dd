# Writes the token codes and their display names from the grammar's %token
# lines, so that the scanner and the parser share one list.
#
#   cmake -DBASE=<declarations.y> -DEXTENDED=<extended_declarations.y>
#         -DHEADER=<tokens.h> -DSOURCE=<tokens.cpp> -P generate_tokens.cmake
#
# The base grammar's named tokens must have consecutive codes; its messages
# name them, its single-character terminals, "$" and "error", and show every
# other code (the extended language's own tokens too) as "$undefined.".

# The %token lines of a file, without the directive, the tag and comments.
function(qv_token_items file out)
  file(STRINGS ${file} lines REGEX "^%token")
  set(items)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "/\\*.*$" "" line "${line}")
    string(REGEX REPLACE "^%token[ \t]*(<[^>]*>)?" "" line "${line}")
    string(REGEX MATCHALL "'[^']+'|\"[^\"]*\"|[A-Za-z_][A-Za-z_0-9]*|[0-9]+" words "${line}")
    list(APPEND items ${words})
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# "text" as a C++ string literal.
function(qv_c_string text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Reads one file's tokens: appends "code name" pairs to <prefix>_named (with
# the display name in <prefix>_display_<code>) and the character literals to
# <prefix>_chars.
macro(qv_read_tokens file prefix)
  qv_token_items(${file} items)
  set(name "")
  set(code "")
  list(APPEND items "<end>")
  foreach(word IN LISTS items)
    if(NOT name STREQUAL "" AND NOT code STREQUAL "" AND word MATCHES "^\"")
      set(${prefix}_display_${code} "${word}")
      set(name "")
      set(code "")
      continue()
    endif()
    if(NOT name STREQUAL "" AND NOT code STREQUAL "")
      set(name "")
      set(code "")
    endif()
    if(NOT name STREQUAL "" AND word MATCHES "^[0-9]+$")
      set(code ${word})
      list(APPEND ${prefix}_named "${code}:${name}")
      set(${prefix}_display_${code} "${name}")
      continue()
    endif()
    if(NOT name STREQUAL "")
      message(FATAL_ERROR "${file}: the token ${name} has no code")
    endif()
    if(word MATCHES "^'")
      list(APPEND ${prefix}_chars "${word}")
    elseif(word MATCHES "^[A-Za-z_]")
      set(name ${word})
    elseif(NOT word STREQUAL "<end>")
      message(FATAL_ERROR "${file}: cannot read '${word}' in a %token line")
    endif()
  endforeach()
endmacro()

qv_read_tokens(${BASE} base)
qv_read_tokens(${EXTENDED} extended)

# The base codes, consecutive from the first.
set(base_codes)
foreach(pair IN LISTS base_named)
  string(REGEX REPLACE ":.*" "" code "${pair}")
  list(APPEND base_codes ${code})
endforeach()
list(LENGTH base_codes count)
list(GET base_codes 0 first)
math(EXPR last "${first} + ${count} - 1")
list(SORT base_codes COMPARE NATURAL)
set(expected ${first})
foreach(code IN LISTS base_codes)
  if(NOT code EQUAL expected)
    message(FATAL_ERROR "${BASE}: the named tokens' codes are not consecutive from ${first} (at ${code})")
  endif()
  math(EXPR expected "${expected} + 1")
endforeach()

# Every code once, in code order.
set(all)
foreach(pair IN LISTS base_named extended_named)
  string(REGEX REPLACE ":.*" "" code "${pair}")
  string(REGEX REPLACE "^[0-9]+:" "" name "${pair}")
  if(DEFINED name_of_${code})
    message(FATAL_ERROR "the code ${code} names both ${name_of_${code}} and ${name}")
  endif()
  set(name_of_${code} ${name})
  list(APPEND all ${code})
endforeach()
list(SORT all COMPARE NATURAL)

set(h "// Generated from the grammar's %token lines; do not edit.\n")
string(APPEND h "// Token codes shared by the scanner and the parser.\n#pragma once\n\nnamespace qv {\n\n")
string(APPEND h "// 0 ends the input; 1 to 255 are single characters standing for themselves;\n")
string(APPEND h "// 256 is the parser's error-recovery symbol.  Codes above ${last} belong to the\n")
string(APPEND h "// extended language only.\n")
string(APPEND h "enum Token : int {\n  END_OF_INPUT = 0,\n  ERROR_TOKEN = 256,\n")
foreach(code IN LISTS all)
  string(APPEND h "  ${name_of_${code}} = ${code},\n")
endforeach()
string(APPEND h "};\n\n")
string(APPEND h "constexpr int kFirstNamedToken = ${name_of_${first}};\n")
string(APPEND h "constexpr int kLastToken = ${name_of_${last}};\n\n")
string(APPEND h "// Every code that names a token, for the scanner's own codes to stay clear of.\n")
string(APPEND h "constexpr int kTokenCodes[] = {")
foreach(code IN LISTS all)
  string(APPEND h "${code},")
endforeach()
string(APPEND h "};\n")
string(APPEND h "constexpr bool names_a_token(int code) {\n")
string(APPEND h "  for (int c : kTokenCodes) {\n    if (c == code) return true;\n  }\n  return false;\n}\n\n")
string(APPEND h "// The name under which the parser's messages show a token code: IDENTIFIER,\n")
string(APPEND h "// '=', \"$\" for end of input, \"$undefined.\" for a code that names no token.\n")
string(APPEND h "const char* token_display_name(int code);\n\n}  // namespace qv\n")

set(c "// Generated from the grammar's %token lines; do not edit.\n")
string(APPEND c "#include \"scanner/tokens.h\"\n\nnamespace qv {\nnamespace {\n\n")
string(APPEND c "constexpr const char* kNamed[] = {\n")
set(code ${first})
while(code LESS_EQUAL last)
  qv_c_string("${base_display_${code}}" literal)
  string(APPEND c "    ${literal},\n")
  math(EXPR code "${code} + 1")
endwhile()
string(APPEND c "};\nstatic_assert(sizeof kNamed / sizeof kNamed[0] == kLastToken - kFirstNamedToken + 1);\n\n")
string(APPEND c "// The single characters that are grammar terminals.\n")
string(APPEND c "const char* char_name(int c) {\n  switch (c) {\n")
foreach(ch IN LISTS base_chars)
  qv_c_string("${ch}" literal)
  string(APPEND c "    case ${ch}: return ${literal};\n")
endforeach()
string(APPEND c "    default: return nullptr;\n  }\n}\n\n}  // namespace\n\n")
string(APPEND c [[
const char* token_display_name(int code) {
  if (code == END_OF_INPUT) return "$";
  if (code == ERROR_TOKEN) return "error";
  if (code >= kFirstNamedToken && code <= kLastToken) return kNamed[code - kFirstNamedToken];
  if (code > 0 && code < 256) {
    if (const char* name = char_name(code)) return name;
  }
  return "$undefined.";
}

}  // namespace qv
]])

# Rewritten only when changed, so that a grammar edit that keeps the tokens
# rebuilds nothing that includes them.
foreach(pair "HEADER;h" "SOURCE;c")
  list(GET pair 0 path_var)
  list(GET pair 1 text_var)
  file(WRITE ${${path_var}}.tmp "${${text_var}}")
  file(COPY_FILE ${${path_var}}.tmp ${${path_var}} ONLY_IF_DIFFERENT)
  file(REMOVE ${${path_var}}.tmp)
endforeach()
