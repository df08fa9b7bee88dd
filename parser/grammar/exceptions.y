/*
 * Exception, jump and array statements: Try, Throw, On Error, Resume,
 * Error, Exit, Continue, Return, GoTo, End, Stop, Erase and ReDim.
 */

/* Exception statements */

exception_handling_statement:
	structured_exception_statement
	| unstructured_exception_statement
	;

structured_exception_statement:
	throw_statement
	| try_statement
	;

/* Throw */

throw_statement:
	THROW expression_opt
		{ $$ = J("<ThrowExceptionStatement>", $2, "</ThrowExceptionStatement>\n"); }
	;

/* Try, Catch and Finally */

try_statement:
	TRY opening_comment_opt_statement_terminator block_opt catch_statements_opt finally_statement_opt END_TRY
		{ $$ = J("<TryCatchFinallyStatement><TryClause>", $2, $3, "</TryClause>", $4, $5, "</TryCatchFinallyStatement>\n"); }
	/* Only reached when End Try is on the bad Try line itself: at a line end
	   the terminator's own error rule catches the error first. */
	| TRY error END_TRY
		{ $$ = internal_error_element("Try", "End Try"); }
	;

finally_statement_opt:
	finally_statement
	| %empty
		{ $$ = J(""); }
	;

finally_statement:
	FINALLY opening_comment_opt_statement_terminator block_opt
		{ $$ = J("<FinallyClause>", $2, $3, "</FinallyClause>\n"); }
	;

catch_statements_opt:
	catch_statements
	| %empty
		{ $$ = J(""); }
	;

catch_statements:
	catch_statement
	| catch_statements catch_statement
		{ $$ = J($1, $2); }
	;

catch_statement:
	CATCH identifier_as_type_name_opt when_boolean_condition_opt opening_comment_opt_statement_terminator block_opt
		{ $$ = J("<CatchClause>", $2, $3, $4, $5, "</CatchClause>\n"); }
	;

identifier_as_type_name_opt:
	identifier
		{ $$ = J("<Exception><Name>", $1, "</Name></Exception>\n"); }
	| identifier AS type_name
		{ $$ = J("<Exception><Name>", $1, "</Name>", $3, "</Exception>\n"); }
	| %empty
		{ $$ = J(""); }
	;

when_boolean_condition_opt:
	WHEN boolean_condition
		{ $$ = $2; }
	| %empty
		{ $$ = J(""); }
	;

/* Error, On Error and Resume */

unstructured_exception_statement:
	error_statement
	| on_error_statement
	| resume_statement
	;

error_statement:
	ERROR expression
		{ $$ = J("<ErrorStatement>", $2, "</ErrorStatement>\n"); }
	;

on_error_statement:
	ON_ERROR RESUME NEXT
		{ $$ = J("<OnErrorResumeNextStatement/>\n"); }
	/* A minus the scanner kept apart from the number. */
	| ON_ERROR GOTO '-' INTEGRAL_LITERAL
		{ $$ = J("<OnErrorGoToStatement><Name>-", $<tok>4.value(), "</Name></OnErrorGoToStatement>\n"); }
	| ON_ERROR GOTO label_name
		{ $$ = J("<OnErrorGoToStatement>", $3, "</OnErrorGoToStatement>\n"); }
	;

resume_statement:
	RESUME
		{ $$ = J("<ResumeStatement/>\n"); }
	| RESUME label_name
		{ $$ = J("<ResumeStatement>", $2, "</ResumeStatement>\n"); }
	| RESUME NEXT
		{ $$ = J("<ResumeNextStatement/>\n"); }
	;

/* Jumps: Continue, Exit, Stop, End, GoTo, Return */

control_flow_statement:
	CONTINUE DO
		{ $$ = J("<ContinueDoStatement/>\n"); }
	| CONTINUE FOR
		{ $$ = J("<ContinueForStatement/>\n"); }
	| CONTINUE WHILE
		{ $$ = J("<ContinueWhileStatement/>\n"); }
	| EXIT DO
		{ $$ = J("<ExitDoStatement/>\n"); }
	| EXIT FOR
		{ $$ = J("<ExitForStatement/>\n"); }
	| EXIT SELECT
		{ $$ = J("<ExitSelectStatement/>\n"); }
	| EXIT WHILE
		{ $$ = J("<ExitWhileStatement/>\n"); }
	| EXIT FUNCTION
		{ $$ = J("<ExitFunctionStatement/>\n"); }
	| EXIT PROPERTY
		{ $$ = J("<ExitPropertyStatement/>\n"); }
	| EXIT SUB
		{ $$ = J("<ExitSubStatement/>\n"); }
	| EXIT TRY
		{ $$ = J("<ExitTryStatement/>\n"); }
	| STOP
		{ $$ = J("<StopStatement/>\n"); }
	| END
		{ $$ = J("<EndStatement/>\n"); }
	| GOTO label_name
		{ $$ = J("<GoToStatement>", $2, "</GoToStatement>\n"); }
	| RETURN expression_opt
		{ $$ = J("<ReturnStatement>", $2, "</ReturnStatement>\n"); }
	| RETURN delegate_argument_expression
		{ $$ = J("<ReturnStatement>", $2, "</ReturnStatement>\n"); }
	;

/* Erase and ReDim */

array_handling_statement:
	erase_statement
	| redim_statement
	;

erase_statement:
	ERASE variable_expressions
		{ $$ = J("<EraseStatement>", $2, "</EraseStatement>\n"); }
	;

redim_statement:
	REDIM redim_clauses
		{ $$ = J("<ReDimStatement>", $2, "</ReDimStatement>\n"); }
	| REDIM PRESERVE redim_clauses
		{ $$ = J("<ReDimPreserveStatement>", $3, "</ReDimPreserveStatement>\n"); }
	;

redim_clauses:
	redim_clause
	| redim_clauses ',' redim_clause
		{ $$ = J($1, $3); }
	;

redim_clause:
	index_or_invocation_expression_or_redim_clause_body
		{ $$ = J("<RedimClause>", $1, "</RedimClause>\n"); }
	;

