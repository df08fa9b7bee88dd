/* Declarations of the extended language: its entry points, the tokens
   that only its scanner rules return, and the nonterminals of the
   extension rules.  They stand behind the base declarations, so every base
   symbol keeps its number.  The conflicts of the base plus extension
   rules, each settled on purpose: the base's 2 shift/reduce and 14
   reduce/reduce as there; a ':' after a statement of a single-line If
   continues its list, both after the first statement and later (2 shifts);
   after Using, a name with arguments followed by the line's end (an error,
   a comment, a line terminator or ':') is a call, not an array declarator
   (4 shifts); a '(' right after the name there opens a declarator's bounds,
   not a call to take a member of (1 shift); a '(' after Using x.M or
   Using Me.M opens M's arguments (2 shifts); after New, a '.' continues
   a nested generic type's name, as it continues a dotted one (4 shifts:
   after Outer(Of T), after its Inner, after Inner(Of U), after a later
   part); MISSING_END, which stands for a line's end, is settled as
   LINE_TERMINATOR is in the base's two reduce/reduce places (2 more).
   The build checks the counts:
   expect 15 shift/reduce, 16 reduce/reduce */

%define api.prefix {extended}

%token <text> SHIFT_LEFT_EQUAL 472 SHIFT_RIGHT_EQUAL 473
%token <text> EXTERNAL_SOURCE_DIRECTIVE 474 END_EXTERNAL_SOURCE_DIRECTIVE 475
%token <text> WIDE_CHARACTER_LITERAL 476
/* Never scanned: inserted by the parser after a block end the input lacks. */
%token <text> MISSING_END 500
/* Never scanned: stands in for an End line whose block is not open. */
%token <text> STRAY_END 501

%type <text> generic_constraint_list generic_constraint generic_constraint_keyword
%type <text> using_resource_expression line_if_more
%type <text> generic_name_expression nested_type_name global_attribute_blocks
