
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
		{ $$ = J("<ExternalSourceDirective><FileName>", spanned(cdata($3), $<tok>3), "</FileName><Line>", spanned($<tok>5.value(), $<tok>5), "</Line></ExternalSourceDirective>"); }
	| END_EXTERNAL_SOURCE_DIRECTIVE
		{ $$ = J("<EndExternalSourceDirective/>"); }
	;

/* Module-level attributes beside assembly-level ones */

global_attribute:
	MODULE ':' attribute
		{ $$ = J("<GlobalAttribute><AttributeType>", spanned($1, $<tok>1), "</AttributeType>", $3, "</GlobalAttribute>\n"); }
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

/* Generic types: arrays of them, types nested in them (themselves
   generic or not), open ones in GetType */

type_name_rank_list_list_opt:
	type_name generic_list rank_list_list
		{ $$ = J("<ArrayType>", $1, $2, $3, "</ArrayType>"); }
	| nested_type_name
	| nested_type_name generic_list
		{ $$ = J("<GenericType>", $1, $2, "</GenericType>"); }
	| nested_type_name rank_list_list
		{ $$ = J("<ArrayType>", $1, $2, "</ArrayType>"); }
	| nested_type_name generic_list rank_list_list
		{ $$ = J("<ArrayType><GenericType>", $1, $2, "</GenericType>", $3, "</ArrayType>"); }
	;

generic_type_name_opt:
	nested_type_name
	| nested_type_name generic_list_list
		{ $$ = J("<GenericType>", $1, $2, "</GenericType>"); }
	;

/* Outer(Of T).Inner, Outer(Of T).Inner(Of U).Leaf.  The first type
   arguments are spelt out rather than taken as a generic_list: after New
   the same tokens reduce to the creation's generic_type_opt, and a '.'
   after them is shifted here (the shift/reduce conflict on '.'), so that
   New Outer(Of T).Inner() creates the nested type, as the language
   reads it, instead of taking a member of a new Outer(Of T). */
nested_type_name:
	type_name '(' OF generic_type_list ')' '.' qualified_identifier
		{ $$ = J("<NestedTypeName><Parent><GenericType>", $1, "<GenericList>", $4, "</GenericList></GenericType></Parent>", $7, "</NestedTypeName>"); }
	| nested_type_name generic_list '.' qualified_identifier
		{ $$ = J("<NestedTypeName><Parent><GenericType>", $1, $2, "</GenericType></Parent>", $4, "</NestedTypeName>"); }
	;

/* Creations of a nested type: New Outer(Of T).Inner(Of U)(...) */

new_expression_body:
	NEW nested_type_name argument_list_opt
		{ $$ = J($2, $3); }
	| NEW nested_type_name generic_list argument_list_opt
		{ $$ = J("<GenericType>", $2, $3, "</GenericType>", $4); }
	;

declarator:
	identifier AS NEW nested_type_name argument_list_opt equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='true'><Name>", $1, "</Name>", $4, $5, $6, "</Declarator>\n"); }
	| identifier AS NEW nested_type_name generic_list argument_list_opt equal_variable_initializer_opt
		{ $$ = J("<Declarator Create='true'><Name>", $1, "</Name><GenericType>", $4, $5, "</GenericType>", $6, $7, "</Declarator>\n"); }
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

/* A keyword as the name of a named argument: f(Type:=1, Step:=2) */

named_argument:
	keyword COLON_EQUAL argument_expression
		{ $$ = J("<Argument Type='Named'><Name>", spanned($1, $<tok>1), "</Name><Value>", $3, "</Value></Argument>\n"); }
	| NEW COLON_EQUAL argument_expression
		{ $$ = J("<Argument Type='Named'><Name>", $1, "</Name><Value>", $3, "</Value></Argument>\n"); }
	;

/* An enumeration's base type written as a type name: As UInt16,
   As System.Int32, As Global.System.Byte */

as_integral_type_name_opt:
	AS qualified_identifier
		{ $$ = J("<TypeName>", $2, "</TypeName>"); }
	;

/* Several assembly or module attribute blocks on one line (or joined by
   a line continuation): one collection per block, the line's end in the
   last.  The blocks nest to the right, so that every collection is made
   once the line has ended and carries the line number the single block
   would. */

global_attribute_statement:
	'<' global_attribute_list '>' global_attribute_blocks
		{ $$ = J("<GlobalAttributeCollection", LN, ">", $2, "</GlobalAttributeCollection>\n", $4); }
	;

global_attribute_blocks:
	'<' global_attribute_list '>' comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<GlobalAttributeCollection", LN, ">", $2, $4, "</GlobalAttributeCollection>", $5, "\n"); }
	| '<' global_attribute_list '>' global_attribute_blocks
		{ $$ = J("<GlobalAttributeCollection", LN, ">", $2, "</GlobalAttributeCollection>\n", $4); }
	;

/* Attributes on a property's type: Property P() As <XmlElement("p")> String */

property_member_declaration:
	attributes_opt common_modifiers_opt PROPERTY identifier paren_formal_parameter_list_opt_paren_opt AS attributes_list type_name_rank_list_list_opt implements_clause_opt opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt property_accessor_declarations END_PROPERTY comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<PropertyDeclaration><Name>", $4, "</Name>", $1, $2, $5, "<TypeAttributes>", $7, "</TypeAttributes>", $8, $9, $10, $11, "<MemberCollection>", $12, "</MemberCollection>", $14, "</PropertyDeclaration>", $15, "\n"); }
	| attributes_opt common_modifiers_opt_mustoverride PROPERTY identifier paren_formal_parameter_list_opt_paren_opt AS attributes_list type_name_rank_list_list_opt implements_clause_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<PropertyDeclaration><Name>", $4, "</Name>", $1, $2, $5, "<TypeAttributes>", $7, "</TypeAttributes>", $8, $9, $10, "</PropertyDeclaration>", $11, "\n"); }
	;

interface_member_declaration:
	attributes_opt common_modifiers_opt PROPERTY identifier paren_formal_parameter_list_opt_paren_opt AS attributes_list type_name_rank_list_list_opt implements_clause_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<PropertyDeclaration><Name>", $4, "</Name>", $1, $2, $5, "<TypeAttributes>", $7, "</TypeAttributes>", $8, $9, $10, "</PropertyDeclaration>", $11, "\n"); }
/* Recovery: where a block is still open at the end of the input or at an
   End that closes an outer block, the parser inserts the missing end
   keyword and then MISSING_END, which stands for that End line's
   terminator and carries the MissingEnd element.  The scanner never
   returns it, so no input reaches this rule by itself. */

comment_opt_statement_terminator:
	MISSING_END
	;

/* Recovery: an End, Next or Loop line (or an Else, ElseIf, Case, Catch or
   Finally line) whose block is not open anywhere is handed over as
   STRAY_END (the rest of its line skipped) and stands as an error line, so
   the statements around it stay. */

preprocessor_directive_or_comment_line:
	STRAY_END LINE_TERMINATOR
		{ $$ = internal_error_element("block line without its block", "end of line", $1); }
	;

/* Recovery: a Custom Event that lacks accessors keeps those it has, in any
   order; the missing ones are reported at its End Event.  Without these
   rules the parse could not close the event, and the end of the input gave
   up everything from the event on. */

event_accessor_declarations:
	%empty
		{ $$ = missing_accessors(0, nullptr, nullptr); }
	| AddHandler_declaration
		{ $$ = missing_accessors(kAddHandler, $1, nullptr); }
	| RemoveHandler_declaration
		{ $$ = missing_accessors(kRemoveHandler, $1, nullptr); }
	| RaiseEvent_declaration
		{ $$ = missing_accessors(kRaiseEvent, $1, nullptr); }
	| AddHandler_declaration RemoveHandler_declaration
		{ $$ = missing_accessors(kAddHandler | kRemoveHandler, $1, $2); }
	| AddHandler_declaration RaiseEvent_declaration
		{ $$ = missing_accessors(kAddHandler | kRaiseEvent, $1, $2); }
	| RemoveHandler_declaration AddHandler_declaration
		{ $$ = missing_accessors(kRemoveHandler | kAddHandler, $1, $2); }
	| RemoveHandler_declaration RaiseEvent_declaration
		{ $$ = missing_accessors(kRemoveHandler | kRaiseEvent, $1, $2); }
	| RaiseEvent_declaration AddHandler_declaration
		{ $$ = missing_accessors(kRaiseEvent | kAddHandler, $1, $2); }
	| RaiseEvent_declaration RemoveHandler_declaration
		{ $$ = missing_accessors(kRaiseEvent | kRemoveHandler, $1, $2); }
	;
