"""Visual Basic .NET source to the XML document of its syntax tree, in memory."""

# The compiled module lies in this package beside the schema it validates
# against; the package shows the module's names as its own, its classes
# named quilvane.X as when the module stood alone.
from . import quilvane as _native

for _name, _value in vars(_native).items():
    if _name.startswith("__") and _name.endswith("__"):
        continue
    if isinstance(_value, type) and _value.__module__ == _native.__name__:
        _value.__module__ = __name__
    globals()[_name] = _value
del _name, _value
__version__ = _native.__version__
__doc__ = _native.__doc__
