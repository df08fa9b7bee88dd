#!/usr/bin/env python3
"""The vocabulary the grammar actions can write, and its cross-check with the schema.

    vocabulary.py SOURCE...                    lists every element and attribute
    vocabulary.py --check SCHEMA SOURCE...     fails when the schema and the sources differ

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


def check(schema_path, paths):
    written = vocabulary(paths)
    declared = schema_vocabulary(schema_path)
    problems = []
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


def main(argv):
    if len(argv) >= 3 and argv[0] == "--check":
        return check(argv[1], argv[2:])
    if not argv or argv[0].startswith("--"):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    for name, attributes in sorted(vocabulary(argv).items()):
        parts = [name] + [a + ("=" + "|".join(sorted(v)) if v else "") for a, v in sorted(attributes.items())]
        print(" ".join(parts))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
