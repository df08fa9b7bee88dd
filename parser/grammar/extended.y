
/*
 * The extended language: rules added to the base grammar's nonterminals
 * and nonterminals of their own.  They come after every base rule, so the
 * base rules keep their numbers and win the tie-breaks.
 */

/* Literals: a character that takes more than one byte */

literal:
	WIDE_CHARACTER_LITERAL
		{ $$ = J("<CharacterLiteral><![CDATA['", $1, "']]></CharacterLiteral>"); }
	;

/* Directives: #If and #ElseIf without Then, external source regions */

preprocessor_directive:
	IF_DIRECTIVE expression
		{ $$ = J("<IfDirective><Expression>", $2, "</Expression></IfDirective>"); }
	| ELSE_IF_DIRECTIVE expression
		{ $$ = J("<ElseIfDirective><Expression>", $2, "</Expression></ElseIfDirective>"); }
	| EXTERNAL_SOURCE_DIRECTIVE '(' STRING_LITERAL ',' INTEGRAL_LITERAL ')'
		{ $$ = J("<ExternalSourceDirective><FileName>", cdata($3), "</FileName><Line>", $<tok>5.value(), "</Line></ExternalSourceDirective>"); }
	| END_EXTERNAL_SOURCE_DIRECTIVE
		{ $$ = J("<EndExternalSourceDirective/>"); }
	;

/* Module-level attributes beside assembly-level ones */

global_attribute:
	MODULE ':' attribute
		{ $$ = J("<GlobalAttribute><AttributeType>", $1, "</AttributeType>", $3, "</GlobalAttribute>\n"); }
	;

/* An empty statement: a line that starts with ':' */

statement_line_body:
	':'
		{ $$ = J("<EmptyStatement/><ColonSeperated />"); }
	;

/* Static Dim */

local_modifier:
	STATIC DIM
		{ $$ = J("<Static/>"); }
	;

/* The shift assignments */

assignment_operator:
	SHIFT_LEFT_EQUAL
		{ $$ = J("ShiftLeft"); }
	| SHIFT_RIGHT_EQUAL
		{ $$ = J("ShiftRight"); }
	;
