/*
 * Methods and signatures: Subs, Functions, Declare statements, operator
 * overloads, modifiers, parameters, Handles and Implements clauses.
 */

/* Modifier lists. MustOverride is not an ordinary modifier: its list marks
   a declaration that has no body and no End line. */

common_modifiers_opt_mustoverride:
	common_modifiers_opt MUSTOVERRIDE common_modifiers_opt
		{ $$ = J($1, "<OtherModifier>MustOverride</OtherModifier>", $3); }
	;

common_modifiers_opt:
	common_modifiers
	| %empty
		{ $$ = J(""); }
	;

common_modifiers:
	common_modifier
	| common_modifiers common_modifier
		{ $$ = J($1, $2); }
	;

common_modifier:
	access_modifier
		{ $$ = J("<AccessModifier>", $1, "</AccessModifier>"); }
	| other_modifier
		{ $$ = J("<OtherModifier>", $1, "</OtherModifier>"); }
	;

access_modifier_opt:
	access_modifier
		{ $$ = J("<AccessModifier>", $1, "</AccessModifier>"); }
	| %empty
		{ $$ = J(""); }
	;

access_modifier:
	PUBLIC
		{ $$ = J("Public"); }
	| PROTECTED
		{ $$ = J("Protected"); }
	| PROTECTED_FRIEND
		{ $$ = J("ProtectedFriend"); }
	| FRIEND
		{ $$ = J("Friend"); }
	| PRIVATE
		{ $$ = J("Private"); }
	;

other_modifier:
	SHADOWS
		{ $$ = J("Shadows"); }
	| SHARED
		{ $$ = J("Shared"); }
	| OVERRIDABLE
		{ $$ = J("Overridable"); }
	| NOTOVERRIDABLE
		{ $$ = J("NotOverridable"); }
	| OVERRIDES
		{ $$ = J("Overrides"); }
	| OVERLOADS
		{ $$ = J("Overloads"); }
	| READONLY
		{ $$ = J("ReadOnly"); }
	| WRITEONLY
		{ $$ = J("WriteOnly"); }
	| DEFAULT
		{ $$ = J("Default"); }
	| NOTINHERITABLE
		{ $$ = J("NotInheritable"); }
	| MUSTINHERIT
		{ $$ = J("MustInherit"); }
	| PARTIAL
		{ $$ = J("Partial"); }
	;

/* Functions, with a body or in the one-line MustOverride form */

function_member_declaration:
	attributes_opt common_modifiers_opt FUNCTION identifier paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt handles_or_implements_opt opening_comment_opt_statement_terminator block_opt END_FUNCTION comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, return_type($6, $4), $7, $8, $9, $11, "</MethodDeclaration>", $12, "\n"); }
	| attributes_opt common_modifiers_opt FUNCTION identifier generic_type_opt paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt handles_or_implements_opt opening_comment_opt_statement_terminator block_opt END_FUNCTION comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, return_type($7, $4), $8, $9, $10, $12, "</MethodDeclaration>", $13, "\n"); }
	| attributes_opt common_modifiers_opt_mustoverride FUNCTION identifier paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt handles_or_implements_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, return_type($6, $4), $7, $8, "</MethodDeclaration>", $9, "\n"); }
	/* No action and no element: on any look-ahead but End Function this is
	   reduced at once, leaving the rest of the lines to the type body's
	   recovery. */
	| attributes_opt common_modifiers_opt FUNCTION error
	| attributes_opt common_modifiers_opt_mustoverride FUNCTION identifier generic_type_opt paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt handles_or_implements_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, return_type($7, $4), $8, $9, "</MethodDeclaration>", $10, "\n"); }
	/* A broken header drops the whole function up to its End line. */
	| attributes_opt common_modifiers_opt FUNCTION error END_FUNCTION comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Function", "end of function"), $6, $7); }
	/* Without a body there is no End line to skip to: stop at the line end. */
	| attributes_opt common_modifiers_opt_mustoverride FUNCTION error comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Function", "end of line"), $5, $6); }
	;

/* Operator overloads. The operator's text closes the Name element opened by
   the declaration, with the operator's name as attribute and content. */

overloadable_operator_opt:
	/* No token of the scanner is spelt like these two, so they never match. */
	"IsFalse"
		{ $$ = J("\"IsFalse\">IsFalse</Name>"); }
	| "IsTrue"
		{ $$ = J("\"IsTrue\">IsTrue</Name>"); }
	| NOT
		{ $$ = J("\"Not\">Not</Name>"); }
	| '+'
		{ $$ = J("\"Add\">Add</Name>"); }
	| '-'
		{ $$ = J("\"Subtract\">Subtract</Name>"); }
	| '*'
		{ $$ = J("\"Multiply\">Multiply</Name>"); }
	| '/'
		{ $$ = J("\"Divide\">Divide</Name>"); }
	| '\\'
		{ $$ = J("\"IntegerDivide\">IntegerDivide</Name>"); }
	| '&'
		{ $$ = J("\"StringConcatenation\">StringConcatenation</Name>"); }
	| '^'
		{ $$ = J("\"Exponent\">Exponent</Name>"); }
	| SHIFT_LEFT
		{ $$ = J("\"ShiftLeft\">ShiftLeft</Name>"); }
	| SHIFT_RIGHT
		{ $$ = J("\"ShiftRight\">ShiftRight</Name>"); }
	| '='
		{ $$ = J("\"Equal\">Equal</Name>"); }
	| NOT_EQUAL
		{ $$ = J("\"NotEqual\">NotEqual</Name>"); }
	| '>'
		{ $$ = J("\"GreaterThan\">GreaterThan</Name>"); }
	| '<'
		{ $$ = J("\"LessThan\">LessThan</Name>"); }
	| GREATER_THAN_EQUAL
		{ $$ = J("\"GreaterThanOrEqual\">GreaterThanOrEqual</Name>"); }
	| LESS_THAN_EQUAL
		{ $$ = J("\"LessThanOrEqual\">LessThanOrEqual</Name>"); }
	| AND
		{ $$ = J("\"And\">And</Name>"); }
	| MOD
		{ $$ = J("\"Mod\">Mod</Name>"); }
	| LIKE
		{ $$ = J("\"Like\">Like</Name>"); }
	| OR
		{ $$ = J("\"Or\">Or</Name>"); }
	| XOR
		{ $$ = J("\"Xor\">Xor</Name>"); }
	| CTYPE
		{ $$ = J("\"CType\">CType</Name>"); }
	;

operator_member_declaration:
	attributes_opt common_modifiers_opt OPERATOR overloadable_operator_opt paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt handles_or_implements_opt opening_comment_opt_statement_terminator block_opt END_OPERATOR comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<OperatorOverLoadDeclaration><Name Operator = ", $4, $1, $2, $5, return_type($6, $4), $7, $8, $9, $11, "</OperatorOverLoadDeclaration>", $12, "\n"); }
	| attributes_opt common_modifiers_opt conversion_type_modifier_opt OPERATOR overloadable_operator_opt paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt handles_or_implements_opt opening_comment_opt_statement_terminator block_opt END_OPERATOR comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<OperatorOverLoadDeclaration><Name Operator = ", $5, $1, $2, $3, $6, return_type($7, $5), $8, $9, $10, $12, "</OperatorOverLoadDeclaration>", $13, "\n"); }
	/* A broken header drops the whole operator up to its End line. */
	| attributes_opt common_modifiers_opt OPERATOR error END_OPERATOR comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Operator", "end of Operator"), $6, $7); }
	;

conversion_type_modifier_opt:
	conversion_type_modifiers
		{ $$ = J("<ConversionType>", $1, "</ConversionType>\n"); }
	;

conversion_type_modifiers:
	WIDENING
		{ $$ = J("Widening"); }
	| NARROWING
		{ $$ = J("Narrowing"); }
	;

/* Subs, with a body or in the one-line MustOverride form */

sub_member_declaration:
	attributes_opt common_modifiers_opt SUB identifier paren_formal_parameter_list_opt_paren_opt handles_or_implements_opt opening_comment_opt_statement_terminator block_opt END_SUB comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, $8, $10, "</MethodDeclaration>", $11, "\n"); }
	| attributes_opt common_modifiers_opt SUB identifier generic_type_opt paren_formal_parameter_list_opt_paren_opt handles_or_implements_opt opening_comment_opt_statement_terminator block_opt END_SUB comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, $8, $9, $11, "</MethodDeclaration>", $12, "\n"); }
	| attributes_opt common_modifiers_opt_mustoverride SUB identifier paren_formal_parameter_list_opt_paren_opt handles_or_implements_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, "</MethodDeclaration>", $8, "\n"); }
	| attributes_opt common_modifiers_opt_mustoverride SUB identifier generic_type_opt paren_formal_parameter_list_opt_paren_opt handles_or_implements_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<MethodDeclaration><Name>", $4, "</Name>", $1, $2, $5, $6, $7, $8, "</MethodDeclaration>", $9, "\n"); }
	/* A broken header drops the whole Sub up to its End line. */
	| attributes_opt common_modifiers_opt SUB error END_SUB comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Sub", "end of sub"), $6, $7); }
	/* Without a body there is no End line to skip to: stop at the line end. */
	| attributes_opt common_modifiers_opt_mustoverride SUB error comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Sub", "end of line"), $5, $6); }
	;

/* A method takes at most one of the two clauses */

handles_or_implements_opt:
	handles_clause
	| implements_clause
	| %empty
		{ $$ = J(""); }
	;

/* External methods (Declare) */

external_method_member_declaration:
	attributes_opt common_modifiers_opt DECLARE charset_modifier_opt FUNCTION identifier library_clause alias_clause_opt paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ExternalMethodDeclaration", LN, "><Name>", $6, "</Name>", $1, $2, $4, $7, $8, $9, return_type($10, $6), $11, "</ExternalMethodDeclaration>", $12, "\n"); }
	| attributes_opt common_modifiers_opt DECLARE charset_modifier_opt FUNCTION identifier generic_type_opt library_clause alias_clause_opt paren_formal_parameter_list_opt_paren_opt as_attributes_opt_type_name_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ExternalMethodDeclaration", LN, "><Name>", $6, "</Name>", $1, $2, $4, $7, $8, $9, $10, return_type($11, $6), $12, "</ExternalMethodDeclaration>", $13, "\n"); }
	| attributes_opt common_modifiers_opt DECLARE charset_modifier_opt SUB identifier library_clause alias_clause_opt paren_formal_parameter_list_opt_paren_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ExternalMethodDeclaration", LN, "><Name>", $6, "</Name>", $1, $2, $4, $7, $8, $9, $10, "</ExternalMethodDeclaration>", $11, "\n"); }
	| attributes_opt common_modifiers_opt DECLARE charset_modifier_opt SUB identifier generic_type_opt library_clause alias_clause_opt paren_formal_parameter_list_opt_paren_opt comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ExternalMethodDeclaration", LN, "><Name>", $6, "</Name>", $1, $2, $4, $7, $8, $9, $10, $11, "</ExternalMethodDeclaration>", $12, "\n"); }
	/* A Declare is one line: a broken one is skipped to the line end. */
	| attributes_opt common_modifiers_opt DECLARE error comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Declare", "end of line"), $5, $6); }
	;

/* Return type, with attributes of its own; read only through return_type */

as_attributes_opt_type_name_opt:
	AS attributes_opt type_name_rank_list_list_opt
		{ $$ = J($2, $3); }
	| AS attributes_opt type_name generic_type_opt
		{ $$ = J($2, $3, $4); }
	| %empty
		{ $$ = J(""); }
	;

/* Character set, library and alias of a Declare; the keyword and the
   strings keep their source text, the strings as character data */

charset_modifier_opt:
	charset_modifier
		{ $$ = J("<Charset>", $1, "</Charset>"); }
	| %empty
		{ $$ = J(""); }
	;

charset_modifier:
	ANSI
	| UNICODE
	| AUTO
	;

library_clause:
	LIB STRING_LITERAL
		{ $$ = J("<Library>", spanned(escape_markup($2), $<tok>2), "</Library>"); }
	;

alias_clause_opt:
	ALIAS STRING_LITERAL
		{ $$ = J("<Alias>", spanned(escape_markup($2), $<tok>2), "</Alias>"); }
	| %empty
		{ $$ = J(""); }
	;

/* Parameter lists. Parameter modifiers keep their source spelling. */

paren_formal_parameter_list_opt_paren_opt:
	paren_formal_parameter_list_opt_paren
	| %empty
		{ $$ = J(""); }
	;

paren_formal_parameter_list_opt_paren:
	'(' formal_parameter_list_opt ')'
		{ $$ = J("<ParameterCollection>", $2, "</ParameterCollection>"); }
	/* Resynchronise on the closing parenthesis, even lines further on, and
	   keep the rest of the declaration. */
	| '(' error ')'
		{ $$ = J("<ParameterCollection>", internal_error_element("parameter list", "end of list"), "</ParameterCollection>"); }
	;

formal_parameter_list_opt:
	formal_parameter_list
	| %empty
		{ $$ = J(""); }
	;

formal_parameter_list:
	formal_parameter
	| formal_parameter_list ',' formal_parameter
		{ $$ = J($1, $3); }
	;

formal_parameter:
	attributes_opt parameter_modifiers_opt identifier rank_list_list as_type_name_opt equal_constant_expression_opt
		{ $$ = J("<Parameter><Name>", $3, "</Name>", $1, $2, "<ArrayType>", type_from_type_character($5, $3), $4, "</ArrayType>", $6, "</Parameter>\n"); }
	| attributes_opt parameter_modifiers_opt identifier as_type_name_opt equal_constant_expression_opt
		{ $$ = J("<Parameter><Name>", $3, "</Name>", $1, $2, type_from_type_character($4, $3), $5, "</Parameter>\n"); }
	| attributes_opt parameter_modifiers_opt identifier AS type_name generic_type_opt equal_constant_expression_opt
		{ $$ = J("<Parameter><Name>", $3, "</Name>", $1, $2, type_from_type_character($5, $3), $6, $7, "</Parameter>\n"); }
	;

parameter_modifiers_opt:
	parameter_modifiers
	| %empty
		{ $$ = J(""); }
	;

parameter_modifiers:
	parameter_modifier
		{ $$ = J("<Modifier>", $1, "</Modifier>"); }
	| parameter_modifiers parameter_modifier
		{ $$ = J($1, "<Modifier>", $2, "</Modifier>"); }
	;

parameter_modifier:
	BYREF
	| BYVAL
	| OPTIONAL
	| PARAMARRAY
	;

/* Implements clauses */

implements_clause_opt:
	implements_clause
	| %empty
		{ $$ = J(""); }
	;

implements_clause:
	IMPLEMENTS implements_list
		{ $$ = J("<ImplementsCollection>", $2, "</ImplementsCollection>"); }
	;

implements_list:
	interface_member_specifier
	| implements_list ',' interface_member_specifier
		{ $$ = J($1, $3); }
	;

interface_member_specifier:
	interface_member_specifier_body
		{ $$ = J("<Implements>", $1, "</Implements>"); }
	;

interface_member_specifier_body:
	qualified_generic_type_identifier
	| simple_type_name generic_type_opt '.' identifier
		{ $$ = J("<Parent>", $1, $2, "</Parent><Child>", $4, "</Child>"); }
	;

qualified_generic_type_identifier:
	identifier
		{ $$ = J("<Child>", $1, "</Child>"); }
	| identifier generic_type_opt
		{ $$ = J("<Child>", $1, "</Child>", $2); }
	| qualified_generic_type_identifier '.' identifier_or_keyword
		{ $$ = J($1, "<Child>", $3, "</Child>"); }
	;

/* Handles clauses: MyBase, Me or a field, then one or two names */

handles_clause:
	HANDLES handled_event_list
		{ $$ = J("<HandledEventCollection>", $2, "</HandledEventCollection>"); }
	;

handled_event_list:
	event_member_specifier
	| handled_event_list ',' event_member_specifier
		{ $$ = J($1, $3); }
	;

event_member_specifier:
	MYBASE '.' identifier_or_keyword
		{ $$ = J("<HandledEvent><Parent><MyBase/></Parent><Child>", $3, "</Child></HandledEvent>"); }
	| MYBASE '.' identifier '.' identifier_or_keyword
		{ $$ = J("<HandledEvent><Parent><MyBase/></Parent><Child>", $3, "</Child><Child>", $5, "</Child></HandledEvent>"); }
	| identifier '.' identifier_or_keyword
		{ $$ = J("<HandledEvent><Child>", $1, "</Child><Child>", $3, "</Child></HandledEvent>"); }
	| identifier '.' identifier_or_keyword '.' identifier_or_keyword
		{ $$ = J("<HandledEvent><Child>", $1, "</Child><Child>", $3, "</Child><Child>", $5, "</Child></HandledEvent>"); }
	| me_expression '.' identifier_or_keyword
		{ $$ = J("<HandledEvent><Child>", $1, "</Child><Child>", $3, "</Child></HandledEvent>"); }
	| me_expression '.' identifier_or_keyword '.' identifier_or_keyword
		{ $$ = J("<HandledEvent><Child>", $1, "</Child><Child>", $3, "</Child><Child>", $5, "</Child></HandledEvent>"); }
	;

