/*
 * Argument lists of calls, indexes and creations.
 */

/* Argument collections */

argument_list_list:
	argument_list
	| argument_list_list argument_list
		{ $$ = J($1, $2); }
	;

argument_list_opt:
	argument_list
	| %empty
		{ $$ = J(""); }
	;

argument_list:
	'(' argument_list_body ')'
		{ $$ = J("<ArgumentCollection>", $2, "</ArgumentCollection>"); }
	/* a malformed list resumes at its closing parenthesis */
	| '(' error ')'
		{ $$ = J("<ArgumentCollection>", internal_error_element("argument list", "end of list"), "</ArgumentCollection>"); }
	;

/* Positional and named arguments */

argument_list_body:
	positional_argument_list ',' named_argument_list
		{ $$ = J($1, $3); }
	| positional_argument_list
	| named_argument_list
	;

positional_argument_list:
	positional_argument
	/* an omitted position shows only once a comma joins it to another */
	| positional_argument_list ',' positional_argument
		{ $$ = J(argument_or_empty($1), argument_or_empty($3)); }
	;

positional_argument:
	argument_expression
		{ $$ = J("<Argument Type='Positional'><Value>", $1, "</Value></Argument>"); }
	| %empty
		{ $$ = J(""); }
	;

named_argument_list:
	named_argument
	| named_argument_list ',' named_argument
		{ $$ = J($1, $3); }
	;

named_argument:
	identifier COLON_EQUAL argument_expression
		{ $$ = J("<Argument Type='Named'><Name>", $1, "</Name><Value>", $3, "</Value></Argument>\n"); }
	;

