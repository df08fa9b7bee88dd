"""The build backend of the Python package quilvane (see pyproject.toml).

It builds the module with the project's one CMake build and packs the
package by the standard library alone, so `pip install .` needs no package
from an index: it works offline, with or without build isolation.

Settings (pip --config-settings, python -m build -C, or the environment):
  build-dir / QV_BUILD_DIR  a configured build tree to take the module from
                            (what `make wheel` does: its objects are reused);
                            by default build/wheel-<tag>/ in the source tree,
                            configured for this interpreter with QV_MODULE_ONLY.
"""

import base64
import hashlib
import io
import os
import re
import subprocess
import sys
import sysconfig
import tarfile
import zipfile
from pathlib import Path

SOURCE = Path.cwd()  # hooks run in the source tree
PACKAGE = "quilvane"
# Fixed times make the archives the same on every run.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def _project():
    """The [project] table of pyproject.toml, with the version of CMakeLists.txt."""
    text = (SOURCE / "pyproject.toml").read_text(encoding="utf-8")
    try:
        import tomllib
        project = dict(tomllib.loads(text)["project"])
    except ImportError:  # before Python 3.11: the plain string keys are all that is used
        table = re.search(r"^\[project\]\n(.*?)(?=^\[|\Z)", text, re.M | re.S).group(1)
        project = dict(re.findall(r'^([\w-]+)\s*=\s*"([^"]*)"\s*$', table, re.M))
    cmake = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    project["version"] = re.search(r"project\(\w+\s+VERSION\s+([0-9.]+)", cmake).group(1)
    return project


def _metadata(project):
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {project['version']}"]
    for key, field in (("description", "Summary"), ("requires-python", "Requires-Python")):
        if project.get(key):
            lines.append(f"{field}: {project[key]}")
    return "\n".join(lines) + "\n"


def _tag():
    """The wheel's tag of this interpreter: cp311-cp311-linux_x86_64."""
    impl = {"cpython": "cp", "pypy": "pp"}.get(sys.implementation.name, sys.implementation.name)
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    abi = f"cp{version}{sys.abiflags}" if impl == "cp" else "none"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{impl}{version}-{abi}-{platform}"


def _setting(config_settings, key, variable):
    value = (config_settings or {}).get(key) or os.environ.get(variable)
    return value if value else None


def _run(command):
    print("+", " ".join(str(part) for part in command), file=sys.stderr, flush=True)
    subprocess.run([str(part) for part in command], check=True, stdout=sys.stderr)


def _build_module(config_settings):
    """Builds the module's target and returns the compiled module's path."""
    build = _setting(config_settings, "build-dir", "QV_BUILD_DIR")
    if build is None:
        build = SOURCE / "build" / f"wheel-{_tag()}"
        _run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DQV_MODULE_ONLY=ON",
              f"-DPython3_EXECUTABLE={sys.executable}"])
    else:
        build = Path(build).resolve()
        if not (build / "CMakeCache.txt").is_file():
            raise RuntimeError(f"{build}: not a configured build tree (no CMakeCache.txt)")
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
    _run(["cmake", "--build", build, "--target", "qv_python", "-j", jobs])
    module = build / "python" / PACKAGE / (PACKAGE + sysconfig.get_config_var("EXT_SUFFIX"))
    if not module.is_file():
        found = sorted(p.name for p in (build / "python" / PACKAGE).glob(PACKAGE + ".*"))
        raise RuntimeError(f"{build} holds no module for this interpreter ({module.name}); "
                           f"it has {found or 'none'}: give a build tree configured for {sys.executable}")
    return module


def _dist_info(project):
    return f"{project['name']}-{project['version']}.dist-info"


def _wheel_file(tag):
    return f"Wheel-Version: 1.0\nGenerator: quilvane_build\nRoot-Is-Purelib: false\nTag: {tag}\n"


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


# --- the hooks of PEP 517 ---

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project = _project()
    info = Path(metadata_directory) / _dist_info(project)
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata(project), encoding="utf-8")
    (info / "WHEEL").write_text(_wheel_file(_tag()), encoding="utf-8")
    return info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    module = _build_module(config_settings)
    tag = _tag()
    info = _dist_info(project)
    files = [  # (name in the wheel, content, executable)
        (f"{PACKAGE}/__init__.py", (SOURCE / "python" / PACKAGE / "__init__.py").read_bytes(), False),
        (f"{PACKAGE}/{module.name}", module.read_bytes(), True),
        (f"{PACKAGE}/quilvane.rng", (SOURCE / "schema" / "quilvane.rng").read_bytes(), False),
        (f"{info}/METADATA", _metadata(project).encode(), False),
        (f"{info}/WHEEL", _wheel_file(tag).encode(), False),
    ]
    record = [_record_line(name, data) for name, data, _ in files] + [f"{info}/RECORD,,"]
    files.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode(), False))
    name = f"{project['name']}-{project['version']}-{tag}.whl"
    path = Path(wheel_directory) / name
    temporary = path.with_suffix(".tmp")
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as wheel:
        for member, data, executable in files:
            entry = zipfile.ZipInfo(member, ZIP_TIME)
            entry.external_attr = (0o755 if executable else 0o644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data)
    os.replace(temporary, path)
    return name


def _source_files():
    """Every file of the source tree but version control, build trees and caches."""
    for root, folders, names in os.walk(SOURCE):
        here = Path(root)
        folders[:] = sorted(f for f in folders
                            if not (f in (".git", "build", "dist", "__pycache__") or f.startswith("build-")
                                    or (here / f / "CMakeCache.txt").exists()))
        for name in sorted(names):
            if name != ".git" and not name.endswith(".pyc"):
                yield (here / name).relative_to(SOURCE)


def build_sdist(sdist_directory, config_settings=None):
    project = _project()
    top = f"{project['name']}-{project['version']}"
    name = f"{top}.tar.gz"
    path = Path(sdist_directory) / name
    temporary = path.with_suffix(".tmp")

    def normalised(info):
        info.uid = info.gid = 0
        info.uname = info.gname = ""
        info.mtime = 0
        return info

    with tarfile.open(temporary, "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for relative in _source_files():
            sdist.add(SOURCE / relative, f"{top}/{relative}", recursive=False, filter=normalised)
        pkg_info = _metadata(project).encode()
        entry = normalised(tarfile.TarInfo(f"{top}/PKG-INFO"))
        entry.size = len(pkg_info)
        sdist.addfile(entry, io.BytesIO(pkg_info))
    os.replace(temporary, path)
    return name
