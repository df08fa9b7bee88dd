#!/usr/bin/env python3
"""The vocabulary the grammar actions can write, and its cross-check with the schema.

    vocabulary.py SOURCE...                    lists every element and attribute
    vocabulary.py --check SCHEMA SOURCE...     fails when the schema and the sources differ
    vocabulary.py --check-doc DOC SCHEMA GOLDEN_DIR
                                               fails when the reference DOC and the schema
                                               differ, or an example is not a golden case's

SOURCEs are grammar files (*.y, whose rule actions are read) and C++ files of
the helpers the actions call (whose string literals are read).  A start tag
is found in the text the literals of one action (or one helper file) spell
when joined in order; LN and line_number() stand for the LineNumber attribute,
every other piece for unknown text.
"""

import re
import sys
import xml.etree.ElementTree as ET

RNG = "{http://relaxng.org/ns/structure/1.0}"
# The define of the position attributes, which every element takes; they
# are written by the document writer, not by the actions.
POSITIONS = "positions"
HOLE = "\0"
LINE_NUMBER = " LineNumber='0' "

TOKEN = re.compile(
    r'''/\*.*?\*/|//[^\n]*|"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*'|line_number\(\)|[A-Za-z_]\w*|[{}]|[^"'{}/A-Za-z_]+|/''',
    re.S)
START_TAG = re.compile(r"<([A-Za-z][A-Za-z0-9]*)([^<>]*)")
ATTRIBUTE = re.compile(r"""(?:^|[\s\0])([A-Za-z][A-Za-z0-9]*)\s*=\s*(?:'([^'\0]*)'|"([^"\0]*)")?""")


def unquote(literal):
    body = literal[1:-1]
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), body)


def spelt(tokens):
    """The text a run of tokens spells: literals as written, LN as the
    attribute, anything else as a hole."""
    out = []
    for tok in tokens:
        if tok.startswith('"'):
            out.append(unquote(tok))
        elif tok in ("LN", "line_number()"):
            out.append(LINE_NUMBER)
        elif not (tok.startswith("/*") or tok.startswith("//") or tok.isspace()):
            out.append(HOLE)
    return "".join(out)


def action_texts(source):
    """The spelt text of every braced action of a grammar file."""
    texts, depth, current = [], 0, []
    for tok in TOKEN.findall(source):
        if tok == "{":
            depth += 1
            if depth == 1:
                current = []
                continue
        elif tok == "}" and depth > 0:
            depth -= 1
            if depth == 0:
                texts.append(spelt(current))
                continue
        if depth > 0:
            current.append(tok)
    return texts


def vocabulary(paths):
    """{element: {attribute: set of fixed values}} written by the sources."""
    found = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            source = f.read()
        texts = action_texts(source) if path.endswith(".y") else [spelt(TOKEN.findall(source))]
        for text in texts:
            for tag in START_TAG.finditer(text):
                attributes = found.setdefault(tag.group(1), {})
                for attr in ATTRIBUTE.finditer(tag.group(2)):
                    values = attributes.setdefault(attr.group(1), set())
                    value = attr.group(2) if attr.group(2) is not None else attr.group(3)
                    if value is not None and attr.group(1) != "LineNumber":
                        values.add(value)
    return found


def schema_vocabulary(path):
    """{element: {attribute: set of allowed values}} the schema declares;
    attributes of a define referred to inside an element count for it."""
    root = ET.parse(path).getroot()
    defines = {d.get("name"): d for d in root.iter(RNG + "define")}

    def attributes_of(node, seen):
        out = {}
        for child in node:
            if child.tag == RNG + "element":
                continue
            if child.tag == RNG + "attribute":
                values = out.setdefault(child.get("name"), set())
                values.update(v.text for v in child.iter(RNG + "value"))
                for ref in child.iter(RNG + "ref"):
                    values.update(v.text for v in defines[ref.get("name")].iter(RNG + "value"))
                continue
            if child.tag == RNG + "ref" and child.get("name") == POSITIONS:
                continue
            if child.tag == RNG + "ref" and child.get("name") not in seen:
                sub = attributes_of(defines[child.get("name")], seen | {child.get("name")})
            else:
                sub = attributes_of(child, seen)
            for name, values in sub.items():
                out.setdefault(name, set()).update(values)
        return out

    found = {}
    for element in root.iter(RNG + "element"):
        attributes = found.setdefault(element.get("name"), {})
        for name, values in attributes_of(element, frozenset()).items():
            attributes.setdefault(name, set()).update(values)
    return found


def positionless_elements(path):
    """The elements of the schema whose first child is not the ref to the
    position attributes."""
    root = ET.parse(path).getroot()
    missing = []
    for element in root.iter(RNG + "element"):
        kids = list(element)
        if not kids or kids[0].tag != RNG + "ref" or kids[0].get("name") != POSITIONS:
            missing.append(element.get("name"))
    return sorted(set(missing))


def check(schema_path, paths):
    written = vocabulary(paths)
    declared = schema_vocabulary(schema_path)
    problems = []
    for name in positionless_elements(schema_path):
        problems.append(f"the schema's <{name}> does not take the position attributes (ref {POSITIONS})")
    for name in sorted(written.keys() - declared.keys()):
        problems.append(f"the actions write <{name}>, which the schema lacks")
    for name in sorted(declared.keys() - written.keys()):
        problems.append(f"the schema declares <{name}>, which no action writes")
    for name in sorted(written.keys() & declared.keys()):
        for attr in sorted(written[name].keys() - declared[name].keys()):
            problems.append(f"the actions write {name}/@{attr}, which the schema lacks")
        for attr in sorted(declared[name].keys() - written[name].keys()):
            problems.append(f"the schema declares {name}/@{attr}, which no action writes")
        for attr in sorted(written[name].keys() & declared[name].keys()):
            for value in sorted(written[name][attr] - declared[name][attr]):
                problems.append(f"the actions write {name}/@{attr}='{value}', which the schema does not allow")
    for problem in problems:
        print("vocabulary: " + problem)
    return 1 if problems else 0


# The reference: every element's entry with its attributes and children as
# the schema gives them, every shared pattern's entry, and examples that are
# pieces of golden cases.

def content_models(schema_path):
    """({element: [(attributes, children)]}, {pattern: model}) in schema order."""
    root = ET.parse(schema_path).getroot()
    defines = {d.get("name"): d for d in root.iter(RNG + "define")}

    def single_element(name):
        kids = list(defines[name])
        return kids[0].get("name") if len(kids) == 1 and kids[0].tag == RNG + "element" else None

    def seq(nodes):
        return ", ".join(m for m in (model(n) for n in nodes) if m)

    def wrapped(node):
        inner = seq(list(node))
        simple = re.fullmatch(r"[\w.]+|\(.*\)", inner) and not (inner.startswith("(") and "), (" in inner)
        return inner if simple else "(" + inner + ")"

    def model(node):
        tag = node.tag[len(RNG):]
        if tag == "element":
            return node.get("name")
        if tag == "ref":
            if node.get("name") in ("lineNumber", POSITIONS):
                return ""
            return single_element(node.get("name")) or node.get("name")
        if tag == "group":
            return wrapped(node) if len(list(node)) > 1 else seq(list(node))
        if tag in ("optional", "zeroOrMore", "oneOrMore"):
            return wrapped(node) + {"optional": "?", "zeroOrMore": "*", "oneOrMore": "+"}[tag]
        if tag == "choice":
            return "(" + " | ".join(model(c) or "nothing" for c in node) + ")"
        if tag == "text":
            return "text"
        if tag == "data":
            return node.get("type")
        if tag == "value":
            return node.text
        if tag == "attribute":
            return "@" + attribute_text(node)
        return ""  # empty

    def attribute_text(attr):
        values = [v.text for v in attr.iter(RNG + "value")]
        for ref in attr.iter(RNG + "ref"):
            values += [v.text for v in defines[ref.get("name")].iter(RNG + "value")]
        return attr.get("name") + ("=" + "|".join(dict.fromkeys(values)) if values else "")

    # The attributes every instance has; one that belongs to a branch of a
    # choice is written in the children, as @name=value.
    def attributes(element):
        out = []
        for child in element:
            if child.tag == RNG + "ref" and child.get("name") == "lineNumber":
                out.append("LineNumber")
            elif child.tag == RNG + "attribute":
                out.append(attribute_text(child))
        return ", ".join(out)

    def children(element):
        return seq([c for c in element if c.tag != RNG + "attribute"]) or "nothing"

    elements, patterns = {}, {}
    for element in root.iter(RNG + "element"):
        variants = elements.setdefault(element.get("name"), [])
        variant = (attributes(element), children(element))
        if variant not in variants:
            variants.append(variant)
    for name, define in defines.items():
        if name not in ("lineNumber", POSITIONS) and not single_element(name):
            patterns[name] = seq(list(define))
    return elements, patterns


def doc_entries(text):
    """{name: [following indented lines]} of the reference's entries."""
    entries, current = {}, None
    for line in text.splitlines():
        m = re.match(r"- \*\*(\w+)\*\* — ", line) or re.match(r"- \*(\w+)\* — ", line)
        if m:
            current = entries.setdefault(m.group(1), [])
        elif current is not None and line.startswith("  "):
            current.append(line.strip())
        else:
            current = None
    return entries


def doc_examples(text):
    """[(vb, xml)] of the reference's example pairs."""
    blocks = re.findall(r"^```(vb|xml)\n(.*?)^```$", text, re.M | re.S)
    pairs = []
    for (kind, body), (next_kind, next_body) in zip(blocks, blocks[1:] + [("", "")]):
        if kind == "vb" and next_kind == "xml":
            pairs.append((body, next_body))
    return pairs, [body for kind, body in blocks if kind == "xml"]


def expected_lines(variants):
    """The entry's Attributes and Children lines; an element of several
    shapes has one Children line per shape, its attributes written in it."""
    if len(variants) == 1:
        attrs, children = variants[0]
        return ([f"Attributes: `{attrs}`"] if attrs else []) + [f"Children: `{children}`"]
    return [f"Children: `{', '.join('@' + a for a in attrs.split(', ') if a) + (', ' if attrs else '') + children}`"
            for attrs, children in variants]


def check_doc(doc_path, schema_path, golden_dir):
    import glob
    import os
    with open(doc_path, encoding="utf-8") as f:
        text = f.read()
    elements, patterns = content_models(schema_path)
    entries = doc_entries(text)
    problems = []
    for name, variants in elements.items():
        want = expected_lines(variants)
        got = [l for l in entries.get(name, []) if l.startswith(("Attributes:", "Children:"))]
        if name not in entries:
            problems.append(f"no entry for <{name}>; it needs " + " / ".join(want))
        elif got != want:
            problems.append(f"the entry of <{name}> says {got}, the schema {want}")
    for name, model in patterns.items():
        want = [f"Stands for: `{model}`"]
        got = [l for l in entries.get(name, []) if l.startswith("Stands for:")]
        if got != want:
            problems.append(f"the entry of pattern {name} says {got}, the schema {want}")
    for name in sorted(entries.keys() - elements.keys() - patterns.keys()):
        problems.append(f"the entry {name} is neither an element nor a pattern of the schema")
    pairs, xml_blocks = doc_examples(text)
    cases = []
    for vb in sorted(glob.glob(os.path.join(golden_dir, "*", "*.vb"))):
        with open(vb, encoding="utf-8", errors="surrogateescape") as f:
            source = f.read()
        xml = vb[:-3] + ".xml"
        with open(xml, encoding="utf-8", errors="surrogateescape") as f:
            cases.append((source, f.read()))
    for vb, xml in pairs:
        if not any(vb in source and xml.rstrip("\n") in document for source, document in cases):
            problems.append("no golden case holds the example\n" + vb + xml)
    shown = set()
    for xml in xml_blocks:
        shown.update(START_TAG_NAME.findall(xml))
    for name in elements:
        if name not in shown:
            problems.append(f"no example shows <{name}>")
    for problem in problems:
        print("vocabulary.md: " + problem)
    return 1 if problems else 0


START_TAG_NAME = re.compile(r"<([A-Za-z][A-Za-z0-9]*)")


def main(argv):
    if len(argv) >= 3 and argv[0] == "--check":
        return check(argv[1], argv[2:])
    if len(argv) == 4 and argv[0] == "--check-doc":
        return check_doc(argv[1], argv[2], argv[3])
    if not argv or argv[0].startswith("--"):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    for name, attributes in sorted(vocabulary(argv).items()):
        parts = [name] + [a + ("=" + "|".join(sorted(v)) if v else "") for a, v in sorted(attributes.items())]
        print(" ".join(parts))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
