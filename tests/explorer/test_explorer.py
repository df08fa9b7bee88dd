"""The --html explorer pages, driven in headless Chromium as a person would.

Run by CTest with /usr/bin/python3 (Debian's python3-selenium is importable
there).  One browser session serves every case.  Without a browser the run
is skipped (exit 77), except under CI=true, where that is a failure.

Environment: QV_TOOL (the quilvane binary), QV_GOLDEN_DIR, QV_ARTIFACTS (a
folder for screenshots), optionally QV_CHROMIUM and QV_CHROMEDRIVER.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

import headless

SKIP = 77
P = "{urn:quilvane:positions}"
TOOL = os.environ.get("QV_TOOL", "quilvane")
GOLDEN = os.environ.get("QV_GOLDEN_DIR", "tests/golden")
ARTIFACTS = os.environ.get("QV_ARTIFACTS", "explorer-artifacts")
IN_CI = os.environ.get("CI", "").lower() in ("1", "true", "yes")

# The hostile inputs: markup and script in a file name and in the source.
HOSTILE_NAME = "<img src=x onerror=window.pwned=1>&'q\".vb"
SCHEME_NAME = "javascript:window.pwned=3.vb"
HOSTILE_SOURCE = (
    "' </script><script>window.pwned=2</script> <!-- ]]> &amp;\n"
    "Module M\n"
    "    Sub S()\n"
    "        Call F(\"</script><img src=x onerror=window.pwned=4>\")\n"
    "    End Sub\n"
    "End Module\n"
)


def no_browser(reason):
    if IN_CI:
        print("FAILED: the browser tests must run in CI, but " + reason, file=sys.stderr)
        sys.exit(1)
    print("SKIPPED: browser tests not run: " + reason, file=sys.stderr)
    sys.exit(SKIP)


def start_browser():
    try:
        return headless.start(performance_log=True)
    except headless.NoBrowser as e:
        no_browser(str(e))


def tool(*args, cwd=None):
    return subprocess.run([TOOL, *args], cwd=cwd, capture_output=True, text=True, errors="replace")


def positioned(path, *options):
    run = tool("--positions", "--stdout", *options, path)
    assert run.returncode == 0, run.stderr
    return ET.fromstring(run.stdout)


def path_to(root, test):
    """Child indices from root down to the first element for which test holds."""
    def walk(el, trail):
        for i, child in enumerate(el):
            if test(child):
                return trail + [i]
            found = walk(child, trail + [i])
            if found is not None:
                return found
        return None
    return walk(root, [])


def find(root, test):
    node = root
    for i in path_to(root, test):
        node = node[i]
    return node


class Explorer(unittest.TestCase):
    browser = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qv-explorer-")
        os.makedirs(ARTIFACTS, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        if cls.browser is not None:
            cls.browser.quit()
        shutil.rmtree(cls.work, ignore_errors=True)

    # ---- helpers

    def make_pages(self, sources, *options, out="out"):
        """Copies sources (name -> path or text) into a fresh folder and runs --html on it."""
        src = os.path.join(self.work, out + "-src")
        os.makedirs(src)
        for name, content in sources.items():
            if os.path.exists(content):
                shutil.copy(content, os.path.join(src, name))
            else:
                with open(os.path.join(src, name), "w") as f:
                    f.write(content)
        dest = os.path.join(self.work, out)
        run = tool("--html", "-q", *options, "-o", dest, src)
        self.assertIn(run.returncode, (0, 1), run.stderr)
        return src, dest

    def open(self, path):
        self.browser.get_log("performance")  # drop what earlier pages logged
        self.browser.get("file://" + os.path.abspath(path))
        self.wait(lambda: self.js("return document.body.dataset.ready") == "true", "the page's script to finish")

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def wait(self, condition, what, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            if condition():
                return
            time.sleep(0.05)
        self.fail("timed out waiting for " + what)

    def css(self, selector, within=None):
        from selenium.webdriver.common.by import By
        return (within or self.browser).find_element(By.CSS_SELECTOR, selector)

    def all(self, selector, within=None):
        from selenium.webdriver.common.by import By
        return (within or self.browser).find_elements(By.CSS_SELECTOR, selector)

    def open_tree_path(self, trail):
        """Clicks the twisties down the tree along trail; returns the last row."""
        node = self.css("#tree > .n")
        for i in trail:
            if node.get_attribute("aria-expanded") == "false":
                self.css(":scope > .r > .tw", node).click()
            node = self.all(":scope > [role=group] > .n", node)[i]
        return node

    def highlighted(self, name):
        return self.js("const h = CSS.highlights.get(arguments[0]);"
                       "return h ? [...h].map(r => r.toString()).join('|') : null;", name)

    def selected_row(self):
        row = self.css("#tree .n.sel")
        return self.css(":scope > .r > .tag", row).text, self.css(":scope > .r", row).text

    def query(self, text):
        box = self.css("#query")
        box.clear()
        box.send_keys(text)
        self.wait(lambda: self.css("#count").get_attribute("data-query") == text, "the query's answer")
        return self.css("#count")

    def requests(self):
        import json
        urls = []
        for entry in self.browser.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    # ---- the page of one file

    def test_page_of_a_golden_file(self):
        golden = os.path.join(GOLDEN, "statements", "calls.vb")
        _, out = self.make_pages({"calls.vb": golden}, out="calls")
        page = os.path.join(out, "calls.html")
        self.assertTrue(os.path.exists(os.path.join(out, "calls.xml")), "the document is written beside the page")
        root = positioned(golden)
        with open(golden, "rb") as f:
            source = f.read()
        self.open(page)
        self.browser.save_screenshot(os.path.join(ARTIFACTS, "calls-opened.png"))

        # Nothing was fetched: the one request is the page itself.
        self.assertEqual(self.requests(), ["file://" + os.path.abspath(page)])
        self.assertEqual(self.js("return performance.getEntriesByType('resource').length"), 0)

        # A MethodDeclaration node clicked: its source slice is what the source pane highlights.
        method = find(root, lambda e: e.tag == "MethodDeclaration" and e.findtext("Name") == "S")
        offset, length = int(method.get(P + "offset")), int(method.get(P + "length"))
        row = self.open_tree_path(path_to(root, lambda e: e is method))
        self.css(":scope > .r", row).click()
        self.assertEqual(self.selected_row()[0], "MethodDeclaration")
        self.assertEqual(self.highlighted("qv-sel"), source[offset:offset + length].decode("utf-8"))
        self.assertTrue(self.highlighted("qv-sel").startswith("Sub S()"))

        # A token clicked in the source: the tree selects its Name.
        name = method.find("Name")
        line, column = name.get(P + "start").split(":")
        token = [s for s in self.all("#L%s span" % line) if s.text == "S"][0]
        token.click()
        tag, text = self.selected_row()
        self.assertEqual(tag, "Name")
        self.assertIn("%s:%s" % (line, column), text)
        self.assertEqual(self.highlighted("qv-sel"), "S")

        # Hovering a row highlights its span too.
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.browser).move_to_element(self.css("#tree > .n > .r")).perform()
        self.assertTrue(self.highlighted("qv-hover").startswith("Module M"))
        ActionChains(self.browser).move_to_element(self.css("#facts")).perform()
        self.assertIsNone(self.highlighted("qv-hover"))

        # A query: as many matches as the tool's own --xpath finds.
        expected = tool("--xpath", "count(//InvocationStatement)", golden).stdout.strip().rsplit(": ", 1)[1]
        self.assertGreater(int(expected), 3)
        count = self.query("//InvocationStatement")
        self.assertEqual(count.text, expected + " matches")
        self.assertEqual(len(self.all("#tree .n.m")), int(expected))  # revealed rows are marked ...
        self.assertEqual(self.js("return CSS.highlights.get('qv-match').size"), int(expected))  # ... and the source
        # A collapsed row tells how many matches it holds.
        self.css(":scope > .r > .tw", row).click()
        badge = self.js("return getComputedStyle(arguments[0], '::after').content", self.css(":scope > .r", row))
        self.assertEqual(badge, '"\u25cf%d"' % len(method.findall(".//InvocationStatement")))
        self.css(":scope > .r > .tw", row).click()
        self.css("#query").send_keys("\n")
        self.assertEqual(self.css("#count").text, "1 of " + expected)
        self.assertEqual(self.selected_row()[0], "InvocationStatement")
        self.browser.save_screenshot(os.path.join(ARTIFACTS, "calls-query.png"))

        # A bad expression shows the browser's own error.
        count = self.query("foo(")
        self.assertIn("bad", count.get_attribute("class"))
        self.assertIn("foo(", count.text)
        self.assertEqual(self.js("return CSS.highlights.get('qv-match') || null"), None)

        # The keyboard: / goes to the query box, arrows move through the tree.
        self.css("#tree > .n > .r").click()
        from selenium.webdriver.common.keys import Keys
        tree = self.css("#tree")
        tree.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.selected_row()[0], "ImportsDirectiveCollection")
        tree.send_keys(Keys.ARROW_UP)
        self.assertEqual(self.selected_row()[0], "SourceFile")
        tree.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)  # RootNamespaceDeclaration, open
        self.assertEqual(self.selected_row()[0], "RootNamespaceDeclaration")
        selected = self.css("#tree .n.sel")
        tree.send_keys(Keys.ENTER)
        self.assertEqual(selected.get_attribute("aria-expanded"), "false")
        tree.send_keys(Keys.ENTER)
        self.assertEqual(selected.get_attribute("aria-expanded"), "true")
        tree.send_keys(Keys.ARROW_RIGHT)
        self.assertEqual(self.selected_row()[0], "MemberCollection")
        tree.send_keys("/")
        self.assertEqual(self.js("return document.activeElement.id"), "query")
        self.assertEqual(self.requests(), [])

    def test_syntax_errors_are_underlined_and_listed(self):
        golden = os.path.join(GOLDEN, "methods", "errors.vb")
        _, out = self.make_pages({"errors.vb": golden}, out="errors")
        self.open(os.path.join(out, "errors.html"))
        links = [a.text for a in self.all("#errors li a")]
        reports = tool("--error-format", "gnu", "-q", "-o", os.path.join(self.work, "errors-gnu"), golden).stderr
        self.assertEqual(len(links), reports.count(": error: "))
        self.assertGreater(len(links), 1)
        # Each underline tells its message on hover, the same as its entry in the list.
        titles = {u.get_attribute("title") for u in self.all("#source .err")}
        self.assertEqual(titles, set(links))
        self.all("#errors li a")[-1].click()
        self.assertTrue(self.highlighted("qv-sel"))

    def test_conditional_and_extended(self):
        golden = os.path.join(GOLDEN, "conditional", "branches.vb")
        _, out = self.make_pages({"branches.vb": golden}, "--extended", "--conditional", "-D", "TRACE", out="cond")
        self.open(os.path.join(out, "branches.html"))
        self.assertIn("extended language", self.css("#facts").text)
        self.assertIn("conditional", self.css("#facts").text)
        inactive = [l.text for l in self.all("#source .l.inl")]
        self.assertIn("        broken (((", inactive)
        self.assertGreater(len(self.all("#source .x")), 0)
        self.assertEqual(self.css("#L2 span").get_attribute("class"), "d")  # #If DEBUG Then

    def test_utf16_crlf_and_astral_characters(self):
        text = "Module M ' \U0001F600 \u00e9\r\n    Sub Greet()\r\n        F(\"\U0001F600\u00e9\", x)\r\n    End Sub\r\nEnd Module\r\n"
        path = os.path.join(self.work, "wide.vb")
        with open(path, "wb") as f:
            f.write(b"\xff\xfe" + text.encode("utf-16-le"))
        _, out = self.make_pages({"wide.vb": path}, out="wide")
        root = positioned(path)
        self.open(os.path.join(out, "wide.html"))
        method = find(root, lambda e: e.tag == "MethodDeclaration")
        offset, length = int(method.get(P + "offset")), int(method.get(P + "length"))
        row = self.open_tree_path(path_to(root, lambda e: e is method))
        self.css(":scope > .r", row).click()
        with open(path, "rb") as f:
            expected = f.read()[offset:offset + length].decode("utf-16-le").replace("\r\n", "\n")
        self.assertEqual(self.highlighted("qv-sel"), expected)
        self.assertTrue(expected.startswith("Sub Greet()"))
        # After an astral character on the line, a click still finds its token.
        [x] = [s for s in self.all("#L3 span") if s.text == "x"]
        x.click()
        self.assertEqual(self.highlighted("qv-sel"), "x")
        self.assertIn("3:17", self.selected_row()[1])

    # ---- hostile names and sources

    def test_hostile_name_and_source_stay_text(self):
        _, out = self.make_pages({HOSTILE_NAME: HOSTILE_SOURCE}, out="hostile")
        pages = [f for f in os.listdir(out) if f.endswith(".html") and f != "index.html"]
        self.assertEqual(len(pages), 1)
        self.open(os.path.join(out, pages[0]))
        self.assertIsNone(self.js("return window.pwned || null"))
        self.assertTrue(self.css("#file").text.endswith(HOSTILE_NAME))
        self.assertEqual(self.all("img"), [])
        self.assertEqual(len(self.all("script")), 2)
        # Tokens are coloured by kind: a comment, a keyword, an identifier, a literal.
        kinds = {s.text: s.get_attribute("class") for s in self.all("#source .l span")}
        self.assertEqual(kinds[HOSTILE_SOURCE.splitlines()[0]], "c")
        self.assertEqual(kinds["Module"], "k")
        self.assertEqual(kinds["F"], "i")
        self.assertEqual(kinds['"</script><img src=x onerror=window.pwned=4>"'], "t")
        lines = [l.text for l in self.all("#source .l")]
        self.assertEqual(lines[0], HOSTILE_SOURCE.splitlines()[0])
        self.assertEqual(lines[3], HOSTILE_SOURCE.splitlines()[3])

    # ---- the index page

    def test_index_page(self):
        sources = {
            "calls.vb": os.path.join(GOLDEN, "statements", "calls.vb"),
            "blocks.vb": os.path.join(GOLDEN, "statements", "blocks.vb"),
            "errors.vb": os.path.join(GOLDEN, "methods", "errors.vb"),
            "empty.vb": os.path.join(GOLDEN, "structure", "empty.vb"),
            SCHEME_NAME: HOSTILE_SOURCE,
        }
        _, out = self.make_pages(sources, out="index")
        self.open(os.path.join(out, "index.html"))
        self.assertIsNone(self.js("return window.pwned || null"))
        self.assertIn("5 files", self.css("#totals").text)
        hrefs = [a.get_attribute("href") for a in self.all("#files a")]
        self.assertEqual(len(hrefs), 5)
        self.assertTrue(all(h.startswith("file://") for h in hrefs), hrefs)

        def column(cls):
            return [c.text for c in self.all("#files tbody td." + cls)]

        # Sorted by syntax errors: the most first, then the fewest first.
        self.css("th[data-key=errors] button").click()
        errors = [int(n.replace(",", "")) for n in column("errors")]
        self.assertEqual(errors, sorted(errors, reverse=True))
        self.assertGreater(errors[0], 0)
        self.css("th[data-key=errors] button").click()
        errors = [int(n.replace(",", "")) for n in column("errors")]
        self.assertEqual(errors, sorted(errors))
        self.assertEqual(self.css("th[data-key=errors]").get_attribute("aria-sort"), "ascending")

        # Filtered by a name, then a link followed.
        self.css("#filter").send_keys("call")
        self.assertEqual([n.endswith("calls.vb") for n in column("name")], [True])
        self.css("#files tbody a").click()
        self.wait(lambda: self.js("return document.body.dataset.ready") == "true", "the file's page")
        self.assertTrue(self.css("#file").text.endswith("calls.vb"))
        self.css("#index-link").click()
        self.wait(lambda: self.all("#files"), "the index again")


if __name__ == "__main__":
    Explorer.browser = start_browser()
    result = unittest.main(exit=False, verbosity=2).result
    print("%d passed, %d failed" % (result.testsRun - len(result.failures) - len(result.errors),
                                    len(result.failures) + len(result.errors)))
    sys.exit(0 if result.wasSuccessful() else 1)
