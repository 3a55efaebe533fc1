"""Fixtures for the end-to-end tests. Each test gets its own home, X server,
window manager, D-Bus session, stand-in web application and stand-in browser,
all started by the test and all taken down after it, pass or fail.

    def test_example(standin, launch):
        standin.route("/", flag_page("root"))
        app = launch()                      # waits for the window
        assert standin.wait_report("root").param("flag") == "true"
        app.close()
        assert app.wait_exit() == 0
"""

import os
import re
import shutil
from pathlib import Path

import pytest

import harness

REPO = Path(__file__).resolve().parents[2]


def _artifact_root() -> Path:
    given = os.environ.get("BRIVANE_E2E_ARTIFACTS")
    return Path(given) if given else REPO / "build" / "e2e-artifacts"


def _binary(variable: str, fallback: str | None = None) -> str | None:
    given = os.environ.get(variable)
    if given:
        return given
    if fallback:
        for build in sorted((REPO / "build").glob("*/src")):
            candidate = build / fallback
            if candidate.exists():
                return str(candidate)
    return None


def display_server() -> str:
    """The display server the tests run on: "x11" (Xvfb and openbox), or
    "wayland" (headless weston) when BRIVANE_E2E_DISPLAY_SERVER says so."""
    return os.environ.get("BRIVANE_E2E_DISPLAY_SERVER", "x11")


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "wayland: also runs under a headless Wayland compositor "
                   "(BRIVANE_E2E_DISPLAY_SERVER=wayland runs only these)")


def pytest_collection_modifyitems(config, items):
    if display_server() == "x11":
        return
    kept = [item for item in items if item.get_closest_marker("wayland")]
    config.hook.pytest_deselected(items=[item for item in items if item not in kept])
    items[:] = kept


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"_report_{report.when}", report)


def _failed(node) -> bool:
    return any(getattr(node, f"_report_{when}", None) is not None and
               getattr(node, f"_report_{when}").failed for when in ("setup", "call"))


@pytest.fixture
def artifacts(request) -> Path:
    """This test's artefact folder: <root>/<file>/<test>/, emptied first."""
    module = Path(request.node.fspath).stem
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.name)
    folder = _artifact_root() / module / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


@pytest.fixture
def procs(home):
    """Tracks every process the test starts; all are killed at the end."""
    registry = harness.Processes(home.root)
    yield registry
    registry.stop_all()


@pytest.fixture
def home():
    """A temporary HOME with XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
    XDG_RUNTIME_DIR (0700) inside it."""
    h = harness.Home()
    yield h
    h.remove()


def _desktop(request, home, procs, artifacts, **options):
    options.setdefault("server", display_server())
    desktop = harness.Desktop(home, procs, artifacts, **options).start()
    yield desktop
    if _failed(request.node):
        try:
            desktop.screenshot(artifacts / "failure.png")
        except Exception as exc:  # the display may be what failed
            (artifacts / "failure-screenshot.txt").write_text(repr(exc))


@pytest.fixture
def desktop_options():
    """Override in a test module (or parametrize) to change the screen size
    or reserve margins: {"screen": "1024x768x24", "margins": (t, b, l, r)}."""
    return {}


@pytest.fixture
def desktop(request, home, procs, artifacts, desktop_options):
    """Xvfb on a free display, openbox, and a private D-Bus session bus.
    desktop.env is the environment for programs on it."""
    yield from _desktop(request, home, procs, artifacts, **desktop_options)


@pytest.fixture
def standin(artifacts):
    """The stand-in web application on 127.0.0.1:47380, fresh per test."""
    server = harness.StandIn().start()
    yield server
    server.stop()
    server.dump(artifacts / "standin-requests.jsonl")


@pytest.fixture
def browser(home, artifacts):
    """The stand-in default browser for http, https, mailto and tel links.
    browser.urls() lists what it was given; browser.use_chromium() makes it
    also open each URL in headless Chromium (browser.visits())."""
    return harness.StandInBrowser(home, artifacts / "browser")


@pytest.fixture
def services(desktop, procs, artifacts):
    """A recording stand-in of the desktop's notification server; tests that
    need the settings portal too make their own harness.DesktopServices."""
    return harness.DesktopServices(desktop, procs, artifacts)


@pytest.fixture
def app_binary() -> str:
    binary = _binary("BRIVANE_E2E_BIN", "brivane-e2e")
    if not binary:
        pytest.fail("BRIVANE_E2E_BIN is not set and no build/*/src/brivane-e2e exists")
    return binary


@pytest.fixture
def local_binary() -> str:
    """The build whose main window starts on the tests' own local page set."""
    binary = _binary("BRIVANE_E2E_LOCAL_BIN", "brivane-e2e-local")
    if not binary:
        pytest.fail("BRIVANE_E2E_LOCAL_BIN is not set and no build/*/src/brivane-e2e-local exists")
    return binary


@pytest.fixture
def bad_origin_binary() -> str:
    binary = _binary("BRIVANE_BAD_ORIGIN_BIN", "brivane-bad-origin")
    if not binary:
        pytest.skip("no build of the application with an origin that does not parse")
    return binary


@pytest.fixture
def launch(desktop, procs, artifacts, app_binary, standin, browser):
    """launch(*args, binary=None, env=None, wait_window=True) starts the
    application (by default the loopback build) on the test's desktop, with
    the stand-in web application and browser in place, and returns an App."""
    return harness.Launcher(desktop, procs, artifacts, app_binary)


@pytest.fixture
def app(launch):
    """The application, started with the default routes, its window shown."""
    return launch()


@pytest.fixture
def scheme_handler(home, app_binary):
    """scheme_handler(binary=None) registers a desktop entry for the binary as
    the default x-scheme-handler/brivane; returns the entry's file name."""
    def register(binary=None, scheme="brivane"):
        return harness.register_scheme_handler(home, binary or app_binary, scheme)
    return register
