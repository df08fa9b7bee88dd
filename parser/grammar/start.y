/*
 * The start rule: the whole file becomes the SourceFile document.
 */

start:
	source
		{ output_text = J("<SourceFile ", LN, ">", $1, "</SourceFile>\n"); }
	;

