#!/usr/bin/env python3
"""The cross-checks find each kind of drift: actions against schema, reference against schema and golden cases."""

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
  <define name="positions"><optional><attribute name="start" ns="urn:quilvane:positions"><text/></attribute></optional></define>
  <define name="Root">
    <element name="Root"><ref name="positions"/><ref name="lineNumber"/>
      <element name="Arg"><ref name="positions"/><attribute name="Type"><choice><value>A</value><value>B</value></choice></attribute></element>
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
            ('<element name="Unused"><ref name="positions"/><empty/></element>', "",
             "the schema declares <Unused>, which no action writes"),
            ('<element name="Arg"><attribute name="Type"><value>A</value></attribute></element>', "",
             "the schema's <Arg> does not take the position attributes"),
            ("", "<Arg Type='C'/>", "the actions write Arg/@Type='C', which the schema does not allow"),
            ("", "<Arg Type='A' Kind='x'/>", "the actions write Arg/@Kind, which the schema lacks"),
            ('<element name="Arg"><ref name="positions"/><attribute name="Size"><text/></attribute></element>', "",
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


DOC = """# Reference

- **Root** — the root.
  Attributes: `LineNumber`
  Children: `Arg`
- **Arg** — an argument.
  Attributes: `Type=A|B`
  Children: `nothing`

```vb
Arg A
```

```xml
<Root LineNumber='1'><Arg Type='A'/>
```
"""


class ReferenceCheck(unittest.TestCase):
    def run_check(self, doc):
        with tempfile.TemporaryDirectory() as tmp:
            schema = os.path.join(tmp, "s.rng")
            with open(schema, "w") as f:
                f.write(SCHEMA.replace("@EXTRA@", ""))
            os.makedirs(os.path.join(tmp, "golden", "area"))
            with open(os.path.join(tmp, "golden", "area", "case.vb"), "w") as f:
                f.write("Arg A\n")
            with open(os.path.join(tmp, "golden", "area", "case.xml"), "w") as f:
                f.write("<Root LineNumber='1'><Arg Type='A'/></Root>\n")
            path = os.path.join(tmp, "doc.md")
            with open(path, "w") as f:
                f.write(doc)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = vocabulary.check_doc(path, schema, os.path.join(tmp, "golden"))
            return status, out.getvalue()

    def test_matching_reference_passes(self):
        self.assertEqual(self.run_check(DOC), (0, ""))

    def test_each_kind_of_drift_is_named(self):
        cases = [
            ("- **Arg** — an argument.\n  Attributes: `Type=A|B`\n  Children: `nothing`\n", "", "no entry for <Arg>"),
            ("Children: `Arg`", "Children: `Arg*`", "the entry of <Root> says"),
            ("Type=A|B", "Type=A", "the entry of <Arg> says"),
            ("Arg A\n```", "Arg B\n```", "no golden case holds the example"),
            ("<Arg Type='A'/>\n```", "<Arg Type='B'/>\n```", "no golden case holds the example"),
            ("```xml\n<Root LineNumber='1'><Arg Type='A'/>", "```xml\n<Root LineNumber='1'>", "no example shows <Arg>"),
            ("- **Root**", "- *stray* — no such pattern.\n- **Root**",
             "the entry stray is neither an element nor a pattern"),
        ]
        for old, new, message in cases:
            with self.subTest(message=message):
                self.assertIn(old, DOC)
                status, out = self.run_check(DOC.replace(old, new))
                self.assertEqual(status, 1)
                self.assertIn(message, out)


if __name__ == "__main__":
    unittest.main()
