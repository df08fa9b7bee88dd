#!/usr/bin/env python3
"""Fails when a folder includes a layer it must not.

The layers, lowest first: runtime/ -> scanner/ -> parser/ -> api/ ->
{host/, cli/, python/}.  A folder includes its own headers and those of
lower layers.  The front ends (cli/, python/, host/) and bench/ reach the
library through the public header <quilvane/quilvane.h>; the headers listed
in ALLOWED below are the only others, each with its reason (host/ uses
api/translation.h, the library's one internal header for the translator
class).

Usage: check_layers.py <source root>; prints each crossing as
file:line: reason, exits 1 if there is any.  check_layers.py --self-test
runs the check on a small tree of its own, with and without crossings.
"""

import os
import re
import sys
import tempfile
from pathlib import Path

LIBRARY = ["runtime", "scanner", "parser", "api"]
FRONT_ENDS = ["host", "cli", "python", "bench"]
PUBLIC = "quilvane/quilvane.h"
# Installed with the public header, which includes it, and so public too; it
# lives in the lowest layer that uses it (parser/include/quilvane/).
SHARED = {"quilvane/options.h": "parser"}

# What each front end may include of the library besides the public header,
# each with its reason.
RUN = ("quilvane/run.h", "reading an input within the limits and the memory budget, shared "
       "by the front ends; built into the library, not installed")
ALLOWED = {
    "host": dict([("api/translation.h", "the translator class keeps a context of its own"), RUN]),
    "cli": dict([RUN]),
    "python": dict([RUN]),
}

# Crossings that stay, each with its reason (file, included header).
EXCEPTIONS = {}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".l", ".y", ".m4", ".inc")


def layer_of(folder):
    if folder in LIBRARY:
        return LIBRARY.index(folder)
    return len(LIBRARY)


def crossing(folder, header, quoted):
    """The reason folder/ must not include header, or None."""
    if header == PUBLIC:
        return None
    parts = header.split("/")
    target = parts[0] if len(parts) > 1 else None
    if header in SHARED and folder in FRONT_ENDS:
        return None
    if target == "quilvane":
        target = SHARED.get(header, "api")  # the headers of api/include/quilvane/
    if not quoted and target not in LIBRARY + FRONT_ENDS:
        return None  # a system or third-party header
    if target is None or target == folder:
        return None  # the folder's own header
    if target not in LIBRARY + FRONT_ENDS:
        return None
    if folder in FRONT_ENDS:
        if header in ALLOWED.get(folder, {}):
            return None
        return f"{folder}/ reaches the library through <{PUBLIC}> only"
    if target in FRONT_ENDS or layer_of(target) > layer_of(folder):
        return f"{folder}/ is below {target}/ and must not include it"
    return None


def check(root):
    """The crossings below root, one line each."""
    problems = []
    used = set()
    for folder in LIBRARY + FRONT_ENDS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            rel = path.relative_to(root).as_posix()
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(2)
                if header.startswith("."):
                    # A path relative to the file: named from the root instead.
                    header = os.path.normpath(os.path.join(os.path.dirname(rel), header))
                reason = crossing(folder, header, m.group(1) == '"')
                if reason is None:
                    continue
                if (rel, header) in EXCEPTIONS:
                    used.add((rel, header))
                    continue
                problems.append(f"{rel}:{number}: includes {header}: {reason}")
    for rel, header in sorted(set(EXCEPTIONS) - used):
        problems.append(f"{rel}: the exception for {header} is no longer needed; remove it")
    return problems


# (file, text, crossings expected in it)
SELF_TEST = [
    ("runtime/pool.h", '#include <string>\n#include "runtime/text.h"\n', 0),
    ("scanner/scan.cpp", '#include "runtime/text.h"\n#include "scanner.lex.h"\n', 0),
    ("scanner/up.cpp", '#include "parser/context.h"\n', 1),
    ("parser/up.cpp", '#  include "api/translation.h"\n#include "cli/io.h"\n', 2),
    ("api/core.cpp", '#include "parser/context.h"\n#include "runtime/utf8.h"\n', 0),
    ("api/up.cpp", '#include "host/framework.h"\n', 1),
    ("host/ok.cpp", '#include <quilvane/quilvane.h>\n#include "api/translation.h"\n'
                    '#include "host/framework.h"\n', 0),
    ("host/down.cpp", '#include "parser/context.h"\n', 1),
    ("cli/down.cpp", '#include "api/translation.h"\n#include "scanner/scanner.h"\n', 2),
    ("cli/side.cpp", '#include "host/framework.h"\n#include "cli/io.h"\n', 1),
    ("python/down.cpp", '#include <runtime/utf8.h>\n#include <pybind11/pybind11.h>\n', 1),
    ("python/run.cpp", '#include <quilvane/run.h>\n#include <quilvane/quilvane.h>\n', 0),
    ("bench/run.cpp", '#include <quilvane/run.h>\n', 1),
    ("bench/down.cpp", '#include "parser/context.h"\n#include "generate.h"\n', 1),
    ("cli/relative.cpp", '#include "../scanner/scanner.h"\n#include "./io.h"\n', 1),
    ("parser/options.cpp", '#include <quilvane/options.h>\n', 0),
    ("scanner/options.cpp", '#include <quilvane/options.h>\n', 1),
    ("cli/options.cpp", '#include <quilvane/options.h>\n', 0),
]


def self_test():
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for name, text, _ in SELF_TEST:
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = {}
        for line in check(root):
            found[line.split(":")[0]] = found.get(line.split(":")[0], 0) + 1
        wrong = [(name, want, found.get(name, 0)) for name, _, want in SELF_TEST
                 if found.get(name, 0) != want]
        for name, want, got in wrong:
            print(f"{name}: {got} crossing(s) found, {want} expected")
        return 1 if wrong else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    problems = check(Path(sys.argv[1] if len(sys.argv) > 1 else "."))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) cross a layer", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
