/* Declarations of the extended language: its entry points, the tokens
   that only its scanner rules return, and the nonterminals of the
   extension rules.  They stand behind the base declarations, so every base
   symbol keeps its number.  The conflicts of the base plus extension
   rules, each settled on purpose (see extended.y):
   expect 2 shift/reduce, 14 reduce/reduce */

%define api.prefix {extended}

%token <text> SHIFT_LEFT_EQUAL 472 SHIFT_RIGHT_EQUAL 473
%token <text> EXTERNAL_SOURCE_DIRECTIVE 474 END_EXTERNAL_SOURCE_DIRECTIVE 475
%token <text> WIDE_CHARACTER_LITERAL 476
