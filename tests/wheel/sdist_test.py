"""Builds the source archive and configures it alone for the package
(-DQV_MODULE_ONLY=ON, as `pip install` from it does): every file that
configuring reads must be in it, and the module must be its only target
beyond the libraries.

    sdist_test.py PYTHON SOURCE WORK
"""

import os
import shutil
import subprocess
import sys
import tarfile
from pathlib import Path

python, source, work = sys.argv[1], Path(sys.argv[2]).resolve(), Path(sys.argv[3])
shutil.rmtree(work, ignore_errors=True)
work.mkdir(parents=True)
env = {k: v for k, v in os.environ.items() if not k.startswith(("PYTHON", "PIP_"))}
env["PYTHONDONTWRITEBYTECODE"] = "1"


def run(command, **kwargs):
    done = subprocess.run([str(c) for c in command], env=env, capture_output=True, **kwargs)
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(map(str, command))}\n"
                 f"{done.stdout.decode(errors='replace')}\n{done.stderr.decode(errors='replace')}")
    return done.stdout.decode()


run([python, "-m", "build", "--sdist", "--no-isolation", "--outdir", work / "dist", source], cwd=source)
archives = list((work / "dist").glob("quilvane-*.tar.gz"))
assert len(archives) == 1, archives
with tarfile.open(archives[0]) as archive:
    names = archive.getnames()
    top = names[0].split("/")[0]
    assert all(n.split("/")[0] == top for n in names), "members outside one top folder"
    assert not [n for n in names if n.endswith("CMakeCache.txt") or "/.git/" in n or "__pycache__" in n], \
        "a build tree, version control or byte code in the archive"
    pkg_info = archive.extractfile(f"{top}/PKG-INFO").read().decode()
    assert f"Name: quilvane\nVersion: {top.split('-', 1)[1]}\n" in pkg_info, pkg_info
    if hasattr(tarfile, "data_filter"):
        archive.extractall(work / "src", filter="data")
    else:
        archive.extractall(work / "src")

unpacked = work / "src" / top
run(["cmake", "-S", unpacked, "-B", work / "build", "-DQV_MODULE_ONLY=ON", f"-DPython3_EXECUTABLE={python}"])
targets = run(["cmake", "--build", work / "build", "--target", "help"])
assert "qv_python" in targets, targets
for absent in ("qv_cli", "api_tests", "bench_table"):
    assert absent not in targets, f"{absent} is configured in a build for the module alone"
print(f"{archives[0].name}: {len(names)} members; configured for the module alone")
