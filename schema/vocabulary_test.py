#!/usr/bin/env python3
"""The cross-check finds each kind of drift between actions and schema."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vocabulary  # noqa: E402

SCHEMA = """<grammar xmlns="http://relaxng.org/ns/structure/1.0">
  <start><ref name="Root"/></start>
  <define name="lineNumber"><attribute name="LineNumber"><text/></attribute></define>
  <define name="Root">
    <element name="Root"><ref name="lineNumber"/>
      <element name="Arg"><attribute name="Type"><choice><value>A</value><value>B</value></choice></attribute></element>
      @EXTRA@
    </element>
  </define>
</grammar>"""

# A rule set like the grammar's: an action in braces, a '{' token in a rule,
# and a comment with braces and quotes in it.
GRAMMAR = """
root:
	'{' arg '}'
		{ $$ = J("<Root", LN, ">", $2, "</Root>"); }
	/* not an action: { "<Bogus>" } it's a comment */
	;
arg:
	%empty
		{ $$ = J("<Arg Type='A'/>"); }
	| arg
		{ $$ = J("<Arg Type='B'/>@EXTRA@"); }
	;
"""


class CrossCheck(unittest.TestCase):
    def run_check(self, schema_extra, grammar_extra):
        with tempfile.TemporaryDirectory() as tmp:
            schema = os.path.join(tmp, "s.rng")
            grammar = os.path.join(tmp, "g.y")
            with open(schema, "w") as f:
                f.write(SCHEMA.replace("@EXTRA@", schema_extra))
            with open(grammar, "w") as f:
                f.write(GRAMMAR.replace("@EXTRA@", grammar_extra))
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = vocabulary.check(schema, [grammar])
            return status, out.getvalue()

    def test_matching_vocabulary_passes(self):
        self.assertEqual(self.run_check("", ""), (0, ""))

    def test_each_kind_of_drift_is_named(self):
        cases = [
            ("", "<Extra/>", "the actions write <Extra>, which the schema lacks"),
            ('<element name="Unused"><empty/></element>', "", "the schema declares <Unused>, which no action writes"),
            ("", "<Arg Type='C'/>", "the actions write Arg/@Type='C', which the schema does not allow"),
            ("", "<Arg Type='A' Kind='x'/>", "the actions write Arg/@Kind, which the schema lacks"),
            ('<element name="Arg"><attribute name="Size"><text/></attribute></element>', "",
             "the schema declares Arg/@Size, which no action writes"),
        ]
        for schema_extra, grammar_extra, message in cases:
            with self.subTest(message=message):
                status, out = self.run_check(schema_extra, grammar_extra)
                self.assertEqual(status, 1)
                self.assertIn(message, out)

    def test_line_number_comes_from_the_ln_piece(self):
        with tempfile.TemporaryDirectory() as tmp:
            grammar = os.path.join(tmp, "g.y")
            with open(grammar, "w") as f:
                f.write(GRAMMAR.replace("@EXTRA@", ""))
            self.assertEqual(vocabulary.vocabulary([grammar])["Root"], {"LineNumber": set()})


if __name__ == "__main__":
    unittest.main()
