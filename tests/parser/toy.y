/* A small grammar for engine cases that the translator's grammar cannot
   produce: a reduction on error while recovering, and a parse abandoned
   before the end of its input.

   After an identifier at the start of a line, "one" is reduced only on
   error and "two" (the default) on the operators, so a line that fails
   after "f (" recovers through "one".
   expect 0 shift/reduce, 0 reduce/reduce */

%define api.prefix {toy}
%token <text> IDENTIFIER 272 LINE_TERMINATOR 307
%token <text> '(' ')' '=' '+' '-'
%type <text> start lines line one two
%start start

%%

start:
	lines
		{ output_text = $1; }
	;

lines:
	%empty
		{ $$ = J(""); }
	| lines line
		{ $$ = J($1, $2); }
	;

line:
	one error LINE_TERMINATOR
		{ $$ = J("[recovered ", $1, "]"); }
	| two '+' LINE_TERMINATOR
		{ $$ = J("[plus ", $1, "]"); }
	| two '-' LINE_TERMINATOR
		{ $$ = J("[minus ", $1, "]"); }
	| two '=' LINE_TERMINATOR
		{ $$ = J("[equals ", $1, "]"); }
	| IDENTIFIER '(' ')' LINE_TERMINATOR
		{ $$ = J("[call ", $1, "]"); }
	| LINE_TERMINATOR
		{ $$ = J(""); }
	;

one:
	IDENTIFIER
		{ $$ = J("one:", $1); }
	;

two:
	IDENTIFIER
		{ $$ = J("two:", $1); }
	;
