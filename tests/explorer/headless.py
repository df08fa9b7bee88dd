"""Headless Chromium through Debian's selenium, for the explorer's browser
test and its first-paint bench.  The browser is found on PATH, or named by
QV_CHROMIUM and QV_CHROMEDRIVER."""
import os
import shutil
import tempfile


class NoBrowser(Exception):
    """No browser could be started; the message says why."""


def start(performance_log=False):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        raise NoBrowser("selenium is not importable (%s); install python3-selenium" % e) from e
    chromium = os.environ.get("QV_CHROMIUM") or next(
        (p for p in map(shutil.which, ("chromium", "chromium-browser", "google-chrome")) if p), None)
    driver = os.environ.get("QV_CHROMEDRIVER") or shutil.which("chromedriver") or "/usr/bin/chromedriver"
    if not chromium or not os.path.exists(driver):
        raise NoBrowser("no chromium and chromedriver found (install chromium and chromium-driver)")
    options = Options()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage", "--window-size=1400,860"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    options.add_argument("--user-data-dir=" + tempfile.mkdtemp(prefix="qv-chromium-"))
    if performance_log:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    try:
        return webdriver.Chrome(service=Service(driver), options=options)
    except Exception as e:  # the driver's own error types vary by version
        raise NoBrowser("the browser did not start: %s" % str(e).splitlines()[0]) from e
