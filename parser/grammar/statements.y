/*
 * Blocks, statement lines and simple statements: declarations, assignments,
 * calls, labels, With, SyncLock, Using, RaiseEvent and handler statements.
 */

/* Using blocks */

using_block_statement:
	attributes_opt USING declarators opening_comment_opt_statement_terminator block_opt END_USING
		{ $$ = J("<UsingStatementBlock>", $1, $3, $4, $5, "</UsingStatementBlock>\n"); }
	;

/* Blocks and statement lines */

block_opt:
	preprocessor_directive_or_comment_lines_opt block
		{ $$ = J("<StatementCollection>", $1, $2, "</StatementCollection>\n"); }
	| preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<StatementCollection>", $1, "</StatementCollection>\n"); }
	;

block:
	statement_line
	| block statement_line
		{ $$ = J($1, $2); }
	;

statement_line:
	statement_line_body preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<StatementLine", LN, ">", $1, "</StatementLine>", $2, "\n"); }
	;

statement_line_body:
	label_name comment_opt_statement_terminator
		{ $$ = J("<Label>", $1, "</Label>", $2); }
	| colon_separated_statements comment_opt_statement_terminator
		{ $$ = J($1, $2); }
	;

/* Labels, also the targets of GoTo, On Error GoTo and Resume */

label_name:
	/* Comes before the invocation target, so a lone name on a line is a label. */
	identifier
		{ $$ = J("<Name>", $1, "</Name>"); }
	/* The sign stays with the digits: On Error GoTo -1 names label -1. */
	| INTEGRAL_LITERAL
		{ $$ = J("<Name>", signed_label($<tok>1), "</Name>"); }
	;

/* The statement choice */

colon_separated_statements:
	non_terminated_statement
	| line_if_statement
	;

non_terminated_statement:
	array_handling_statement
	| control_flow_statement
	| forward_constructor
	| invocation_statement
	| add_handler_statement
	| remove_handler_statement
	| raise_event_statement
	| select_statement
	| sync_lock_statement
	| with_statement
	| local_declaration_statement
	| assignment_statement
	| loop_statement
	| exception_handling_statement
	| block_if_statement
	| using_block_statement
	;

/* Local declarations and the declarators shared with fields */

local_declaration_statement:
	local_modifier declarators
		{ $$ = J("<LocalDeclarationStatement>", $1, $2, "</LocalDeclarationStatement>\n"); }
	;

local_modifier:
	DIM
		{ $$ = J("<Dim/>"); }
	| CONST
		{ $$ = J("<Constant/>"); }
	| STATIC
		{ $$ = J("<Static/>"); }
	;

declarators:
	declarator
	| declarators ',' declarator
		{ $$ = J($1, $3); }
	;

declarator:
	/* A ',' after untyped names always continues the group, so a later
	   As clause can give the whole group its type. */
	declarator_implied_type_names
	| declarator_implied_type_names ',' identifier argument_list_list AS generic_type_name_opt equal_variable_initializer_opt
		{ $$ = J("<GroupTypeNameOverride>", $6, strip_type_names($1, $6), "<Declarator Create='false'><Name>", $3, "</Name><ArrayType>", $6, $4, "</ArrayType>", $7, "</Declarator></GroupTypeNameOverride>\n"); }
	| declarator_implied_type_names ',' identifier AS type_name_rank_list_list_opt equal_variable_initializer_opt
		{ $$ = J("<GroupTypeNameOverride>", $5, strip_type_names($1, $5), "<Declarator Create='false'><Name>", $3, "</Name>", $5, $6, "</Declarator></GroupTypeNameOverride>\n"); }
	| identifier argument_list_list AS generic_type_name_opt equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='false'><Name>", $1, "</Name><ArrayType>", $4, $2, "</ArrayType>", $5, "</Declarator>\n"); }
	| identifier AS NEW type_name argument_list_opt equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='true'><Name>", $1, "</Name>", $4, $5, $6, "</Declarator>\n"); }
	| identifier AS NEW type_name generic_type_opt argument_list_opt equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='true'><Name>", $1, "</Name>", $4, "<GenericTypeDeclarator>", $5, "</GenericTypeDeclarator>", $6, "</Declarator>", $7, "\n"); }
	| identifier AS type_name_rank_list_list_opt equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='false'><Name>", $1, "</Name>", $3, $4, "</Declarator>\n"); }
	| identifier AS type_name generic_type_opt equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='false'><Name>", $1, "</Name>", $3, "<GenericTypeDeclarator>", $4, "</GenericTypeDeclarator></Declarator>", $5, "\n"); }
	;

declarator_implied_type_names:
	declarator_implied_type_name
	| declarator_implied_type_names ',' declarator_implied_type_name
		{ $$ = J($1, $3); }
	;

declarator_implied_type_name:
	identifier argument_list_list equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='false'><Name>", $1, "</Name><ArrayType>", type_from_type_character(nullptr, $1), $2, "</ArrayType>", $3, "</Declarator>\n"); }
	| identifier equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='false'><Name>", $1, "</Name>", type_from_type_character(nullptr, $1), $2, "</Declarator>\n"); }
	| identifier generic_type_opt argument_list_list equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='false'><Name>", $1, "</Name><ArrayType>", type_from_type_character(nullptr, $1), $2, $3, "</ArrayType>", $4, "</Declarator>\n"); }
	| identifier generic_type_opt equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='false'><Name>", $1, "</Name>", type_from_type_character(nullptr, $1), $2, $3, "</Declarator>\n"); }
	;

equal_variable_initializer_opt:
	'=' variable_initializer
		{ $$ = $2; }
	| %empty
		{ $$ = J(""); }
	;

/* With and SyncLock */

with_statement:
	WITH expression opening_comment_opt_statement_terminator block_opt END_WITH
		{ $$ = J("<WithStatement><Prefix>", $2, "</Prefix>", $3, $4, "</WithStatement>\n"); }
	/* A bad With line: skip to End With and stand in for the whole block. */
	| WITH error END_WITH
		{ $$ = internal_error_element("With", "end with"); }
	;

sync_lock_statement:
	SYNCLOCK expression opening_comment_opt_statement_terminator block_opt END_SYNCLOCK
		{ $$ = J("<SynchronizationStatement><LockObject>", $2, "</LockObject>", $3, $4, "</SynchronizationStatement>\n"); }
	/* A bad SyncLock line: skip to End SyncLock and stand in for the whole block. */
	| SYNCLOCK error END_SYNCLOCK
		{ $$ = internal_error_element("SyncLock", "end synclock"); }
	;

/* RaiseEvent */

raise_event_statement:
	RAISEEVENT qualified_identifier argument_list_opt
		{ $$ = J("<RaiseEventStatement><Event>", $2, "</Event>", $3, "</RaiseEventStatement>\n"); }
	;

/* Assignments, plain and compound */

assignment_statement:
	assignment_statement_body
		{ $$ = J("<AssignmentStatement>", $1, "</AssignmentStatement>\n"); }
	;

assignment_statement_body:
	variable_expression assignment_operator expression
		{ $$ = J("<AssignTo>", $1, "</AssignTo><AssignOperator>", $2, "</AssignOperator><AssignFrom>", $3, "</AssignFrom>"); }
	| variable_expression '=' delegate_argument_expression
		{ $$ = J("<AssignTo>", $1, "</AssignTo><AssignFrom>", $3, "</AssignFrom>"); }
	| variable_expression '=' expression
		{ $$ = J("<AssignTo>", $1, "</AssignTo><AssignFrom>", $3, "</AssignFrom>"); }
	;

assignment_operator:
	CARET_EQUAL
		{ $$ = J("Exponent"); }
	| STAR_EQUAL
		{ $$ = J("Multiply"); }
	| FORWARD_SLASH_EQUAL
		{ $$ = J("Divide"); }
	| BACK_SLASH_EQUAL
		{ $$ = J("IntegerDivide"); }
	| PLUS_EQUAL
		{ $$ = J("Add"); }
	| MINUS_EQUAL
		{ $$ = J("Subtract"); }
	| AMPERSAND_EQUAL
		{ $$ = J("StringConcatenation"); }
	;

/* Calls of another constructor */

forward_constructor:
	forward_constructor_body argument_list_opt
		{ $$ = J("<ForwardConstructor>", $1, $2, "</ForwardConstructor>\n"); }
	;

forward_constructor_body:
	me_expression '.' NEW
	| MYBASE '.' NEW
		{ $$ = spanned(J("<MyBase />"), $<tok>1); }
	| MYCLASS '.' NEW
		{ $$ = spanned(J("<MyClass/>"), $<tok>1); }
	;

/* AddHandler and RemoveHandler */

add_handler_statement:
	ADDHANDLER handler_arguments
		{ $$ = J("<AttachDelegateStatement>", $2, "</AttachDelegateStatement>\n"); }
	;

remove_handler_statement:
	REMOVEHANDLER handler_arguments
		{ $$ = J("<DetachDelegateStatement>", $2, "</DetachDelegateStatement>\n"); }
	;

handler_arguments:
	event_expression ',' argument_expression
		{ $$ = J($1, "<EventHandler>", $3, "</EventHandler>"); }
	;

/* Invocation statements, with or without Call */

invocation_statement:
	invocation_statement_body
		{ $$ = J("<InvocationStatement>", $1, "</InvocationStatement>\n"); }
	;

invocation_statement_body:
	index_or_invocation_expression
	| CALL index_or_invocation_expression
		{ $$ = $2; }
	| local_variable_or_member_access_expression
	| CALL local_variable_or_member_access_expression
		{ $$ = $2; }
	;

