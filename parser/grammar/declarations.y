/* Declarations of the translator's grammar: the tokens with their scanner
   codes, the operator precedences and the start symbol.  The rule files
   follow this one in a fixed order, each holding its rules in rule order.

   Every symbol's value is a record whose slot 0 is its text; the tag <text>
   names that slot, so that $$ and $k are texts and $<tok>k is a token's
   whole record. */

%start start

/* Named tokens, in code order. */
%token <text> INTEGRAL_LITERAL 257
%token <text> HEXADECIMAL_LITERAL 258
%token <text> OCTAL_LITERAL 259
%token <text> FLOATING_POINT_LITERAL 260
%token <text> STRING_LITERAL 261
%token <text> CHARACTER_LITERAL 262
%token <text> DATE_LITERAL 263
%token <text> COMMENT 264
%token <text> CONST_DIRECTIVE 265
%token <text> IF_DIRECTIVE 266
%token <text> ELSE_IF_DIRECTIVE 267
%token <text> ELSE_DIRECTIVE 268
%token <text> END_IF_DIRECTIVE 269
%token <text> REGION_DIRECTIVE 270
%token <text> END_REGION_DIRECTIVE 271
%token <text> IDENTIFIER 272
%token <text> UNKNOWN_TOKEN 273
%token <text> END_ADDHANDLER 274
%token <text> END_EVENT 275
%token <text> END_REMOVEHANDLER 276
%token <text> END_RAISEEVENT 277
%token <text> END_TRY 278
%token <text> END_WHILE 279
%token <text> END_SELECT 280
%token <text> END_IF 281
%token <text> END_SYNCLOCK 282
%token <text> END_WITH 283
%token <text> END_SET 284
%token <text> END_GET 285
%token <text> END_PROPERTY 286
%token <text> END_SUB 287
%token <text> END_FUNCTION 288
%token <text> END_OPERATOR 289
%token <text> END_CLASS 290
%token <text> END_INTERFACE 291
%token <text> END_MODULE 292
%token <text> END_STRUCTURE 293
%token <text> END_USING 294
%token <text> END_ENUM 295
%token <text> END_NAMESPACE 296
%token <text> ON_ERROR 297
%token <text> PROTECTED_FRIEND 298
%token <text> CARET_EQUAL 299
%token <text> STAR_EQUAL 300
%token <text> FORWARD_SLASH_EQUAL 301
%token <text> BACK_SLASH_EQUAL 302
%token <text> PLUS_EQUAL 303
%token <text> MINUS_EQUAL 304
%token <text> AMPERSAND_EQUAL 305
%token <text> COLON_EQUAL 306
%token <text> LINE_TERMINATOR 307
%token <text> ADDHANDLER 308
%token <text> ADDRESSOF 309
%token <text> ALIAS 310
%token <text> AND 311
%token <text> ANDALSO 312
%token <text> ANSI 313
%token <text> AS 314
%token <text> AUTO 315
%token <text> BOOLEAN 316
%token <text> BYREF 317
%token <text> BYTE 318
%token <text> BYVAL 319
%token <text> CALL 320
%token <text> CASE 321
%token <text> CATCH 322
%token <text> CBOOL 323
%token <text> CBYTE 324
%token <text> CCHAR 325
%token <text> CDATE 326
%token <text> CDEC 327
%token <text> CDBL 328
%token <text> CHAR 329
%token <text> CINT 330
%token <text> CLASS 331
%token <text> CLNG 332
%token <text> COBJ 333
%token <text> CONST 334
%token <text> CONTINUE 335
%token <text> CSBYTE 336
%token <text> CSHORT 337
%token <text> CSNG 338
%token <text> CSTR 339
%token <text> CTYPE 340
%token <text> CUINT 341
%token <text> CULNG 342
%token <text> CUSHORT 343
%token <text> CUSTOM 344
%token <text> DATE 345
%token <text> DECIMAL 346
%token <text> DECLARE 347
%token <text> DEFAULT 348
%token <text> DELEGATE 349
%token <text> DIM 350
%token <text> DIRECTCAST 351
%token <text> DO 352
%token <text> DOUBLE 353
%token <text> EACH 354
%token <text> ELSE 355
%token <text> ELSEIF 356
%token <text> END 357
%token <text> ENUM 358
%token <text> ERASE 359
%token <text> ERROR 360
%token <text> EVENT 361
%token <text> EXIT 362
%token <text> FALSE 363
%token <text> FINALLY 364
%token <text> FOR 365
%token <text> FRIEND 366
%token <text> FUNCTION 367
%token <text> GET 368
%token <text> GETTYPE 369
%token <text> GOTO 370
%token <text> HANDLES 371
%token <text> IF 372
%token <text> IMPLEMENTS 373
%token <text> IMPORTS 374
%token <text> IN 375
%token <text> INHERITS 376
%token <text> INTEGER 377
%token <text> INTERFACE 378
%token <text> IS 379
%token <text> ISNOT 380
%token <text> LET 381
%token <text> LIB 382
%token <text> LIKE 383
%token <text> LONG 384
%token <text> LOOP 385
%token <text> ME 386
%token <text> MOD 387
%token <text> MODULE 388
%token <text> MUSTINHERIT 389
%token <text> MUSTOVERRIDE 390
%token <text> MYBASE 391
%token <text> MYCLASS 392
%token <text> NAMESPACE 393
%token <text> NEW 394
%token <text> NEXT 395
%token <text> NOT 396
%token <text> NOTHING 397
%token <text> NOTINHERITABLE 398
%token <text> NOTOVERRIDABLE 399
%token <text> OBJECT 400
%token <text> OF 401
%token <text> ON 402
%token <text> OPERATOR 403
%token <text> OPTION 404
%token <text> OPTIONAL 405
%token <text> OR 406
%token <text> ORELSE 407
%token <text> OVERLOADS 408
%token <text> OVERRIDABLE 409
%token <text> OVERRIDES 410
%token <text> PARAMARRAY 411
%token <text> PARTIAL 412
%token <text> PRESERVE 413
%token <text> PRIVATE 414
%token <text> PROPERTY 415
%token <text> PROTECTED 416
%token <text> PUBLIC 417
%token <text> RAISEEVENT 418
%token <text> READONLY 419
%token <text> REDIM 420
%token <text> REM 421
%token <text> REMOVEHANDLER 422
%token <text> RESUME 423
%token <text> RETURN 424
%token <text> SBYTE 425
%token <text> SELECT 426
%token <text> SET 427
%token <text> SHADOWS 428
%token <text> SHARED 429
%token <text> SHORT 430
%token <text> SINGLE 431
%token <text> STATIC 432
%token <text> STEP 433
%token <text> STOP 434
%token <text> STRING 435
%token <text> STRUCTURE 436
%token <text> SUB 437
%token <text> SYNCLOCK 438
%token <text> THEN 439
%token <text> THROW 440
%token <text> TO 441
%token <text> TRUE 442
%token <text> TRY 443
%token <text> TRYCAST 444
%token <text> TYPEOF 445
%token <text> UINTEGER 446
%token <text> ULONG 447
%token <text> UNICODE 448
%token <text> UNTIL 449
%token <text> USHORT 450
%token <text> USING 451
%token <text> VARIANT 452
%token <text> WHEN 453
%token <text> WHILE 454
%token <text> WITH 455
%token <text> WITHEVENTS 456
%token <text> WRITEONLY 457
%token <text> XOR 458
%token <text> WIDENING 459
%token <text> NARROWING 460

/* The remaining terminals, introduced in this order so that their symbol
   numbers (and with them the order of names in the expected-token lists of
   syntax error messages) are fixed. */
%token <text> '=' '<' '>'
%token <text> NOT_EQUAL 461 LESS_THAN_EQUAL 462 GREATER_THAN_EQUAL 463
%token <text> IS_EXPRESSION 464 ISNOT_EXPRESSION 465
%token <text> SHIFT_LEFT 466 SHIFT_RIGHT 467
%token <text> '&' '+' '-' '\\' '*' '/'
%token <text> UNARY 468
%token <text> '^' '.' '!'
%token <text> LOWER_THAN_ELSE 469
%token <text> ',' '(' ')' ':'
%token <text> IS_FALSE 470 "IsFalse"
%token <text> IS_TRUE 471 "IsTrue"
%token <text> '{' '}'

/* Operators, loosest first; every binary operator groups from the left.
   UNARY is the precedence of prefix '+' and '-', IS_EXPRESSION and
   ISNOT_EXPRESSION that of Is and IsNot between two expressions. */
%left XOR
%left OR ORELSE
%left AND ANDALSO
%precedence NOT
%left '=' '<' '>' NOT_EQUAL LESS_THAN_EQUAL GREATER_THAN_EQUAL IS_EXPRESSION ISNOT_EXPRESSION LIKE
%left SHIFT_LEFT SHIFT_RIGHT
%left '&'
%left '+' '-'
%left MOD
%left '\\'
%left '*' '/'
%precedence UNARY
%left '^'

/* A single-line If without Else ranks below ELSE, so an ELSE that follows
   is shifted and belongs to the innermost single-line If. */
%precedence LOWER_THAN_ELSE
%precedence ELSE

/* The conflicts that the tables resolve on purpose: a '.' after a
   qualified_identifier continues the name and a ',' after declarators with
   implied types continues the group (shifts); a parenthesised (Of ...) list
   is a generic_type_opt and a lone identifier statement a label (the earlier
   rule wins).  The build checks the counts:
   expect 2 shift/reduce, 14 reduce/reduce */

/* Nonterminals, in the order of their first use in the rules.  The
   generator accepts $<tok>k only in a grammar whose symbols all carry a tag,
   so every nonterminal needs its entry here (it names a missing one). */
%type <text> start source identifier identifier_or_keyword keyword literal
%type <text> boolean_literal attributes_opt attributes_list attributes attribute_list
%type <text> attribute type_name generic_type_opt attribute_arguments_opt
%type <text> attribute_arguments attribute_positional_argument_list
%type <text> attribute_named_argument_list constant_expression
%type <text> attribute_named_argument type_names generic_type_name_opt
%type <text> qualified_identifier simple_type_name type_name_rank_list_list_opt
%type <text> generic_list rank_list_list simple_type numeric_type integral_type
%type <text> rank_list rank_list_count preprocessor_directive_or_comment_lines_opt
%type <text> option_directives_opt imports_directives_opt global_attribute_statements
%type <text> root_namespace_declaration preprocessor_directive_or_comment_lines
%type <text> preprocessor_directive_or_comment_line preprocessor_directive
%type <text> comment_opt_statement_terminator expression
%type <text> opening_comment_opt_statement_terminator comment_opt_line_terminator
%type <text> option_directives option_directive option_directive_setting
%type <text> imports_directives imports_directive imports_clauses imports_clause
%type <text> global_attribute_statement global_attribute_list global_attribute
%type <text> member_declaration constant_member_declaration event_member_declaration
%type <text> custom_event_declaration external_method_member_declaration
%type <text> operator_member_declaration function_member_declaration
%type <text> property_member_declaration sub_member_declaration
%type <text> variable_member_declaration type_declaration class_type_declaration
%type <text> delegate_type_declaration interface_type_declaration
%type <text> struct_type_declaration enum_type_declaration
%type <text> namespace_member_declarations_opt namespace_declaration
%type <text> namespace_member_declarations namespace_member_declaration
%type <text> module_declaration common_modifiers_opt as_integral_type_name_opt
%type <text> enum_member_declarations_opt enum_member_declarations
%type <text> enum_member_declaration equal_constant_expression_opt
%type <text> type_implements_clauses_opt struct_member_declarations_opt
%type <text> type_implements_clauses type_implements_clause
%type <text> struct_member_declarations struct_member_declaration
%type <text> shared_constructor_declaration class_base_opt
%type <text> class_member_declarations_opt generic_type_list generic_type
%type <text> generic_list_list class_base class_member_declarations
%type <text> class_member_declaration constructor_declaration access_modifier_opt
%type <text> module_member_declarations_opt module_member_declarations
%type <text> module_member_declaration interface_bases_opt
%type <text> interface_member_declarations_opt interface_bases interface_base
%type <text> interface_member_declarations interface_member_declaration
%type <text> paren_formal_parameter_list_opt_paren_opt handles_or_implements_opt
%type <text> as_attributes_opt_type_name_opt as_type_name_opt implements_clause_opt
%type <text> common_modifiers_opt_mustoverride common_modifiers common_modifier
%type <text> access_modifier other_modifier block_opt overloadable_operator_opt
%type <text> conversion_type_modifier_opt conversion_type_modifiers handles_clause
%type <text> implements_clause charset_modifier_opt library_clause alias_clause_opt
%type <text> charset_modifier paren_formal_parameter_list_opt_paren
%type <text> formal_parameter_list_opt formal_parameter_list formal_parameter
%type <text> parameter_modifiers_opt parameter_modifiers parameter_modifier
%type <text> implements_list interface_member_specifier
%type <text> interface_member_specifier_body qualified_generic_type_identifier
%type <text> handled_event_list event_member_specifier me_expression
%type <text> parameter_list_or_type event_accessor_declarations
%type <text> AddHandler_declaration RemoveHandler_declaration RaiseEvent_declaration
%type <text> dim_opt withevents_opt declarators variable_initializer
%type <text> array_element_initializer delegate_argument_expression
%type <text> variable_initializer_list property_accessor_declarations
%type <text> property_get_declaration property_set_declaration using_block_statement
%type <text> block statement_line statement_line_body label_name
%type <text> colon_separated_statements non_terminated_statement line_if_statement
%type <text> array_handling_statement control_flow_statement forward_constructor
%type <text> invocation_statement add_handler_statement remove_handler_statement
%type <text> raise_event_statement select_statement sync_lock_statement
%type <text> with_statement local_declaration_statement assignment_statement
%type <text> loop_statement exception_handling_statement block_if_statement
%type <text> local_modifier declarator declarator_implied_type_names
%type <text> argument_list_list equal_variable_initializer_opt argument_list_opt
%type <text> declarator_implied_type_name assignment_statement_body
%type <text> variable_expression assignment_operator forward_constructor_body
%type <text> handler_arguments event_expression argument_expression
%type <text> invocation_statement_body index_or_invocation_expression
%type <text> local_variable_or_member_access_expression boolean_condition then_opt
%type <text> else_if_clauses_opt else_clause_opt boolean_expression else_if_clauses
%type <text> else_if_clause else_clause line_if_body case_opt case_clauses
%type <text> case_else_clause_opt case_clause case_expressions case_expression is_opt
%type <text> comparison_operator isNot_opt case_else_clause for_each_statement
%type <text> for_statement do_loop_statement while_statement
%type <text> while_or_until_expression loop_control_variable step_opt
%type <text> variable_expressions_opt variable_expression_opt
%type <text> structured_exception_statement unstructured_exception_statement
%type <text> throw_statement try_statement expression_opt catch_statements_opt
%type <text> finally_statement_opt finally_statement catch_statements catch_statement
%type <text> identifier_as_type_name_opt when_boolean_condition_opt error_statement
%type <text> on_error_statement resume_statement erase_statement redim_statement
%type <text> variable_expressions redim_clauses redim_clause
%type <text> index_or_invocation_expression_or_redim_clause_body argument_list
%type <text> argument_list_body positional_argument_list named_argument_list
%type <text> positional_argument named_argument cast_expression new_expression
%type <text> operator_expression simple_expression indexable_expression
%type <text> meta_type_expression parenthesized_expression literal_expression
%type <text> isable_expression dictionary_access_expression
%type <text> invocation_target_expression operable_expression is_operator_expression
%type <text> isNot_operator_expression typeof_is_operator_expression
%type <text> typeof_isNot_operator_expression cast_expression_body cast_target
%type <text> dictionary_access_expression_body event_expression_body
%type <text> invocation_target_expression_body new_expression_body
%type <text> unary_operator_expression_body binary_operator_expression_body

%%
