/*
 * Expressions: categories, member and dictionary access, calls, casts,
 * New, GetType, TypeOf, Is and IsNot, and the operators.
 */

/* Expression categories: they pass text on and decide what may stand where */

expression_opt:
	expression
	| %empty
		{ $$ = J(""); }
	;

expression:
	cast_expression
	| index_or_invocation_expression
	| local_variable_or_member_access_expression
	| new_expression
	| operator_expression
	| simple_expression
	;

argument_expression:
	delegate_argument_expression
	| expression
	/* a bound keeps only its upper value */
	| expression TO expression
		{ $$ = $3; }
	;

boolean_expression:
	expression
	;

constant_expression:
	expression
	;

indexable_expression:
	cast_expression
	| index_or_invocation_expression
	| meta_type_expression
	| parenthesized_expression
	| me_expression
	| literal_expression
	;

isable_expression:
	cast_expression
	| index_or_invocation_expression
	| literal_expression
	| local_variable_or_member_access_expression
	| me_expression
	| meta_type_expression
	| new_expression
	| parenthesized_expression
	;

local_variable_or_member_access_expression:
	dictionary_access_expression
	| invocation_target_expression
	;

operable_expression:
	cast_expression
	| index_or_invocation_expression
	| literal_expression
	| local_variable_or_member_access_expression
	| meta_type_expression
	| parenthesized_expression
	| new_expression
	;

simple_expression:
	is_operator_expression
	| isNot_operator_expression
	| literal_expression
	| me_expression
	| meta_type_expression
	| parenthesized_expression
	| typeof_is_operator_expression
	| typeof_isNot_operator_expression
	;

variable_expressions_opt:
	variable_expressions
	| %empty
		{ $$ = J(""); }
	;

variable_expressions:
	variable_expression
	| variable_expressions ',' variable_expression
		{ $$ = J($1, $3); }
	;

variable_expression_opt:
	variable_expression
	| %empty
		{ $$ = J(""); }
	;

variable_expression:
	index_or_invocation_expression
	| local_variable_or_member_access_expression
	;

/* Casts and conversion functions */

cast_expression:
	cast_expression_body
		{ $$ = J("<CastExpression Type=", $1, "</CastExpression>\n"); }
	;

cast_expression_body:
	cast_target '(' expression ')'
		{ $$ = J("\"Indirect\"><ObjectToCast>", $3, "</ObjectToCast><TypeName><SimpleType>", $1, "</SimpleType></TypeName>\n"); }
	| CTYPE '(' expression ',' type_name_rank_list_list_opt ')'
		{ $$ = J("\"Indirect\"><ObjectToCast>", $3, "</ObjectToCast>", $5, "\n"); }
	| DIRECTCAST '(' expression ',' type_name_rank_list_list_opt ')'
		{ $$ = J("\"Direct\"  ><ObjectToCast>", $3, "</ObjectToCast>", $5, "\n"); }
	| TRYCAST '(' expression ',' type_name_rank_list_list_opt ')'
		{ $$ = J("\"NewDirect\"><ObjectToTryCast>", $3, "</ObjectToTryCast>", $5, "\n"); }
	;

/* each conversion function names its type in a fixed spelling */
cast_target:
	CBOOL
		{ $$ = J("Boolean"); }
	| CBYTE
		{ $$ = J("Byte"); }
	| CCHAR
		{ $$ = J("Char"); }
	| CDATE
		{ $$ = J("Date"); }
	| CDEC
		{ $$ = J("Decimal"); }
	| CDBL
		{ $$ = J("Double"); }
	| CINT
		{ $$ = J("Integer"); }
	| CLNG
		{ $$ = J("Long"); }
	| COBJ
		{ $$ = J("Object"); }
	| CSBYTE
		{ $$ = J("SByte"); }
	| CSHORT
		{ $$ = J("Short"); }
	| CSNG
		{ $$ = J("Single"); }
	| CSTR
		{ $$ = J("String"); }
	| CUINT
		{ $$ = J("UInteger"); }
	| CULNG
		{ $$ = J("ULong"); }
	| CUSHORT
		{ $$ = J("UShort"); }
	;

/* AddressOf, dictionary access with '!', event names */

delegate_argument_expression:
	ADDRESSOF invocation_target_expression
		{ $$ = J("<DelegateArgumentExpression>", $2, "</DelegateArgumentExpression>\n"); }
	;

dictionary_access_expression:
	dictionary_access_expression_body
		{ $$ = J("<DictionaryAccessExpression Type='Exclamation'>", $1, "</DictionaryAccessExpression>\n"); }
	;

dictionary_access_expression_body:
	me_expression '!' identifier_or_keyword
		{ $$ = J("<Parent>", $1, "</Parent><StringLiteral><![CDATA[\"", $3, "\"]]></StringLiteral>"); }
	| operable_expression '!' identifier_or_keyword
		{ $$ = J("<Parent>", $1, "</Parent><StringLiteral><![CDATA[\"", $3, "\"]]></StringLiteral>"); }
	| '!' identifier_or_keyword
		{ $$ = J("<Parent></Parent><StringLiteral><![CDATA[\"", $2, "\"]]></StringLiteral>"); }
	;

event_expression:
	event_expression_body
		{ $$ = J("<EventExpression>", $1, "</EventExpression>\n"); }
	;

event_expression_body:
	me_expression '.' identifier_or_keyword
		{ $$ = J("<Parent>", $1, "</Parent><Child>", $3, "</Child>"); }
	| operable_expression '.' identifier_or_keyword
		{ $$ = J("<Parent>", $1, "</Parent><Child>", $3, "</Child>"); }
	| '.' identifier_or_keyword
		{ $$ = J("<Parent></Parent><Child>", $2, "</Child>"); }
	| identifier
		{ $$ = J("<Child>", $1, "</Child>"); }
	;

/* Calls and indexes, which the document does not tell apart */

index_or_invocation_expression:
	index_or_invocation_expression_or_redim_clause_body
		{ $$ = J("<IndexOrInvocationExpression>", $1, "</IndexOrInvocationExpression>\n"); }
	;

index_or_invocation_expression_or_redim_clause_body:
	invocation_target_expression argument_list
		{ $$ = J("<Expression>", $1, "</Expression>", $2); }
	| invocation_target_expression generic_list_list argument_list
		{ $$ = J("<Expression>", $1, "</Expression>", $2, $3); }
	| indexable_expression argument_list
		{ $$ = J("<Expression>", $1, "</Expression>", $2); }
	;

/* Names and member access; an empty Parent is the leading-dot form of a With block */

invocation_target_expression:
	invocation_target_expression_body
		{ $$ = J("<InvocationTargetExpression>", $1, "</InvocationTargetExpression>\n"); }
	;

invocation_target_expression_body:
	me_expression '.' identifier_or_keyword
		{ $$ = J("<Parent>", $1, "</Parent><Child>", $3, "</Child>"); }
	| MYBASE '.' identifier_or_keyword
		{ $$ = J("<Parent><MyBase /></Parent><Child>", $3, "</Child>"); }
	| MYCLASS '.' identifier_or_keyword
		{ $$ = J("<Parent><MyClass/></Parent><Child>", $3, "</Child>"); }
	| operable_expression '.' identifier_or_keyword
		{ $$ = J("<Parent>", $1, "</Parent><Child>", $3, "</Child>"); }
	| simple_type_name '.' identifier_or_keyword
		{ $$ = J("<Parent>", $1, "</Parent><Child>", $3, "</Child>"); }
	| '.' identifier_or_keyword
		{ $$ = J("<Parent></Parent><Child>", $2, "</Child>"); }
	| identifier
		{ $$ = J("<Child>", $1, "</Child>"); }
	;

/* Reference comparison: the left side is one operand, the right side stops
 * before a comparison or a logical operator */

is_operator_expression:
	/* IS itself has no precedence; this one makes the right side take shifts and
	 * tighter operators and stop at a comparison or a logical operator */
	isable_expression IS expression %prec IS_EXPRESSION
		{ $$ = J("<IsExpression><Object>", $1, "</Object><Reference>", $3, "</Reference></IsExpression>\n"); }
	;

isNot_operator_expression:
	/* as for IS */
	isable_expression ISNOT expression %prec ISNOT_EXPRESSION
		{ $$ = J("<IsNotExpression><Object>", $1, "</Object><Reference>", $3, "</Reference></IsNotExpression>\n"); }
	;

/* Literals, Me, GetType */

literal_expression:
	literal
	;

me_expression:
	ME
		{ $$ = J("<MeExpression/>"); }
	;

meta_type_expression:
	GETTYPE '(' type_name_rank_list_list_opt ')'
		{ $$ = J("<GetTypeExpression>", $3, "</GetTypeExpression>\n"); }
	;

/* Object and array creation; braces make it an array */

new_expression:
	new_expression_body
		{ $$ = J("<CreationExpression>", $1, "</CreationExpression>\n"); }
	;

new_expression_body:
	NEW type_name argument_list_opt
		{ $$ = J($2, $3); }
	| NEW type_name generic_type_opt argument_list_opt
		{ $$ = J($2, $3, $4); }
	| NEW type_name generic_type_opt argument_list_list array_element_initializer
		{ $$ = J("<ArrayType>", $2, $3, $4, "</ArrayType>", $5); }
	| NEW type_name argument_list_list array_element_initializer
		{ $$ = J("<ArrayType>", $2, $3, "</ArrayType>", $4); }
	;

/* Parentheses and type tests; TypeOf ... IsNot gives the same element as Is */

parenthesized_expression:
	'(' expression ')'
		{ $$ = J("<ParenthesizedExpression>", $2, "</ParenthesizedExpression>\n"); }
	;

typeof_is_operator_expression:
	TYPEOF isable_expression IS type_name_rank_list_list_opt
		{ $$ = J("<TypeOfIsExpression><Object>", $2, "</Object>", $4, "</TypeOfIsExpression>\n"); }
	;

typeof_isNot_operator_expression:
	TYPEOF isable_expression ISNOT type_name_rank_list_list_opt
		{ $$ = J("<TypeOfIsExpression><Object>", $2, "</Object>", $4, "</TypeOfIsExpression>\n"); }
	;

/* Operators; their grouping comes from the precedence declarations */

operator_expression:
	unary_operator_expression_body
		{ $$ = J("<UnaryOperatorExpression  Operator=", $1, "</UnaryOperatorExpression>"); }
	| binary_operator_expression_body
		{ $$ = J("<BinaryOperatorExpression Operator=", $1, "</BinaryOperatorExpression>"); }
	;

unary_operator_expression_body:
	/* a sign binds tighter than '*' and looser than '^': -a ^ b negates the power */
	'+' expression %prec UNARY
		{ $$ = J("\"Plus\">", $2); }
	| '-' expression %prec UNARY
		{ $$ = J("\"Minus\">", $2); }
	/* NOT takes everything up to the next And, Or or Xor */
	| NOT expression
		{ $$ = J("\"Not\">", $2); }
	;

binary_operator_expression_body:
	expression '&' expression
		{ $$ = J("\"StringConcatenation\">", $1, $3); }
	| expression LIKE expression
		{ $$ = J("\"StringPatternMatch\">", $1, $3); }
	| expression '/' expression
		{ $$ = J("\"Divide\">", $1, $3); }
	| expression '\\' expression
		{ $$ = J("\"IntegerDivide\">", $1, $3); }
	| expression MOD expression
		{ $$ = J("\"Modulus\">", $1, $3); }
	| expression '^' expression
		{ $$ = J("\"Exponent\">", $1, $3); }
	| expression '*' expression
		{ $$ = J("\"Multiply\">", $1, $3); }
	| expression '-' expression
		{ $$ = J("\"Subtract\">", $1, $3); }
	| expression '+' expression
		{ $$ = J("\"Add\">", $1, $3); }
	| expression AND expression
		{ $$ = J("\"And\">", $1, $3); }
	| expression OR expression
		{ $$ = J("\"Or\">", $1, $3); }
	| expression XOR expression
		{ $$ = J("\"Xor\">", $1, $3); }
	| expression ANDALSO expression
		{ $$ = J("\"AndAlso\">", $1, $3); }
	| expression ORELSE expression
		{ $$ = J("\"OrElse\">", $1, $3); }
	| expression NOT_EQUAL expression
		{ $$ = J("\"NotEqual\">", $1, $3); }
	| expression '=' expression
		{ $$ = J("\"Equal\">", $1, $3); }
	| expression '<' expression
		{ $$ = J("\"LessThan\">", $1, $3); }
	| expression '>' expression
		{ $$ = J("\"GreaterThan\">", $1, $3); }
	| expression LESS_THAN_EQUAL expression
		{ $$ = J("\"LessThanOrEqual\">", $1, $3); }
	| expression GREATER_THAN_EQUAL expression
		{ $$ = J("\"GreaterThanOrEqual\">", $1, $3); }
	| expression SHIFT_LEFT expression
		{ $$ = J("\"ShiftLeft\">", $1, $3); }
	| expression SHIFT_RIGHT expression
		{ $$ = J("\"ShiftRight\">", $1, $3); }
	;

