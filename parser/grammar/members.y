/*
 * Fields, constants, properties with accessors, events, custom events and
 * constructors.
 */

/* Constructors; Shared shows only as an ordinary modifier */

shared_constructor_declaration:
	constructor_declaration
	;

constructor_declaration:
	attributes_opt common_modifiers_opt SUB NEW paren_formal_parameter_list_opt_paren_opt opening_comment_opt_statement_terminator block_opt END_SUB comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ConstructorDeclaration>", $1, $2, $5, $6, $7, $9, "</ConstructorDeclaration>", $10, "\n"); }
	;

/* Events, and custom events with one accessor of each kind in any order */

event_member_declaration:
	attributes_opt common_modifiers_opt EVENT identifier parameter_list_or_type implements_clause_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<EventDeclaration", LN, "><Name>", $4, "</Name>", $1, $2, $5, $6, $7, "</EventDeclaration>", $8, "\n"); }
	;

custom_event_declaration:
	attributes_opt common_modifiers_opt CUSTOM EVENT identifier parameter_list_or_type implements_clause_opt opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt event_accessor_declarations END_EVENT comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<CustomEventDeclaration", LN, "><Name>", $5, "</Name>", $1, $2, $6, $7, $8, $9, $10, $12, "</CustomEventDeclaration>", $13, "\n"); }
	;

event_accessor_declarations:
	AddHandler_declaration RemoveHandler_declaration RaiseEvent_declaration
		{ $$ = J($1, $2, $3); }
	| AddHandler_declaration RaiseEvent_declaration RemoveHandler_declaration
		{ $$ = J($1, $2, $3); }
	| RaiseEvent_declaration AddHandler_declaration RemoveHandler_declaration
		{ $$ = J($1, $2, $3); }
	| RaiseEvent_declaration RemoveHandler_declaration AddHandler_declaration
		{ $$ = J($1, $2, $3); }
	| RemoveHandler_declaration AddHandler_declaration RaiseEvent_declaration
		{ $$ = J($1, $2, $3); }
	| RemoveHandler_declaration RaiseEvent_declaration AddHandler_declaration
		{ $$ = J($1, $2, $3); }
	;

AddHandler_declaration:
	attributes_opt access_modifier_opt ADDHANDLER parameter_list_or_type opening_comment_opt_statement_terminator block_opt END_ADDHANDLER comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<AddHandlerDeclaration>", $1, $2, $4, $5, $6, $8, "</AddHandlerDeclaration>", $9, "\n"); }
	;

RemoveHandler_declaration:
	attributes_opt access_modifier_opt REMOVEHANDLER parameter_list_or_type opening_comment_opt_statement_terminator block_opt END_REMOVEHANDLER comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<RemoveHandlerDeclaration>", $1, $2, $4, $5, $6, $8, "</RemoveHandlerDeclaration>", $9, "\n"); }
	;

RaiseEvent_declaration:
	attributes_opt access_modifier_opt RAISEEVENT parameter_list_or_type opening_comment_opt_statement_terminator block_opt END_RAISEEVENT comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<RaiseEventDeclaration>", $1, $2, $4, $5, $6, $8, "</RaiseEventDeclaration>", $9, "\n"); }
	;

parameter_list_or_type:
	paren_formal_parameter_list_opt_paren
	| AS generic_type_name_opt
		{ $$ = $2; }
	| %empty
		{ $$ = J(""); }
	;

/* Constants */

constant_member_declaration:
	attributes_opt common_modifiers_opt CONST identifier as_type_name_opt '=' constant_expression comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ConstantDeclaration", LN, "><Name>", $4, "</Name>", $1, $2, type_from_type_character($5, $4), "<Value>", $7, "</Value>", $8, "</ConstantDeclaration>", $9, "\n"); }
	;

/* Fields; Dim leaves no trace */

variable_member_declaration:
	attributes_opt common_modifiers_opt dim_opt withevents_opt declarators comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<VariableDeclaration", LN, ">", $1, $2, $4, $5, $6, "</VariableDeclaration>", $7, "\n"); }
	;

dim_opt:
	DIM
	| %empty
		{ $$ = J(""); }
	;

withevents_opt:
	WITHEVENTS
		{ $$ = J("<WithEvents/>"); }
	| %empty
		{ $$ = J(""); }
	;

/* Initializers, shared with local declarations and New expressions */

variable_initializer:
	array_element_initializer
		{ $$ = J("<VariableInitializer>", $1, "</VariableInitializer>\n"); }
	| expression
		{ $$ = J("<VariableInitializer>", $1, "</VariableInitializer>\n"); }
	| delegate_argument_expression
		{ $$ = J("<VariableInitializer>", $1, "</VariableInitializer>\n"); }
	;

array_element_initializer:
	'{' variable_initializer_list '}'
		{ $$ = J("<ArrayElementInitializerCollection>", $2, "</ArrayElementInitializerCollection>"); }
	| '{' '}'
		{ $$ = J("<ArrayElementInitializerCollection></ArrayElementInitializerCollection>"); }
	/* Resynchronise on the closing brace, even lines further on, and keep
	   the declarator around it. */
	| '{' error '}'
		{ $$ = J("<ArrayElementInitializerCollection>", internal_error_element("array initializer", "end of initializer"), "</ArrayElementInitializerCollection>"); }
	;

variable_initializer_list:
	variable_initializer
	| variable_initializer_list ',' variable_initializer
		{ $$ = J($1, $3); }
	;

/* Properties. The type stands bare, not wrapped like a function's. */

property_member_declaration:
	attributes_opt common_modifiers_opt PROPERTY identifier paren_formal_parameter_list_opt_paren_opt as_type_name_opt implements_clause_opt opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt property_accessor_declarations END_PROPERTY comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<PropertyDeclaration><Name>", $4, "</Name>", $1, $2, $5, type_from_type_character($6, $4), $7, $8, $9, "<MemberCollection>", $10, "</MemberCollection>", $12, "</PropertyDeclaration>", $13, "\n"); }
	| attributes_opt common_modifiers_opt_mustoverride PROPERTY identifier paren_formal_parameter_list_opt_paren_opt as_type_name_opt implements_clause_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<PropertyDeclaration><Name>", $4, "</Name>", $1, $2, $5, type_from_type_character($6, $4), $7, $8, "</PropertyDeclaration>", $9, "\n"); }
	| attributes_opt common_modifiers_opt PROPERTY identifier paren_formal_parameter_list_opt_paren_opt AS type_name generic_type_opt implements_clause_opt opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt property_accessor_declarations END_PROPERTY comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<PropertyDeclaration><Name>", $4, "</Name>", $1, $2, $5, type_from_type_character($7, $4), $8, $9, $10, $11, "<MemberCollection>", $12, "</MemberCollection>", $14, "</PropertyDeclaration>", $15, "\n"); }
	| attributes_opt common_modifiers_opt_mustoverride PROPERTY identifier paren_formal_parameter_list_opt_paren_opt AS type_name generic_type_opt implements_clause_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<PropertyDeclaration><Name>", $4, "</Name>", $1, $2, $5, type_from_type_character($7, $4), $8, $9, $10, "</PropertyDeclaration>", $11, "\n"); }
	/* A broken header drops the whole property up to its End line. */
	| attributes_opt common_modifiers_opt PROPERTY error END_PROPERTY comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Property", "end of property"), $6, $7); }
	/* Without accessors there is no End line to skip to: stop at the line end. */
	| attributes_opt common_modifiers_opt_mustoverride PROPERTY error comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Property", "end of line"), $5, $6); }
	;

/* Plain As clause of fields, parameters, constants and properties */

as_type_name_opt:
	AS type_name_rank_list_list_opt
		{ $$ = $2; }
	| %empty
		{ $$ = J(""); }
	;

/* Property accessors: Get, Set, or both in either order */

property_accessor_declarations:
	property_get_declaration
	| property_set_declaration
	| property_get_declaration property_set_declaration
		{ $$ = J($1, $2); }
	| property_set_declaration property_get_declaration
		{ $$ = J($1, $2); }
	;

property_get_declaration:
	attributes_opt access_modifier_opt GET opening_comment_opt_statement_terminator block_opt END_GET comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<GetDeclaration>", $1, $2, $4, $5, $7, "</GetDeclaration>", $8, "\n"); }
	;

property_set_declaration:
	attributes_opt access_modifier_opt SET paren_formal_parameter_list_opt_paren_opt opening_comment_opt_statement_terminator block_opt END_SET comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<SetDeclaration>", $1, $2, $4, $5, $6, $8, "</SetDeclaration>", $9, "\n"); }
	;

