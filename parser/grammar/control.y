/*
 * Conditional and loop statements: If blocks and single-line If, Select
 * Case, Do, While, For and For Each.
 */

/* Block If with ElseIf and Else */

block_if_statement:
	IF boolean_condition then_opt opening_comment_opt_statement_terminator block_opt else_if_clauses_opt else_clause_opt END_IF
		{ $$ = J("<IfBlockStatement>", $2, $4, $5, $6, $7, "</IfBlockStatement>\n"); }
	;

boolean_condition:
	boolean_expression
		{ $$ = J("<Condition>", $1, "</Condition>"); }
	;

then_opt:
	THEN
	| %empty
		{ $$ = J(""); }
	;

else_if_clauses_opt:
	else_if_clauses
	| %empty
		{ $$ = J(""); }
	;

else_if_clauses:
	else_if_clause
	| else_if_clauses else_if_clause
		{ $$ = J($1, $2); }
	;

else_if_clause:
	ELSEIF boolean_condition then_opt opening_comment_opt_statement_terminator block_opt
		{ $$ = J("<ElseIfClause>", $2, $4, $5, "</ElseIfClause>\n"); }
	;

else_clause_opt:
	else_clause
	| %empty
		{ $$ = J(""); }
	;

else_clause:
	ELSE opening_comment_opt_statement_terminator block_opt
		{ $$ = J("<ElseClause>", $2, $3, "</ElseClause>\n"); }
	;

/* Single-line If */

line_if_statement:
	/* Ranked below ELSE: an ELSE here is shifted, not reduced, so it goes
	   to the innermost single-line If. */
	IF boolean_condition THEN line_if_body %prec LOWER_THAN_ELSE
		{ $$ = J("<IfLineStatement>", $2, $4, "</IfLineStatement>\n"); }
	| IF boolean_condition THEN line_if_body ELSE line_if_body
		{ $$ = J("<IfLineStatement>", $2, $4, "<ElseLineClause>", $6, "</ElseLineClause></IfLineStatement>\n"); }
	| IF boolean_condition THEN ELSE line_if_body
		{ $$ = J("<IfLineStatement>", $2, "<ElseLineClause>", $5, "</ElseLineClause></IfLineStatement>\n"); }
	;

line_if_body:
	colon_separated_statements
		{ $$ = J("<StatementCollection>", $1, "</StatementCollection>"); }
	;

/* Select Case */

select_statement:
	SELECT case_opt expression opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt case_clauses case_else_clause_opt END_SELECT
		{ $$ = J("<SelectStatement><Condition>", $3, "</Condition>", $4, $5, $6, $7, "</SelectStatement>\n"); }
	| SELECT case_opt expression opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt case_else_clause_opt END_SELECT
		{ $$ = J("<SelectStatement><Condition>", $3, "</Condition>", $4, $5, $6, "</SelectStatement>\n"); }
	/* A bad selector line: skip to End Select and stand in for the whole block. */
	| SELECT error END_SELECT
		{ $$ = internal_error_element("Select", "end select"); }
	;

case_opt:
	CASE
	| %empty
		{ $$ = J(""); }
	;

case_clauses:
	case_clause
	| case_clauses case_clause
		{ $$ = J($1, $2); }
	;

case_clause:
	CASE case_expressions opening_comment_opt_statement_terminator block_opt
		{ $$ = J("<CaseClause>", $2, $3, $4, "</CaseClause>\n"); }
	;

case_expressions:
	case_expression
	| case_expressions ',' case_expression
		{ $$ = J($1, $3); }
	;

/* Case clause forms */

case_expression:
	is_opt comparison_operator expression
		{ $$ = J("<CaseExpressionCompare Operator='", $2, "'>", $3, "</CaseExpressionCompare>\n"); }
	/* IsNot leaves no trace: it is written as the Is form. */
	| isNot_opt comparison_operator expression
		{ $$ = J("<CaseExpressionCompare Operator='", $2, "'>", $3, "</CaseExpressionCompare>\n"); }
	| expression TO expression
		{ $$ = J("<CaseExpressionRange><Min>", $1, "</Min><Max>", $3, "</Max></CaseExpressionRange>\n"); }
	| expression
		{ $$ = J("<CaseExpression>", $1, "</CaseExpression>\n"); }
	;

is_opt:
	IS
	| %empty
		{ $$ = J(""); }
	;

isNot_opt:
	ISNOT
	;

comparison_operator:
	'='
		{ $$ = J("Equal"); }
	| NOT_EQUAL
		{ $$ = J("NotEqual"); }
	| '>'
		{ $$ = J("GreaterThan"); }
	| '<'
		{ $$ = J("LessThan"); }
	| GREATER_THAN_EQUAL
		{ $$ = J("GreaterThanOrEqual"); }
	| LESS_THAN_EQUAL
		{ $$ = J("LessThanOrEqual"); }
	;

case_else_clause_opt:
	case_else_clause
	| %empty
		{ $$ = J(""); }
	;

case_else_clause:
	CASE ELSE opening_comment_opt_statement_terminator block_opt
		{ $$ = J("<CaseElseClause>", $3, $4, "</CaseElseClause>\n"); }
	;

/* Loops */

loop_statement:
	for_each_statement
	| for_statement
	| do_loop_statement
	| while_statement
	;

/* Do ... Loop with the condition at the top, at the bottom or none */

do_loop_statement:
	DO while_or_until_expression opening_comment_opt_statement_terminator block_opt LOOP
		{ $$ = J("<DoLoopEvaluateFirstStatement>", $2, $3, $4, "</DoLoopEvaluateFirstStatement>\n"); }
	| DO opening_comment_opt_statement_terminator block_opt LOOP while_or_until_expression
		{ $$ = J("<DoLoopEvaluateLastStatement>", $2, $3, $5, "</DoLoopEvaluateLastStatement>\n"); }
	| DO opening_comment_opt_statement_terminator block_opt LOOP
		{ $$ = J("<DoLoopInfiniteStatement>", $2, $3, "</DoLoopInfiniteStatement>\n"); }
	/* Only reached when Loop is on the bad Do line itself: at a line end the
	   terminator's own error rule catches the error first. */
	| DO error LOOP
		{ $$ = internal_error_element("Do", "Loop"); }
	| DO error LOOP while_or_until_expression
		{ $$ = internal_error_element("Do", "Loop"); }
	;

while_or_until_expression:
	WHILE boolean_condition
		{ $$ = J("<While>", $2, "</While>\n"); }
	| UNTIL boolean_condition
		{ $$ = J("<Until>", $2, "</Until>\n"); }
	;

/* While ... End While */

while_statement:
	WHILE boolean_condition opening_comment_opt_statement_terminator block_opt END_WHILE
		{ $$ = J("<WhileLoopStatement>", $2, $3, $4, "</WhileLoopStatement>\n"); }
	/* A bad While line: skip to End While and stand in for the whole loop. */
	| WHILE error END_WHILE
		{ $$ = internal_error_element("While", "end while"); }
	;

/* For ... Next and For Each ... Next; the names after Next are not written */

for_statement:
	FOR loop_control_variable '=' expression TO expression step_opt opening_comment_opt_statement_terminator block_opt NEXT variable_expressions_opt
		{ $$ = J("<ForStatement><Counter>", $2, "</Counter><InitialValue>", $4, "</InitialValue><FinalValue>", $6, "</FinalValue>", $7, $8, $9, "</ForStatement>\n"); }
	/* A bad For header: skip to Next and its names, replacing the whole loop. */
	| FOR error NEXT variable_expressions_opt
		{ $$ = internal_error_element("For", "Next"); }
	;

loop_control_variable:
	variable_expression
	| identifier AS type_name
		{ $$ = J("<LoopDeclarator><Name>", $1, "</Name>", $3, "</LoopDeclarator>"); }
	| identifier AS type_name generic_type_opt
		{ $$ = J("<LoopDeclarator><Name>", $1, "</Name>", $3, $4, "</LoopDeclarator>"); }
	;

step_opt:
	STEP expression
		{ $$ = J("<IncrementValue>", $2, "</IncrementValue>"); }
	| %empty
		{ $$ = J(""); }
	;

for_each_statement:
	FOR EACH loop_control_variable IN expression opening_comment_opt_statement_terminator block_opt NEXT variable_expression_opt
		{ $$ = J("<ForEachStatement><LoadInto>", $3, "</LoadInto><ReadFrom>", $5, "</ReadFrom>", $6, $7, "</ForEachStatement>\n"); }
	/* A bad For Each header: skip to Next and its names, replacing the whole loop. */
	| FOR EACH error NEXT variable_expressions_opt
		{ $$ = internal_error_element("For Each", "Next"); }
	;

