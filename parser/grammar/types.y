/*
 * Type declarations: modules, classes, structures, enums, interfaces,
 * delegates, their inheritance and implementation clauses and generic
 * parameters.
 */

/* Enumerations; the header's trailing lines open the member collection */

enum_type_declaration:
	attributes_opt common_modifiers_opt ENUM identifier as_integral_type_name_opt opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt enum_member_declarations_opt END_ENUM comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<EnumTypeDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, "<MemberCollection>", $7, $8, "</MemberCollection>", $10, "</EnumTypeDeclaration>", $11, "\n"); }
	/* A bad header drops the enumeration up to the next End Enum. */
	| attributes_opt common_modifiers_opt ENUM error END_ENUM comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Enum", "end of Enum"), $6, $7); }
	;

as_integral_type_name_opt:
	AS integral_type
		{ $$ = J("<SimpleType>", $2, "</SimpleType>"); }
	| %empty
		{ $$ = J(""); }
	;

enum_member_declarations_opt:
	enum_member_declarations
	| %empty
		{ $$ = J(""); }
	;

enum_member_declarations:
	enum_member_declaration
	| enum_member_declarations enum_member_declaration
		{ $$ = J($1, $2); }
	;

enum_member_declaration:
	attributes_opt identifier equal_constant_expression_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<EnumMember", LN, "><Name>", $2, "</Name>", $3, $1, $4, "</EnumMember>", $5, "\n"); }
	;

equal_constant_expression_opt:
	'=' constant_expression
		{ $$ = J("<Value>", $2, "</Value>"); }
	| %empty
		{ $$ = J(""); }
	;

/* Structures */

struct_type_declaration:
	attributes_opt common_modifiers_opt STRUCTURE identifier opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt type_implements_clauses_opt struct_member_declarations_opt END_STRUCTURE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<StructTypeDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, "<MemberCollection>", $8, "</MemberCollection>", $10, "</StructTypeDeclaration>", $11, "\n"); }
	| attributes_opt common_modifiers_opt STRUCTURE identifier generic_type_opt opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt type_implements_clauses_opt struct_member_declarations_opt END_STRUCTURE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<StructTypeDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, $8, "<MemberCollection>", $9, "</MemberCollection>", $11, "</StructTypeDeclaration>", $12, "\n"); }
	/* A bad header drops the structure up to the next End Structure. */
	| attributes_opt common_modifiers_opt STRUCTURE error END_STRUCTURE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Structure", "end of structure"), $6, $7); }
	;

/* Implements clauses of structures and classes */

type_implements_clauses_opt:
	type_implements_clauses
		{ $$ = J("<InterfaceImplementsCollection>", $1, "</InterfaceImplementsCollection>\n"); }
	| %empty
		{ $$ = J(""); }
	;

type_implements_clauses:
	type_implements_clause
	| type_implements_clauses type_implements_clause
		{ $$ = J($1, $2); }
	;

type_implements_clause:
	IMPLEMENTS type_names comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<InterfaceImplements>", $2, $3, "</InterfaceImplements>", $4, "\n"); }
	;

struct_member_declarations_opt:
	struct_member_declarations
	| %empty
		{ $$ = J(""); }
	;

struct_member_declarations:
	struct_member_declaration
	| struct_member_declarations struct_member_declaration
		{ $$ = J($1, $2); }
	;

struct_member_declaration:
	shared_constructor_declaration
	| member_declaration
	| type_declaration
	;

/* Classes */

class_type_declaration:
	attributes_opt common_modifiers_opt CLASS identifier opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt class_base_opt type_implements_clauses_opt class_member_declarations_opt END_CLASS comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ClassTypeDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, $8, "<MemberCollection>", $9, "</MemberCollection>", $11, "</ClassTypeDeclaration>", $12, "\n"); }
	| attributes_opt common_modifiers_opt CLASS identifier generic_type_opt opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt class_base_opt type_implements_clauses_opt class_member_declarations_opt END_CLASS comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ClassTypeDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, $8, $9, "<MemberCollection>", $10, "</MemberCollection>", $12, "</ClassTypeDeclaration>", $13, "\n"); }
	/* A bad header drops the class up to the next End Class, even a nested one. */
	| attributes_opt common_modifiers_opt CLASS error END_CLASS comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Class", "end of class"), $6, $7); }
	;

/* Type parameter and argument lists, and type references with
   generic arguments or array ranks */

generic_type_opt:
	'(' OF generic_type_list ')'
		{ $$ = J("<GenericTypeCollection>", $3, "</GenericTypeCollection>"); }
	;

generic_type_list:
	generic_type
	| generic_type_list ',' generic_type
		{ $$ = J($1, $3); }
	;

generic_type:
	generic_type_name_opt
		{ $$ = J("<GenericType>", $1, "</GenericType>"); }
	| identifier AS generic_type_name_opt
		{ $$ = J("<GenericType>", $1, "</GenericType><GenericConstraint>", $3, "</GenericConstraint>"); }
	;

generic_type_name_opt:
	type_name
		{ $$ = $1; }
	| type_name generic_list_list
		{ $$ = J("<GenericType>", $1, $2, "</GenericType>"); }
	| type_name rank_list_list
		{ $$ = J("<ArrayType>", $1, $2, "</ArrayType>"); }
	| type_name rank_list_list generic_list_list
		{ $$ = J("<GenericType><ArrayType>", $1, $2, "</ArrayType>", $3, "</GenericType>"); }
	;

generic_list_list:
	generic_list
	| generic_list_list generic_list
		{ $$ = J($1, $2); }
	;

generic_list:
	'(' OF generic_type_list ')'
		{ $$ = J("<GenericList>", $3, "</GenericList>"); }
	;

/* Inherits clause and members of classes */

class_base_opt:
	class_base
	| %empty
		{ $$ = J(""); }
	;

class_base:
	INHERITS generic_type_name_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ClassInherits>", $2, $3, "</ClassInherits>", $4, "\n"); }
	;

class_member_declarations_opt:
	class_member_declarations
	| %empty
		{ $$ = J(""); }
	;

class_member_declarations:
	class_member_declaration
	| class_member_declarations class_member_declaration
		{ $$ = J($1, $2); }
	;

class_member_declaration:
	constructor_declaration
	| member_declaration
	| type_declaration
	;

/* Modules: one access modifier at most, no other modifier */

module_declaration:
	attributes_opt access_modifier_opt MODULE identifier opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt module_member_declarations_opt END_MODULE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ModuleTypeDeclaration><Name>", $4, "</Name>", $1, $2, $5, "<MemberCollection>", $6, $7, "</MemberCollection>", $9, "</ModuleTypeDeclaration>", $10, "\n"); }
	/* A bad header drops the module up to the next End Module. */
	| attributes_opt access_modifier_opt MODULE error END_MODULE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Module", "end of module"), $6, $7); }
	;

module_member_declarations_opt:
	module_member_declarations
	| %empty
		{ $$ = J(""); }
	;

module_member_declarations:
	module_member_declaration
	| module_member_declarations module_member_declaration
		{ $$ = J($1, $2); }
	;

module_member_declaration:
	shared_constructor_declaration
	| member_declaration
	| type_declaration
	;

/* Interfaces */

interface_type_declaration:
	attributes_opt common_modifiers_opt INTERFACE identifier opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt interface_bases_opt interface_member_declarations_opt END_INTERFACE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<InterfaceTypeDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, "<MemberCollection>", $8, "</MemberCollection>", $10, "</InterfaceTypeDeclaration>", $11, "\n"); }
	| attributes_opt common_modifiers_opt INTERFACE identifier generic_type_opt opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt interface_bases_opt interface_member_declarations_opt END_INTERFACE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<InterfaceTypeDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, $8, "<MemberCollection>", $9, "</MemberCollection>", $11, "</InterfaceTypeDeclaration>", $12, "\n"); }
	/* A bad header drops the interface up to the next End Interface. */
	| attributes_opt common_modifiers_opt INTERFACE error END_INTERFACE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Interface", "end of interface"), $6, $7); }
	;

interface_bases_opt:
	interface_bases
		{ $$ = J("<InterfaceInheritsCollection>", $1, "</InterfaceInheritsCollection>\n"); }
	| %empty
		{ $$ = J(""); }
	;

interface_bases:
	interface_base
	| interface_bases interface_base
		{ $$ = J($1, $2); }
	;

interface_base:
	INHERITS type_names comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<InterfaceInherits>", $2, $3, "</InterfaceInherits>", $4, "\n"); }
	;

/* Interface members: one-line signatures without bodies */

interface_member_declarations_opt:
	interface_member_declarations
	| %empty
		{ $$ = J(""); }
	;

interface_member_declarations:
	interface_member_declaration
	| interface_member_declarations interface_member_declaration
		{ $$ = J($1, $2); }
	;

interface_member_declaration:
	type_declaration
	| event_member_declaration
	| custom_event_declaration
	| attributes_opt common_modifiers_opt SUB identifier paren_formal_parameter_list_opt_paren_opt handles_or_implements_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, "</MethodDeclaration>", $8, "\n"); }
	| attributes_opt common_modifiers_opt SUB identifier generic_type_opt paren_formal_parameter_list_opt_paren_opt handles_or_implements_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, $8, "</MethodDeclaration>", $9, "\n"); }
	| attributes_opt common_modifiers_opt FUNCTION identifier paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt handles_or_implements_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, return_type($6, $4), $7, $8, "</MethodDeclaration>", $9, "\n"); }
	| attributes_opt common_modifiers_opt FUNCTION identifier generic_type_opt paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt handles_or_implements_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, return_type($7, $4), $8, $9, "</MethodDeclaration>", $10, "\n"); }
	| attributes_opt common_modifiers_opt PROPERTY identifier paren_formal_parameter_list_opt_paren_opt as_type_name_opt implements_clause_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<PropertyDeclaration><Name>", $4, "</Name>", $1, $2, $5, type_from_type_character($6, $4), $7, $8, "</PropertyDeclaration>", $9, "\n"); }
	;

/* Delegates: one line each */

delegate_type_declaration:
	attributes_opt common_modifiers_opt DELEGATE SUB identifier paren_formal_parameter_list_opt_paren_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<DelegateTypeDeclaration><Name>", $5, "</Name>", $1, $2, $6, $7, "</DelegateTypeDeclaration>", $8, "\n"); }
	| attributes_opt common_modifiers_opt DELEGATE SUB identifier generic_type_opt paren_formal_parameter_list_opt_paren_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<DelegateTypeDeclaration><Name>", $5, "</Name>", $1, $2, $6, $7, $8, "</DelegateTypeDeclaration>", $9, "\n"); }
	| attributes_opt common_modifiers_opt DELEGATE FUNCTION identifier paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<DelegateTypeDeclaration><Name>", $5, "</Name>", $1, $2, $6, return_type($7, $5), $8, "</DelegateTypeDeclaration>", $9, "\n"); }
	| attributes_opt common_modifiers_opt DELEGATE FUNCTION identifier generic_type_opt paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<DelegateTypeDeclaration><Name>", $5, "</Name>", $1, $2, $6, $7, return_type($8, $5), $9, "</DelegateTypeDeclaration>", $10, "\n"); }
	/* No End line to skip to: stop at the line end. */
	| attributes_opt common_modifiers_opt DELEGATE error comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Delegate", "end of line"), $5, $6); }
	;

