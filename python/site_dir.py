"""Prints the folder, relative to PREFIX, that this interpreter's packages go to there."""
import os
import site
import sys
import sysconfig

prefix = os.path.abspath(sys.argv[1])
# A folder the interpreter reads by itself, PREFIX/lib*/..., comes first.
for candidate in site.getsitepackages() + [site.getusersitepackages()]:
    relative = os.path.relpath(os.path.abspath(candidate), prefix)
    if relative.startswith("lib"):
        print(relative)
        break
else:
    layout = sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})
    print(os.path.relpath(layout, prefix))
