
/*
 * The extended language: rules added to the base grammar's nonterminals
 * and nonterminals of their own.  They come after every base rule, so the
 * base rules keep their numbers and win the tie-breaks.
 */

/* Literals: a character that takes more than one byte */

literal:
	WIDE_CHARACTER_LITERAL
		{ $$ = J("<CharacterLiteral><![CDATA['", xml_chars($1), "']]></CharacterLiteral>"); }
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

/* Type-parameter constraints: New, Class, Structure and lists in braces */

generic_type:
	identifier AS generic_constraint_keyword
		{ $$ = J("<GenericType>", $1, "</GenericType><GenericConstraint>", $3, "</GenericConstraint>"); }
	| identifier AS '{' generic_constraint_list '}'
		{ $$ = J("<GenericType>", $1, "</GenericType><GenericConstraint>", $4, "</GenericConstraint>"); }
	;

generic_constraint_list:
	generic_constraint
	| generic_constraint_list ',' generic_constraint
		{ $$ = J($1, $3); }
	;

generic_constraint:
	generic_type_name_opt
	| generic_constraint_keyword
	;

generic_constraint_keyword:
	NEW
		{ $$ = J("<NewConstraint/>"); }
	| CLASS
		{ $$ = J("<ClassConstraint/>"); }
	| STRUCTURE
		{ $$ = J("<StructureConstraint/>"); }
	;

/* Using with an expression as its resource.  A name with arguments and
   nothing after them is a call, not an array declarator: the line end
   after it is shifted into this rule rather than reduced to an empty
   initializer (the shift/reduce conflicts on LINE_TERMINATOR, COMMENT and
   ':'). */

using_block_statement:
	attributes_opt USING identifier argument_list_list opening_comment_opt_statement_terminator block_opt END_USING
		{ $$ = J("<UsingStatementBlock>", $1, "<UsingResource><IndexOrInvocationExpression><Expression><InvocationTargetExpression><Child>", $3, "</Child></InvocationTargetExpression>\n</Expression>", $4, "</IndexOrInvocationExpression>\n</UsingResource>", $5, $6, "</UsingStatementBlock>\n"); }
	| attributes_opt USING using_resource_expression opening_comment_opt_statement_terminator block_opt END_USING
		{ $$ = J("<UsingStatementBlock>", $1, "<UsingResource>", $3, "</UsingResource>", $4, $5, "</UsingStatementBlock>\n"); }
	;

/* Resources that no declarator can begin like: a name followed by '.'
   is a member access, never a declarator */
using_resource_expression:
	new_expression
	| cast_expression
	| operable_expression '.' identifier_or_keyword
		{ $$ = J("<InvocationTargetExpression><Parent>", $1, "</Parent><Child>", $3, "</Child></InvocationTargetExpression>\n"); }
	| operable_expression '.' identifier_or_keyword argument_list
		{ $$ = J("<IndexOrInvocationExpression><Expression><InvocationTargetExpression><Parent>", $1, "</Parent><Child>", $3, "</Child></InvocationTargetExpression>\n</Expression>", $4, "</IndexOrInvocationExpression>\n"); }
	| me_expression '.' identifier_or_keyword
		{ $$ = J("<InvocationTargetExpression><Parent>", $1, "</Parent><Child>", $3, "</Child></InvocationTargetExpression>\n"); }
	| me_expression '.' identifier_or_keyword argument_list
		{ $$ = J("<IndexOrInvocationExpression><Expression><InvocationTargetExpression><Parent>", $1, "</Parent><Child>", $3, "</Child></InvocationTargetExpression>\n</Expression>", $4, "</IndexOrInvocationExpression>\n"); }
	;

/* A single-line If whose parts are statement lists.  A ':' after a
   statement of the If is shifted, so the statements after it belong to
   the If (the shift/reduce conflict on ':'); a ':' before the line end
   closes the list. */

line_if_body:
	colon_separated_statements ':' line_if_more
		{ $$ = J("<StatementCollection>", $1, $3, "</StatementCollection>"); }
	;

line_if_more:
	colon_separated_statements
	| colon_separated_statements ':' line_if_more
		{ $$ = J($1, $3); }
	| %empty
		{ $$ = J(""); }
	;

/* Generic types: arrays of them, members of them, open ones in GetType */

type_name_rank_list_list_opt:
	type_name generic_list rank_list_list
		{ $$ = J("<ArrayType>", $1, $2, $3, "</ArrayType>"); }
	| type_name generic_list '.' qualified_identifier
		{ $$ = J("<NestedTypeName><Parent><GenericType>", $1, $2, "</GenericType></Parent>", $4, "</NestedTypeName>"); }
	;

generic_type_name_opt:
	type_name generic_list_list '.' qualified_identifier
		{ $$ = J("<NestedTypeName><Parent><GenericType>", $1, $2, "</GenericType></Parent>", $4, "</NestedTypeName>"); }
	;

meta_type_expression:
	GETTYPE '(' type_name '(' OF rank_list_count ')' ')'
		{ $$ = J("<GetTypeExpression><OpenGenericType>", $3, "<TypeParameterCount>", int_to_string($<num>6), "</TypeParameterCount></OpenGenericType></GetTypeExpression>\n"); }
	;

/* A generic method or type named without arguments, as a value or before
   a member: o.Find(Of T).Name, AddressOf F(Of T) */

expression:
	generic_name_expression
	;

operable_expression:
	generic_name_expression
	;

generic_name_expression:
	invocation_target_expression generic_list_list
		{ $$ = J("<IndexOrInvocationExpression><Expression>", $1, "</Expression>", $2, "</IndexOrInvocationExpression>\n"); }
	;

delegate_argument_expression:
	ADDRESSOF invocation_target_expression generic_list_list
		{ $$ = J("<DelegateArgumentExpression><IndexOrInvocationExpression><Expression>", $2, "</Expression>", $3, "</IndexOrInvocationExpression>\n</DelegateArgumentExpression>\n"); }
	;

/* Generic types in Catch and in Imports aliases */

identifier_as_type_name_opt:
	identifier AS type_name generic_list_list
		{ $$ = J("<Exception><Name>", $1, "</Name><GenericType>", $3, $4, "</GenericType></Exception>\n"); }
	;

imports_clause:
	identifier '=' qualified_identifier generic_list_list
		{ $$ = J("<Import><Alias>", $1, "</Alias><ImportValue>", $3, $4, "</ImportValue></Import>\n"); }
	;

/* Implements A.B.I(Of T).M: generic arguments on any part of the name */

qualified_generic_type_identifier:
	qualified_generic_type_identifier '.' identifier_or_keyword generic_type_opt
		{ $$ = J($1, "<Child>", $3, "</Child>", $4); }
	;

/* A member Const with several declarators: a field declaration marked
   Constant, as a local Const is */

constant_member_declaration:
	attributes_opt common_modifiers_opt CONST identifier as_type_name_opt '=' constant_expression ',' declarators comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<VariableDeclaration", LN, ">", $1, $2, "<Constant/><Declarator Create='false'><Name>", $4, "</Name>", type_from_type_character($5, $4), "<VariableInitializer>", $7, "</VariableInitializer>\n</Declarator>\n", $9, $10, "</VariableDeclaration>", $11, "\n"); }
	;
