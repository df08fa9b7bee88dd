"""Time to first paint of an explorer page, in headless Chromium.

    /usr/bin/python3 explorer_paint.py TOOL SOURCE.vb WORK_DIR [ROUNDS]

Writes SOURCE's page with `TOOL --html`, and beside it a plain page holding
only the escaped source in a <pre> (the browser's own floor for that text).
Each is opened ROUNDS times, in turns, in one browser; the figure is the
median time from the start of navigation to the first frame painted after
the page's script has drawn the source and the tree (or the first
contentful paint, when that comes later).  Prints one line:

    explorer_ms PLAIN_MS PAGE_BYTES SOURCE_BYTES

Exit 77 when no browser can be started.
"""
import html
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "explorer"))
import headless  # noqa: E402  the browser set-up the explorer test uses

# The later of the page's own mark (the frame after the one that drew the
# source and the tree) and the browser's first contentful paint.
PAINTED = ("return new Promise(done => { const look = () => {"
           " const m = performance.getEntriesByName('qv-painted')[0];"
           " const p = performance.getEntriesByName('first-contentful-paint')[0];"
           " if (m && p) done(Math.max(m.startTime, p.startTime)); else setTimeout(look, 10); }; look(); });")


def browser():
    try:
        return headless.start()
    except headless.NoBrowser:
        sys.exit(77)


def main():
    tool, source, work = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    os.makedirs(work, exist_ok=True)
    work = os.path.abspath(work)
    run = subprocess.run([os.path.abspath(tool), "--html", "-q", "-o", work, os.path.basename(source)],
                         cwd=os.path.dirname(os.path.abspath(source)), capture_output=True, text=True)
    if run.returncode != 0:
        print("quilvane --html failed: " + run.stderr, file=sys.stderr)
        return 1
    stem = os.path.splitext(os.path.basename(source))[0]
    page = os.path.join(work, stem + ".html")
    plain = os.path.join(work, stem + ".plain.html")
    with open(source, encoding="utf-8", errors="replace") as f:
        text = f.read()
    with open(plain, "w") as f:
        f.write("<!DOCTYPE html><meta charset=utf-8><pre>" + html.escape(text) + "</pre><script>"
                "requestAnimationFrame(() => requestAnimationFrame(() => performance.mark('qv-painted')));</script>")
    driver = browser()
    times = {page: [], plain: []}
    try:
        for _ in range(rounds):
            for path in (plain, page):
                driver.get("file://" + os.path.abspath(path))
                times[path].append(driver.execute_script(PAINTED))
    finally:
        driver.quit()
    print("%.1f %.1f %d %d" % (statistics.median(times[page]), statistics.median(times[plain]),
                               os.path.getsize(page), os.path.getsize(source)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
