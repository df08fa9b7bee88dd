/*
 * File structure: blank, comment and directive lines, statement
 * terminators, Option and Imports statements, assembly attributes and
 * namespaces, and the dispatch of type and member declarations.
 */

/* File layout: leading lines, Option, Imports, assembly attributes, the
   root namespace. Imports always leaves its collection element behind. */

source:
	preprocessor_directive_or_comment_lines_opt option_directives_opt imports_directives_opt global_attribute_statements root_namespace_declaration
		{ $$ = J($1, $2, $3, "<GlobalAttributeStatementCollection>", $4, "</GlobalAttributeStatementCollection>", $5); }
	| preprocessor_directive_or_comment_lines_opt option_directives_opt imports_directives_opt root_namespace_declaration
		{ $$ = J($1, $2, $3, $4); }
	;

/* Runs of blank, comment and directive lines; every construct takes the
   run that follows it. */

preprocessor_directive_or_comment_lines_opt:
	preprocessor_directive_or_comment_lines
	| %empty
		{ $$ = J(""); }
	;

preprocessor_directive_or_comment_lines:
	preprocessor_directive_or_comment_line
	| preprocessor_directive_or_comment_lines preprocessor_directive_or_comment_line
		{ $$ = J($1, $2); }
	;

preprocessor_directive_or_comment_line:
	LINE_TERMINATOR
		{ $$ = J("<BlankLine", LN, "/>\n"); }
	| COMMENT LINE_TERMINATOR
		{ $$ = comment_line($1); }
	| preprocessor_directive comment_opt_statement_terminator
		{ $$ = J("<Directive", LN, ">", $1, $2, "</Directive>\n"); }
	/* Line-level fallback: wherever a run of lines may stand, a bad line
	   is skipped to its end and the parse goes on with the next one. */
	| error LINE_TERMINATOR
		{ $$ = internal_error_element("preprocessor directive or comment line", "end of line"); }
	;

/* Directives are recorded, not evaluated: every branch is parsed. */

preprocessor_directive:
	CONST_DIRECTIVE identifier
		{ $$ = J("<ConstDirective><Name>", $2, "</Name></ConstDirective>"); }
	| CONST_DIRECTIVE identifier '=' expression
		{ $$ = J("<ConstDirective><Name>", $2, "</Name><Expression>", $4, "</Expression></ConstDirective>"); }
	| IF_DIRECTIVE expression THEN
		{ $$ = J("<IfDirective><Expression>", $2, "</Expression></IfDirective>"); }
	| ELSE_IF_DIRECTIVE expression THEN
		{ $$ = J("<ElseIfDirective><Expression>", $2, "</Expression></ElseIfDirective>"); }
	| ELSE_DIRECTIVE
		{ $$ = J("<ElseDirective/>"); }
	| END_IF_DIRECTIVE
		{ $$ = J("<EndIfDirective/>"); }
	| REGION_DIRECTIVE STRING_LITERAL
		{ $$ = J("<StartRegionDirective><Name>", spanned(cdata(J("'", $2, "'")), $<tok>2), "</Name></StartRegionDirective>"); }
	| END_REGION_DIRECTIVE
		{ $$ = J("<EndRegionDirective/>"); }
	;

/* Line ends. A trailing comment opens a block or closes a line. */

opening_comment_opt_statement_terminator:
	':'
		{ $$ = J("<ColonSeperated />"); }
	| LINE_TERMINATOR
		{ $$ = J(""); }
	| COMMENT LINE_TERMINATOR
		{ $$ = J("<OpeningComment>", cdata($1), "</OpeningComment>"); }
	/* Junk after a block header: skip the rest of the line, keep the block. */
	| error LINE_TERMINATOR
		{ $$ = internal_error_element("statement terminator", "end of line"); }
	;

comment_opt_statement_terminator:
	':'
		{ $$ = J("<ColonSeperated />"); }
	| comment_opt_line_terminator
	;

comment_opt_line_terminator:
	LINE_TERMINATOR
		{ $$ = J(""); }
	| COMMENT LINE_TERMINATOR
		{ $$ = J("<ClosingComment>", cdata($1), "</ClosingComment>"); }
	/* Junk before a line end: skip the rest of the line, keep the construct. */
	| error LINE_TERMINATOR
		{ $$ = internal_error_element("statement terminator", "end of line"); }
	;

/* Option statements; name and setting are copied as written */

option_directives_opt:
	option_directives
		{ $$ = J("<OptionDirectiveCollection>", $1, "</OptionDirectiveCollection>\n"); }
	| %empty
		{ $$ = J(""); }
	;

option_directives:
	option_directive
	| option_directives option_directive
		{ $$ = J($1, $2); }
	;

option_directive:
	OPTION identifier option_directive_setting comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<OptionDirective", LN, "><Option>", $2, "</Option><Setting>", $3, "</Setting>", $4, "</OptionDirective>", $5, "\n"); }
	/* Resume after the line; the terminator may take a second error. */
	| OPTION error comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Option", "end of line"), $3, $4); }
	;

option_directive_setting:
	identifier
	| ON
	| %empty
		{ $$ = J(""); }
	;

/* Imports statements */

imports_directives_opt:
	imports_directives
		{ $$ = J("<ImportsDirectiveCollection>", $1, "</ImportsDirectiveCollection>\n"); }
	| %empty
		{ $$ = J("<ImportsDirectiveCollection></ImportsDirectiveCollection>\n"); }
	;

imports_directives:
	imports_directive
	| imports_directives imports_directive
		{ $$ = J($1, $2); }
	;

imports_directive:
	IMPORTS imports_clauses comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<ImportCollection", LN, ">", $2, $3, "</ImportCollection>", $4, "\n"); }
	/* Resume after the line; the terminator may take a second error. */
	| IMPORTS error comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Imports", "end of line"), $3, $4); }
	;

imports_clauses:
	imports_clause
	| imports_clauses ',' imports_clause
		{ $$ = J($1, $3); }
	;

imports_clause:
	identifier '=' qualified_identifier
		{ $$ = J("<Import><Alias>", $1, "</Alias><ImportValue>", $3, "</ImportValue></Import>\n"); }
	| qualified_identifier
		{ $$ = J("<Import><ImportValue>", $1, "</ImportValue></Import>\n"); }
	;

/* Assembly-level attribute statements */

global_attribute_statements:
	global_attribute_statement
	| global_attribute_statements global_attribute_statement
		{ $$ = J($1, $2); }
	;

global_attribute_statement:
	'<' global_attribute_list '>' comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<GlobalAttributeCollection", LN, ">", $2, $4, "</GlobalAttributeCollection>", $5, "\n"); }
	/* A bad assembly attribute (a Module: target, say) drops the line. */
	| '<' error comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("global attribute list", "end of line"), $3, $4); }
	;

global_attribute_list:
	global_attribute
	| global_attribute_list ',' global_attribute
		{ $$ = J($1, $3); }
	;

global_attribute:
	identifier ':' attribute
		{ $$ = J("<GlobalAttribute><AttributeType>", $1, "</AttributeType>", $3, "</GlobalAttribute>\n"); }
	;

/* Dispatch of member and type declarations */

member_declaration:
	constant_member_declaration
	| event_member_declaration
	| custom_event_declaration
	| external_method_member_declaration
	| operator_member_declaration
	| function_member_declaration
	| property_member_declaration
	| sub_member_declaration
	| variable_member_declaration
	;

type_declaration:
	class_type_declaration
	| delegate_type_declaration
	| interface_type_declaration
	| struct_type_declaration
	| enum_type_declaration
	;

/* Namespaces; only namespaces, modules and types stand at this level */

root_namespace_declaration:
	namespace_member_declarations_opt
		{ $$ = J("<RootNamespaceDeclaration><MemberCollection>", $1, "</MemberCollection></RootNamespaceDeclaration>"); }
	;

namespace_declaration:
	NAMESPACE qualified_identifier opening_comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt namespace_member_declarations_opt END_NAMESPACE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J("<NamespaceDeclaration><Namespace>", $2, "</Namespace>", $3, "<MemberCollection>", $4, $5, "</MemberCollection>", $7, "</NamespaceDeclaration>", $8, "\n"); }
	/* A bad namespace header loses the whole namespace up to its End line. */
	| NAMESPACE error END_NAMESPACE comment_opt_statement_terminator preprocessor_directive_or_comment_lines_opt
		{ $$ = J(internal_error_element("Namespace", "end of namespace"), $4, $5); }
	;

namespace_member_declarations_opt:
	namespace_member_declarations
	| %empty
		{ $$ = J(""); }
	;

namespace_member_declarations:
	namespace_member_declaration
	| namespace_member_declarations namespace_member_declaration
		{ $$ = J($1, $2); }
	;

namespace_member_declaration:
	namespace_declaration
	| module_declaration
	| type_declaration
	;

