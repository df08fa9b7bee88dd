"""The Python module against the golden cases the tool is held to, its
file and batch entry points, and the arguments it must refuse."""
import os
import signal
import sys
import time
import threading
import pathlib
import xml.etree.ElementTree as ET

import pytest

import quilvane

GOLDEN = pathlib.Path(os.environ["QV_GOLDEN_DIR"])
ERROR_SOURCE = "Module M\nSub S()\nx = = 1\nEnd Sub\nEnd Module\n"


def options_of_case(vb):
    """The keyword arguments that match the tool options in the args files of
    a case's area and of the case itself."""
    words = []
    for args in (vb.parent / "args", vb.with_suffix(".args")):
        words += args.read_text().split() if args.exists() else []
    options = {}
    for i, word in enumerate(words):
        if word == "--extended":
            options["extended"] = True
        elif word == "--conditional":
            options["conditional"] = True
        elif word == "--encoding" and i + 1 < len(words):
            options["encoding"] = words[i + 1]
        elif word == "--positions":
            options["positions"] = True
        elif word == "-D" and i + 1 < len(words):
            options.setdefault("defines", []).append(words[i + 1])
    return options


def golden_cases():
    cases = []
    for vb in sorted(GOLDEN.rglob("*.vb")):
        status = vb.with_suffix(".status")
        if status.exists() and status.read_text().strip() != "0":
            continue
        err = vb.with_suffix(".err")
        cases.append((vb, vb.with_suffix(".xml").read_text(encoding="utf-8"),
                      err.read_text(encoding="utf-8") if err.exists() else ""))
    assert len(cases) > 50
    return cases


def test_golden_documents_and_reports():
    for vb, xml, err in golden_cases():
        t = quilvane.translate(vb.read_bytes(), vb.name, **options_of_case(vb))
        assert t.ok, vb
        assert t.document == xml, vb
        warnings = "".join(f"quilvane: {vb.name}: warning: {w}\n" for w in t.warnings)
        assert "".join(t.reports) + warnings == err, vb


def test_syntax_error_as_records_and_reports():
    t = quilvane.translate(ERROR_SOURCE, "m.vb")
    assert t.ok and t.lines == 6 and t.error_elements == 1
    assert t.errors == [(3, "parse error, unexpected '='", "=")]
    assert t.reports == ["ERROR DETECTED(m.vb line 3): \n  parse error, unexpected '=' \nYYTEXT: =\n"]
    root = ET.fromstring(t.document)
    assert root.tag == "SourceFile"
    assert root.find(".//InternalError") is not None


def test_no_document():
    t = quilvane.translate("Module M\nSub S()\n")
    assert not t.ok
    assert t.document == "" and t.reason and t.outcome == "abandoned"


def test_str_and_bytes_in_every_encoding_agree():
    text = "Module M\n' café – ½\nSub S()\nx = 1 \"é½\"\nEnd Sub\nEnd Module\n"
    expected = quilvane.translate(text, "m.vb")
    assert "café – ½" in expected.document
    assert [(line, token) for line, _, token in expected.errors] == [(4, '"é½"')]
    for encoded in (text.encode("utf-8"), text.encode("cp1252"),
                    text.encode("utf-8-sig"), text.encode("utf-16")):
        t = quilvane.translate(encoded, "m.vb")
        assert (t.document, t.errors, t.reports, t.lines) == \
            (expected.document, expected.errors, expected.reports, expected.lines), encoded[:8]
    assert quilvane.translate(bytearray(text.encode())).document == expected.document


def test_encoding_decodes_legacy_sources_and_tells_what_it_cannot(tmp_path):
    text = "Module M\n    Const S = \"Привет\"\nEnd Module\n"
    legacy = text.encode("cp1251")
    assert "Привет" not in quilvane.translate(legacy).document
    for extended in (False, True):
        t = quilvane.translate(legacy, encoding="windows-1251", extended=extended)
        assert "Привет" in t.document and t.warnings == []
    path = tmp_path / "m.vb"
    path.write_bytes(legacy)
    assert "Привет" in quilvane.translate_file(path, encoding="windows-1251").document
    assert ["Привет" in t.document for t in quilvane.translate_files([path], encoding="windows-1251")] == [True]
    marked = quilvane.translate(legacy, encoding="windows-1251", positions=True)
    literal = [e for e in ET.fromstring(marked.document).iter("StringLiteral")][0]
    assert marked.source_of(literal) == '"Привет"'
    bad = quilvane.translate(b"' \x81\n", "b.vb", encoding="cp932")
    assert bad.warnings == ["byte 0x81 at offset 2 is not cp932; read as U+FFFD"]
    with pytest.raises(ValueError):
        quilvane.translate(legacy, encoding="no-such-code-page")
    with pytest.raises(TypeError):
        quilvane.translate(legacy, encoding=1251)


def test_translate_file(tmp_path):
    path = tmp_path / "m.vb"
    path.write_bytes(ERROR_SOURCE.encode())
    by_name = quilvane.translate(ERROR_SOURCE, str(path))
    for arg in (path, str(path), os.fsencode(path)):
        t = quilvane.translate_file(arg)
        assert t.name == str(path)
        assert (t.document, t.reports) == (by_name.document, by_name.reports)
    assert quilvane.translate_file(path, name="x.vb").reports[0].startswith("ERROR DETECTED(x.vb line 3)")


# File names the tool takes, given as str or bytes: os.fsencode opens them,
# and a result's name is what os.fsdecode makes of the bytes.
@pytest.mark.parametrize("leaf", [b"plain.vb", b"caf\xc3\xa9.vb", b"caf\xe9.vb", b"\xff\xfe.vb", b"a b\x01.vb"])
def test_paths_follow_the_file_systems_encoding(tmp_path, leaf):
    folder = os.fsencode(tmp_path)
    path = folder + b"/" + leaf
    with open(path, "wb") as f:
        f.write(ERROR_SOURCE.encode())
    for arg in (path, os.fsdecode(path)):
        t = quilvane.translate_file(arg)
        assert t.ok and t.name == os.fsdecode(path), arg
        [batched] = quilvane.translate_files([arg], jobs=1)
        assert batched.name == os.fsdecode(path) and batched.document == t.document
    missing = folder + b"/missing-" + leaf
    for arg in (missing, os.fsdecode(missing)):
        with pytest.raises(FileNotFoundError) as raised:
            quilvane.translate_file(arg)
        assert raised.value.filename == arg


@pytest.mark.parametrize("make, error", [
    (lambda d: d / "missing.vb", FileNotFoundError),
    (lambda d: d, IsADirectoryError),
])
def test_translate_file_unreadable(tmp_path, make, error):
    path = make(tmp_path)
    with pytest.raises(error) as raised:
        quilvane.translate_file(path)
    assert raised.value.filename == path


# The tool's limits, read by the same code: each refusal is an OSError with
# the errno and the tool's reason, and the iteration goes on past it.
@pytest.mark.parametrize("path, limits, errno_name, reason", [
    ("/dev/zero", {}, "ENODEV", "a device, not a source file"),
    ("/dev/null", {}, "ENODEV", "a device, not a source file"),
    # Refused unopened: opening one blocks until a writer comes.
    ("fifo", {}, "ESPIPE", "a FIFO, not a source file"),
    ("big", {"max_input_size": 10}, "EFBIG", "larger than the input size limit of 10 bytes (max_input_size)"),
    ("big", {"memory_limit": 1 << 20}, "ENOMEM", "exceeds the memory budget of 1.0 MiB (memory_limit)"),
])
def test_files_are_read_within_the_tools_limits(tmp_path, path, limits, errno_name, reason):
    import errno
    big = tmp_path / "big.vb"
    big.write_text(ERROR_SOURCE)
    target = big if path == "big" else path
    if path == "fifo":
        target = tmp_path / "f.vb"
        os.mkfifo(target)
    with pytest.raises(OSError) as raised:
        quilvane.translate_file(target, **limits)
    assert raised.value.errno == getattr(errno, errno_name)
    assert reason in raised.value.strerror
    assert raised.value.filename == target
    results = quilvane.translate_files([target, big], jobs=2, **limits)
    with pytest.raises(OSError) as raised:
        next(results)
    assert raised.value.errno == getattr(errno, errno_name) and reason in raised.value.strerror
    if not limits:
        assert next(results).ok
    assert quilvane.translate_file(big, max_input_size=len(ERROR_SOURCE)).errors


def test_translate_files_in_order_as_one_by_one():
    paths = [vb for vb, _, _ in golden_cases()] * 2
    expected = [quilvane.translate_file(p) for p in paths]
    got = list(quilvane.translate_files(paths, jobs=4))
    assert len(got) == len(expected)
    for p, t, e in zip(paths, got, expected):
        assert (t.name, t.document, t.errors, t.reports, t.lines) == \
            (e.name, e.document, e.errors, e.reports, e.lines), p


# A batch's worker writes each document's str itself, of the narrowest kind
# that holds its characters: one byte, two or four.
@pytest.mark.parametrize("text", ["plain", "caf\u00e9 \u00ff", "\u0416\u4e2d \u00e9", "\U0001f600 \u4e2d \u00e9"])
def test_batch_documents_of_every_width_are_the_one_by_one_ones(tmp_path, text):
    source = f"' {text}\nModule M\nSub S()\nx = \"{text}\" & \"{text * 3}\"\nEnd Sub\nEnd Module\n"
    path = tmp_path / "w.vb"
    path.write_text(source * 200, encoding="utf-8")
    expected = quilvane.translate_file(path).document
    assert text in expected
    for jobs in (1, 3):
        assert [t.document for t in quilvane.translate_files([path] * 4, jobs=jobs)] == [expected] * 4


# A batch's worker writes a document into a str made while it translated,
# as long as the input suggests, and cut to the document: documents near
# that length (cut in place), far shorter (comments), far longer (blank
# lines), and those again after it has learnt from the longer ones.
def test_batch_documents_far_from_their_inputs_size_are_the_one_by_one_ones(tmp_path):
    comment = "' a comment line that is long enough to be mostly text\n"
    shapes = {
        "near": ("Module M\nSub S()\nx = 1 + y * (2 - z)\n" + comment * 2 + "End Sub\nEnd Module\n") * 200,
        "comments": comment * 2000,
        "blank": "\n" * 5000,
        "ordinary": "Module M\nSub S()\nx = 1 + y * (2 - z)\nEnd Sub\nEnd Module\n" * 100,
    }
    paths = {}
    for name, source in shapes.items():
        paths[name] = tmp_path / f"{name}.vb"
        paths[name].write_text(source)
    order = [paths[n] for n in ("near", "comments", "blank", "blank", "ordinary", "near", "comments")]
    expected = [quilvane.translate_file(p).document for p in order]
    for jobs in (1, 3):
        got = [t.document for t in quilvane.translate_files(order, jobs=jobs)]
        assert [len(d) for d in got] == [len(d) for d in expected]
        assert got == expected
        assert [hash(d) for d in got] == [hash(d) for d in expected]
        assert [d.encode() for d in got] == [d.encode() for d in expected]


def test_python_threads_translating_at_once():
    paths = [vb for vb, _, _ in golden_cases()]
    expected = [quilvane.translate_file(p).document for p in paths]
    failures = []

    def batch():
        if [t.document for t in quilvane.translate_files(paths, jobs=2)] != expected:
            failures.append("translate_files")

    def one_by_one():
        if [quilvane.translate(p.read_bytes(), str(p)).document for p in paths] != expected:
            failures.append("translate")

    threads = [threading.Thread(target=f) for f in (batch, one_by_one) * 3]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_translate_files_raises_at_an_unreadable_file_and_goes_on(tmp_path):
    good = tmp_path / "a.vb"
    good.write_text(ERROR_SOURCE)
    missing = tmp_path / "missing.vb"
    results = quilvane.translate_files([good, missing, good], jobs=2)
    assert next(results).ok
    with pytest.raises(FileNotFoundError) as raised:
        next(results)
    assert raised.value.filename == missing
    assert next(results).ok
    with pytest.raises(StopIteration):
        next(results)
    assert list(quilvane.translate_files([], jobs=3)) == []


def test_translate_files_left_early_stops_its_workers():
    paths = [vb for vb, _, _ in golden_cases()]
    for _ in range(20):
        results = quilvane.translate_files(paths, jobs=4)
        next(results)
        del results


@pytest.mark.parametrize("call, error", [
    (lambda: quilvane.translate(123), TypeError),
    (lambda: quilvane.translate(None), TypeError),
    (lambda: quilvane.translate("x", 5), TypeError),
    (lambda: quilvane.translate("\ud800"), ValueError),
    (lambda: quilvane.translate("x", extended="yes"), TypeError),
    (lambda: quilvane.translate("x", defines="DEBUG"), TypeError),
    (lambda: quilvane.translate("x", defines={"1x": True}), ValueError),
    (lambda: quilvane.translate("x", defines=["A B"]), ValueError),
    (lambda: quilvane.translate("x", defines=["1 X=3"]), ValueError),
    (lambda: quilvane.translate("x", defines=["_"]), ValueError),
    (lambda: quilvane.translate("x", defines={"_": 1}), ValueError),
    (lambda: quilvane.translate("x", defines=["=1"]), ValueError),
    (lambda: quilvane.translate("x", defines={"A": 1.5}), TypeError),
    (lambda: quilvane.translate("x", defines=[7]), TypeError),
    (lambda: quilvane.translate("x", conditional=1), TypeError),
    (lambda: quilvane.translate_file(5), TypeError),
    (lambda: quilvane.translate_file("a\0b.vb"), ValueError),
    (lambda: quilvane.translate_files("a.vb"), TypeError),
    (lambda: quilvane.translate_files([3]), TypeError),
    (lambda: quilvane.translate_files(["a.vb"], jobs=0), ValueError),
    (lambda: quilvane.translate_files(["a.vb"], jobs="2"), TypeError),
    (lambda: quilvane.translate_file("a.vb", max_input_size=-1), ValueError),
    (lambda: quilvane.translate_file("a.vb", max_input_size="1M"), TypeError),
    (lambda: quilvane.translate_files(["a.vb"], memory_limit=0), ValueError),
])
def test_bad_arguments(call, error):
    with pytest.raises(error):
        call()


def test_defines_choose_the_branch():
    source = "#If DEBUG And LEVEL > 1 Then\nModule A\nEnd Module\n#Else\nModule B\nEnd Module\n#End If\n"

    def modules(**options):
        t = quilvane.translate(source, **options)
        assert t.ok and not t.errors, options
        return [name for name in ("A", "B") if f"<Name>{name}</Name>" in t.document]

    rows = [
        ({"defines": {"DEBUG": True, "LEVEL": 2}}, ["A"]),
        ({"defines": ["DEBUG", "LEVEL=2"]}, ["A"]),
        ({"defines": {"DEBUG": False, "LEVEL": 2}}, ["B"]),
        ({"defines": {"DEBUG": "True", "LEVEL": "1"}}, ["B"]),
        ({"conditional": True}, ["B"]),
        ({}, ["A", "B"]),  # not evaluated: both branches are code
        ({"defines": {"DEBUG": True}, "conditional": False}, ["A", "B"]),
        ({"defines": ["_A1", "\u00e9t\u00e9=1"]}, ["B"]),  # names the tool's -D takes too
    ]
    for options, expected in rows:
        assert modules(**options) == expected, options


def test_version():
    assert quilvane.__version__ == os.environ["QV_EXPECTED_VERSION"]


def test_validate_against_the_schema():
    assert quilvane.default_schema_path().endswith("quilvane.rng")
    document = quilvane.translate("Module M\nSub S()\nx = 1\nEnd Sub\nEnd Module\n", "m.vb").document
    assert quilvane.validate(document) == ""
    assert quilvane.validate(document.encode()) == ""
    broken = document.replace("<AssignTo>", "<AssignInto>", 1).replace("</AssignTo>", "</AssignInto>", 1)
    problem = quilvane.validate(broken)
    assert problem.startswith("line 2: element AssignInto: "), problem
    assert "cannot read" in quilvane.validate(document, schema="/nonexistent/quilvane.rng")
    with pytest.raises(TypeError):
        quilvane.validate(42)


# A schema's path follows the rules of every other path: str, bytes and
# os.PathLike by os.fsencode, also a name that is not UTF-8.
def test_a_schema_path_as_str_bytes_or_pathlike(tmp_path):
    document = quilvane.translate("Module M\nSub S()\nx = 1\nEnd Sub\nEnd Module\n", "m.vb").document
    copy = os.fsencode(tmp_path) + b"/sch\xe9ma.rng"
    with open(copy, "wb") as f:
        f.write(pathlib.Path(quilvane.default_schema_path()).read_bytes())
    for schema in (copy, os.fsdecode(copy), pathlib.Path(os.fsdecode(copy))):
        assert quilvane.validate(document, schema=schema) == "", schema
        assert quilvane.matches_schema(document, schema=schema).ok
    with pytest.raises(TypeError):
        quilvane.validate(document, schema=3)


def test_checks_give_ok_and_reason_as_the_older_forms_give_the_reason():
    document = quilvane.translate("Module M\nSub S()\nx = 1\nEnd Sub\nEnd Module\n", "m.vb").document
    broken = document.replace("<AssignTo>", "<AssignInto>", 1).replace("</AssignTo>", "</AssignInto>", 1)
    cases = [  # (check, document, passes, what the reason holds)
        (quilvane.well_formed, document, True, ""),
        (quilvane.well_formed, document.encode(), True, ""),
        (quilvane.well_formed, "<a><b></a>", False, "line 1: "),
        (quilvane.well_formed, b"", False, "line "),
        (quilvane.matches_schema, document, True, ""),
        (quilvane.matches_schema, broken, False, "line 2: element AssignInto: "),
        (lambda d: quilvane.matches_schema(d, schema="/nonexistent/quilvane.rng"), document, False, "cannot read"),
    ]
    for check, doc, passes, holds in cases:
        result = check(doc)
        assert isinstance(result, quilvane.Check)
        assert result.ok is passes and bool(result) is passes, (doc, result)
        assert (result.reason == "") is passes, result
        assert holds in result.reason, result
        assert repr(result).startswith("<quilvane.Check ok>") is passes
    assert quilvane.matches_schema(broken).reason == quilvane.validate(broken)
    with pytest.raises(TypeError):
        quilvane.well_formed(42)


POSITIONED_SOURCE = ("Module M\n"
                     "    Sub Main()\n"
                     "        Console.WriteLine(\"é\")\n"
                     "    End Sub\n"
                     "End Module\n")


@pytest.mark.parametrize("encode", [lambda s: s, lambda s: s.encode("utf-8"),
                                    lambda s: s.encode("cp1252"), lambda s: s.encode("utf-16")])
def test_source_of_gives_each_element_as_written(encode):
    t = quilvane.translate(encode(POSITIONED_SOURCE), "m.vb", positions=True)
    root = ET.fromstring(t.document)
    method = root.find(".//MethodDeclaration")
    assert t.source_of(method) == "Sub Main()\n        Console.WriteLine(\"é\")\n    End Sub"
    names = [t.source_of(n) for n in root.iter("Name")]
    assert names[:2] == ["M", "Main"]
    # Without positions the document is the default one, byte for byte.
    plain = quilvane.translate(encode(POSITIONED_SOURCE), "m.vb")
    assert quilvane.POSITIONS not in plain.document
    with pytest.raises(ValueError):
        plain.source_of(ET.fromstring(plain.document).find(".//MethodDeclaration"))


def large_source(subs):
    """A generated input that takes a while: `subs` procedures of a few statements."""
    body = "".join(f"Sub S{i}()\n    Dim x As Integer = {i} * 2 + 1\n    If x > 3 Then x = x - 1\nEnd Sub\n"
                   for i in range(subs))
    return "Module M\n" + body + "End Module\n"


class GilHeldOnlyWhereReleased:
    """While inside, the running thread gives up the GIL only where C code
    releases it (no forced switch), so another thread that runs at all ran
    while such a call was in progress."""

    def __enter__(self):
        self.interval = sys.getswitchinterval()
        sys.setswitchinterval(1000.0)

    def __exit__(self, *exc):
        sys.setswitchinterval(self.interval)


# Other Python threads run while the module translates: a counter thread
# that the translating thread never yields to on its own advances during
# each call.  Not timed: the count only has to move.
@pytest.mark.parametrize("call", ["translate", "translate_file", "translate_files"])
def test_other_threads_run_while_a_large_input_is_translated(tmp_path, call):
    source = large_source(30000)
    path = tmp_path / "large.vb"
    path.write_text(source)
    count = [0]
    stop = threading.Event()

    def counter():
        while not stop.is_set():
            count[0] += 1
            time.sleep(0)  # gives the GIL back, so the translating thread can take it again

    thread = threading.Thread(target=counter)
    with GilHeldOnlyWhereReleased():
        thread.start()
        before = count[0]
        if call == "translate":
            t = quilvane.translate(source, "large.vb")
        elif call == "translate_file":
            t = quilvane.translate_file(path)
        else:
            [t] = quilvane.translate_files([path], jobs=1)
        during = count[0] - before
        stop.set()
    thread.join()
    assert t.ok and not t.errors
    assert during > 0


def interrupt_when_the_gil_is_released():
    """A thread that sends SIGINT to the process as soon as the main thread
    (inside GilHeldOnlyWhereReleased) releases the GIL: in the call under test."""
    go = threading.Event()
    thread = threading.Thread(target=lambda: (go.wait(), os.kill(os.getpid(), signal.SIGINT)))
    thread.start()
    return go, thread


# Ctrl-C reaches Python during a long translation, and the module stays fit
# for the next call.
@pytest.mark.parametrize("call", ["translate", "translate_file"])
def test_ctrl_c_stops_a_long_translation(tmp_path, call):
    source = large_source(60000)
    path = tmp_path / "large.vb"
    path.write_text(source)
    with GilHeldOnlyWhereReleased():
        go, thread = interrupt_when_the_gil_is_released()
        with pytest.raises(KeyboardInterrupt):
            go.set()
            if call == "translate":
                quilvane.translate(source, "large.vb")
            else:
                quilvane.translate_file(path)
    thread.join()
    t = quilvane.translate(ERROR_SOURCE, "m.vb")
    assert t.errors and t.document == quilvane.translate(ERROR_SOURCE, "m.vb").document


# Ctrl-C while translate_files waits for a long file ends the batch there:
# the files after it are not handed out (had the interrupt come only once
# the file was done, the next one would be).
def test_ctrl_c_ends_a_batch_waiting_for_a_long_file(tmp_path):
    large = tmp_path / "large.vb"
    large.write_text(large_source(60000))
    small = tmp_path / "small.vb"
    small.write_text(ERROR_SOURCE)
    results = quilvane.translate_files([large, small, small], jobs=1)
    with GilHeldOnlyWhereReleased():
        go, thread = interrupt_when_the_gil_is_released()
        with pytest.raises(KeyboardInterrupt):
            go.set()
            next(results)
    thread.join()
    with pytest.raises(StopIteration):
        next(results)
    assert [t.ok for t in quilvane.translate_files([small, small], jobs=2)] == [True, True]


def test_a_batch_has_one_consumer_at_a_time(tmp_path):
    large = tmp_path / "large.vb"
    large.write_text(large_source(30000))
    results = quilvane.translate_files([large, large], jobs=1)
    outcomes = []
    go = threading.Event()

    def second():
        go.wait()
        try:
            next(results)
            outcomes.append("a result")
        except ValueError as e:
            outcomes.append(str(e))

    with GilHeldOnlyWhereReleased():
        # The second thread can run only once the first waits in next().
        thread = threading.Thread(target=second)
        thread.start()
        go.set()
        first = next(results)
    thread.join()
    assert first.ok
    assert outcomes == ["translate_files: the iterator is already in use by another thread"]
    assert next(results).ok
