/*
 * Names, keywords that stand as names, literals, attributes, type names
 * and array rank lists.
 */

/* Names, and the keywords that may stand where a name is expected */

identifier:
	IDENTIFIER
		{ $$ = identifier_text($1); }
	;

identifier_or_keyword:
	identifier
	| keyword
	;

/* Every single-word keyword but NEW, written as in the source */
keyword:
	ADDHANDLER
	| ADDRESSOF
	| ANDALSO
	| ALIAS
	| AND
	| ANSI
	| AS
	| AUTO
	| BOOLEAN
	| BYREF
	| BYTE
	| BYVAL
	| CALL
	| CASE
	| CATCH
	| CBOOL
	| CBYTE
	| CCHAR
	| CDATE
	| CDEC
	| CDBL
	| CHAR
	| CINT
	| CLASS
	| CLNG
	| COBJ
	| CONST
	| CONTINUE
	| CSBYTE
	| CSHORT
	| CSNG
	| CSTR
	| CTYPE
	| CUINT
	| CULNG
	| CUSHORT
	| CUSTOM
	| DATE
	| DECIMAL
	| DECLARE
	| DEFAULT
	| DELEGATE
	| DIM
	| DIRECTCAST
	| DO
	| DOUBLE
	| EACH
	| ELSE
	| ELSEIF
	| END
	| ENUM
	| ERASE
	| ERROR
	| EVENT
	| EXIT
	| FALSE
	| FINALLY
	| FOR
	| FRIEND
	| FUNCTION
	| GET
	| GETTYPE
	| GOTO
	| HANDLES
	| IF
	| IMPLEMENTS
	| IMPORTS
	| IN
	| INHERITS
	| INTEGER
	| INTERFACE
	| IS
	| ISNOT
	| LET
	| LIB
	| LIKE
	| LONG
	| LOOP
	| ME
	| MOD
	| MODULE
	| MUSTINHERIT
	| MUSTOVERRIDE
	| MYBASE
	| MYCLASS
	| NAMESPACE
	| NEXT
	| NOT
	| NOTHING
	| NOTINHERITABLE
	| NOTOVERRIDABLE
	| OBJECT
	| OF
	| ON
	| OPERATOR
	| OPTION
	| OPTIONAL
	| OR
	| ORELSE
	| OVERLOADS
	| OVERRIDABLE
	| OVERRIDES
	| PARAMARRAY
	| PARTIAL
	| PRESERVE
	| PRIVATE
	| PROPERTY
	| PROTECTED
	| PUBLIC
	| RAISEEVENT
	| READONLY
	| REDIM
	| REM
	| REMOVEHANDLER
	| RESUME
	| RETURN
	| SBYTE
	| SELECT
	| SET
	| SHADOWS
	| SHARED
	| SHORT
	| SINGLE
	| STATIC
	| STEP
	| STOP
	| STRING
	| STRUCTURE
	| SUB
	| SYNCLOCK
	| THEN
	| THROW
	| TO
	| TRUE
	| TRY
	| TRYCAST
	| TYPEOF
	| UINTEGER
	| ULONG
	| UNICODE
	| UNTIL
	| USHORT
	| USING
	| VARIANT
	| WHEN
	| WHILE
	| WITH
	| WITHEVENTS
	| WRITEONLY
	| XOR
	| WIDENING
	| NARROWING
	;

/* Literals */

literal:
	boolean_literal
		{ $$ = J("<BooleanLiteral>", $1, "</BooleanLiteral>"); }
	| CHARACTER_LITERAL
		{ $$ = J("<CharacterLiteral><![CDATA['", xml_chars(char_to_string($<tok>1.ch())), "']]></CharacterLiteral>"); }
	| DATE_LITERAL
		{ $$ = date_literal($<tok>1); }
	| INTEGRAL_LITERAL
		{ $$ = J("<IntegralLiteral>", literal_sign($<tok>1), literal_value($<tok>1), literal_type($<tok>1), "</IntegralLiteral>"); }
	| FLOATING_POINT_LITERAL
		{ $$ = J("<FloatingPointLiteral>", literal_sign($<tok>1), literal_value($<tok>1), literal_exponent($<tok>1), literal_type($<tok>1), "</FloatingPointLiteral>"); }
	| HEXADECIMAL_LITERAL
		{ $$ = J("<HexadecimalLiteral>", literal_sign($<tok>1), literal_value($<tok>1), literal_type($<tok>1), "</HexadecimalLiteral>"); }
	| OCTAL_LITERAL
		{ $$ = J("<OctalLiteral>", literal_sign($<tok>1), literal_value($<tok>1), literal_type($<tok>1), "</OctalLiteral>"); }
	| STRING_LITERAL
		{ $$ = J("<StringLiteral>", cdata($1), "</StringLiteral>"); }
	| NOTHING
		{ $$ = J("<LiteralNothing/>"); }
	;

boolean_literal:
	TRUE
	| FALSE
	;

/* Attribute blocks */

attributes_opt:
	attributes_list
	| %empty
		{ $$ = J(""); }
	;

attributes_list:
	attributes
	| attributes_list attributes
		{ $$ = J($1, $2); }
	;

attributes:
	'<' attribute_list '>'
		{ $$ = J("<AttributeCollection>", $2, "</AttributeCollection>\n"); }
	/* a malformed block resumes at its closing bracket */
	| '<' error '>'
		{ $$ = J("<AttributeCollection>", internal_error_element("attribute list", "end of list"), "</AttributeCollection>\n"); }
	;

attribute_list:
	attribute
	| attribute_list ',' attribute
		{ $$ = J($1, $3); }
	;

attribute:
	type_name
		{ $$ = J("<Attribute>", $1, "</Attribute>\n"); }
	| type_name generic_type_opt
		{ $$ = J("<Attribute>", $1, $2, "</Attribute>\n"); }
	| type_name '(' attribute_arguments_opt ')'
		{ $$ = J("<Attribute>", $1, "<AttributeArgumentCollection>", $3, "</AttributeArgumentCollection></Attribute>\n"); }
	| type_name generic_type_opt '(' attribute_arguments_opt ')'
		{ $$ = J("<Attribute>", $1, $2, "<AttributeArgumentCollection>", $4, "</AttributeArgumentCollection></Attribute>\n"); }
	/* malformed arguments resume at the closing parenthesis; the type name is kept */
	| type_name '(' error ')'
		{ $$ = J("<Attribute>", $1, "<AttributeArgumentCollection>", internal_error_element("attribute argument list", "end of list"), "</AttributeArgumentCollection></Attribute>\n"); }
	;

attribute_arguments_opt:
	attribute_arguments
	| %empty
		{ $$ = J(""); }
	;

attribute_arguments:
	attribute_positional_argument_list
	| attribute_named_argument_list
	| attribute_positional_argument_list ',' attribute_named_argument_list
		{ $$ = J($1, $3); }
	;

attribute_positional_argument_list:
	constant_expression
	| attribute_positional_argument_list ',' constant_expression
		{ $$ = J($1, $3); }
	;

attribute_named_argument_list:
	attribute_named_argument
	| attribute_named_argument_list ',' attribute_named_argument
		{ $$ = J($1, $3); }
	;

attribute_named_argument:
	identifier_or_keyword COLON_EQUAL constant_expression
		{ $$ = J("<AttributeNamedArgument><Name>", $1, "</Name><Value>", $3, "</Value></AttributeNamedArgument>\n"); }
	;

/* Type names */

type_names:
	generic_type_name_opt
	| type_names ',' generic_type_name_opt
		{ $$ = J($1, $3); }
	;

type_name:
	qualified_identifier
		{ $$ = J("<TypeName>", $1, "</TypeName>"); }
	| simple_type_name
		{ $$ = J("<TypeName>", $1, "</TypeName>"); }
	;

type_name_rank_list_list_opt:
	type_name
	| type_name generic_list
		{ $$ = J($1, $2); }
	| type_name rank_list_list
		{ $$ = J("<ArrayType>", $1, $2, "</ArrayType>"); }
	;

qualified_identifier:
	identifier
		{ $$ = J("<Child>", $1, "</Child>"); }
	| qualified_identifier '.' identifier_or_keyword
		{ $$ = J($1, "<Child>", $3, "</Child>"); }
	;

simple_type_name:
	simple_type
		{ $$ = J("<SimpleType>", $1, "</SimpleType>"); }
	;

simple_type:
	numeric_type
	| BOOLEAN
	| CHAR
	| DATE
	| OBJECT
	| STRING
	;

numeric_type:
	integral_type
	| DECIMAL
	| DOUBLE
	| SINGLE
	;

integral_type:
	BYTE
	| SBYTE
	| SHORT
	| INTEGER
	| LONG
	| UINTEGER
	| ULONG
	| USHORT
	;

/* Array ranks: the count is the number of dimensions, one more than the commas */

rank_list_list:
	rank_list
	| rank_list_list rank_list
		{ $$ = J($1, $2); }
	;

rank_list:
	'(' rank_list_count ')'
		{ $$ = J("<RankListCount>", int_to_string($<num>2), "</RankListCount>"); }
	;

/* carries an integer, not text */
rank_list_count:
	%empty
		{ $<num>$ = 1; }
	| rank_list_count ','
		{ $<num>$ = $<num>1 + 1; }
	;

