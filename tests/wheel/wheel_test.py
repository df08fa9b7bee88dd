"""Builds the wheel from a build tree, installs it into a fresh virtual
environment that cannot see the build or source tree, and checks that the
installed package translates as the tool does and validates against the
schema it carries.

    wheel_test.py PYTHON SOURCE BUILD TOOL WORK CASE...
Environment: QV_PRELOAD (sanitizer runtimes the module needs first).
"""

import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

python, source, build, tool, work = sys.argv[1:6]
cases = sys.argv[6:]
source, build, work = Path(source).resolve(), Path(build).resolve(), Path(work)
shutil.rmtree(work, ignore_errors=True)
work.mkdir(parents=True)

# Nothing of the caller's Python set-up reaches the environment.
clean = {k: v for k, v in os.environ.items() if not k.startswith(("PYTHON", "PIP_", "VIRTUAL_ENV", "LD_PRELOAD"))}
clean["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"


def run(command, env=clean, **kwargs):
    done = subprocess.run([str(c) for c in command], env=env, capture_output=True, **kwargs)
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(map(str, command))}\n"
                 f"{done.stdout.decode(errors='replace')}\n{done.stderr.decode(errors='replace')}")
    return done.stdout


# The wheel, as `make wheel` makes it: the build tree's module, not a second build.
run([python, "-m", "build", "--wheel", "--no-isolation", "--outdir", work / "dist", source],
    env=dict(clean, QV_BUILD_DIR=str(build), PYTHONDONTWRITEBYTECODE="1"), cwd=source)
wheels = list((work / "dist").glob("quilvane-*.whl"))
assert len(wheels) == 1, wheels
wheel = wheels[0]

# Its RECORD lists every other member with its true hash and size.
with zipfile.ZipFile(wheel) as archive:
    names = archive.namelist()
    record_name = next(n for n in names if n.endswith(".dist-info/RECORD"))
    listed = {}
    for line in archive.read(record_name).decode().splitlines():
        name, digest, size = line.rsplit(",", 2)
        listed[name] = (digest, size)
    assert sorted(listed) == sorted(names), (sorted(listed), sorted(names))
    for name in names:
        if name == record_name:
            assert listed[name] == ("", ""), listed[name]
            continue
        data = archive.read(name)
        digest = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        assert listed[name] == (digest, str(len(data))), (name, listed[name])
    assert "quilvane/quilvane.rng" in names and "quilvane/__init__.py" in names, names

# Outside the build tree, so that no folder of the environment lies in it.
outside = tempfile.TemporaryDirectory(prefix="quilvane-wheel-")
venv = Path(outside.name) / "venv"
run([python, "-m", "venv", venv])
run([venv / "bin" / "python", "-m", "pip", "install", "--no-index", "--no-deps", wheel])

# The check runs isolated (-I: no PYTHON* variables, no user site, not the
# script's folder) outside both trees, so only the environment's packages are seen.
check = Path(outside.name) / "check.py"
check.write_text("""
import importlib.metadata, json, sys, quilvane
cases = json.loads(sys.argv[1])
out = {"version": quilvane.__version__, "installed_version": importlib.metadata.version("quilvane"),
       "file": quilvane.__file__, "schema": quilvane.default_schema_path(), "path": sys.path,
       "prefix": sys.prefix, "documents": [], "valid": [], "valid_explicit": []}
for path, args in cases:
    encoding = args[args.index("--encoding") + 1] if "--encoding" in args else None
    t = quilvane.translate(open(path, "rb").read(), path, extended="--extended" in args, encoding=encoding)
    out["documents"].append(t.document)
    out["valid"].append(quilvane.validate(t.document))
    out["valid_explicit"].append(quilvane.validate(t.document, out["schema"]))
# Every file the process maps once it has validated: a part loaded late must
# come from the environment too.
out["mapped"] = sorted({line.split(None, 5)[5].strip() for line in open("/proc/self/maps")
                        if len(line.split(None, 5)) == 6 and line.split(None, 5)[5].startswith("/")})
print(json.dumps(out))
""")
case_list = []
for case in cases:
    args_file = source / "tests" / "golden" / (case + ".args")
    args = args_file.read_text().split() if args_file.exists() else []
    assert set(args) - {"--extended", "--encoding"} <= set(args[i + 1] for i, a in enumerate(args[:-1])
                                                           if a == "--encoding"), (case, args)
    case_list.append((str(source / "tests" / "golden" / (case + ".vb")), args))
env = dict(clean)
if os.environ.get("QV_PRELOAD"):
    env.update(LD_PRELOAD=os.environ["QV_PRELOAD"], ASAN_OPTIONS="detect_leaks=0:abort_on_error=1")
result = json.loads(run([venv / "bin" / "python", "-I", check, json.dumps(case_list)], env=env, cwd=outside.name))

# The wheel's name and the installed metadata tell the library's version.
assert result["installed_version"] == result["version"], result["installed_version"]
assert wheel.name.startswith(f"quilvane-{result['version']}-"), wheel.name
site = Path(result["file"]).parent.parent
assert Path(result["prefix"]).resolve() == venv.resolve(), result["prefix"]
assert Path(result["file"]).resolve().is_relative_to(venv.resolve()), result["file"]
for entry in result["path"] + result["mapped"]:
    resolved = Path(entry).resolve()
    assert not resolved.is_relative_to(build) and not resolved.is_relative_to(source), entry
# The package's own schema, not the source tree's.
assert result["schema"] == str(site / "quilvane" / "quilvane.rng"), result["schema"]

for (path, args), document, valid, explicit in zip(case_list, result["documents"], result["valid"],
                                                   result["valid_explicit"]):
    assert valid == "" and explicit == "", (path, valid, explicit)
    expected = subprocess.run([tool, "--stdout", *args, path], capture_output=True).stdout
    assert expected.startswith(b"<SourceFile"), (path, expected[:200])
    assert document.encode("utf-8") == expected, f"{path}: the installed module's document differs from the tool's"
print(f"{len(case_list)} cases: the installed wheel's documents are the tool's and valid")
