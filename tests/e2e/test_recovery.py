"""When the page cannot be shown: the web application down at start is reached
by itself once it is up, the error page stands in meanwhile (light or dark, with
its button), and a web process killed for real is replaced by a reload once; a
second death soon after shows the error page rather than looping."""

import os
import signal
import time

import pytest

from harness import wait_until

# The error page's button, light and dark; WebKit's own error text has no such colour.
BUTTON_LIGHT = "#0A64D8"
BUTTON_DARK = "#3584E4"
BACKGROUND_LIGHT = "#FAFAFA"
BACKGROUND_DARK = "#1E1E1E"


def _colour_share(desktop, app, colour: str) -> float:
    """The share of the window's pixels that have exactly this colour."""
    shot = app.screenshot(f"colours-{time.monotonic_ns()}", window_only=True)
    histogram = desktop.run(["convert", str(shot), "-format", "%c", "histogram:info:"],
                            timeout=60).stdout
    total = hit = 0
    for line in histogram.splitlines():
        count, _, rest = line.strip().partition(":")
        if not count.isdigit():
            continue
        total += int(count)
        if colour.upper() in rest.upper():
            hit += int(count)
    return hit / total if total else 0.0


def _shows_error_page(desktop, app, background: str, button: str) -> bool:
    return (_colour_share(desktop, app, background) > 0.5
            and _colour_share(desktop, app, button) > 0.001)


def test_the_web_application_down_at_start_is_reached_when_it_comes_up(
        standin, desktop, launch):
    standin.stop()
    app = launch()
    wait_until(lambda: _shows_error_page(desktop, app, BACKGROUND_LIGHT, BUTTON_LIGHT), 60,
               "the error page to show", interval=0.5)
    app.screenshot("error-page")
    assert standin.count() == 0
    # In plain words, for the start address's host, as a screen reader reads it.
    shown = [text for window, role, text in app.shown_text() if window == "Brivane"]
    assert "Brivane can't reach 127.0.0.1" in shown, shown
    assert "The server refused the connection." in shown, shown
    assert "Retry" in shown, shown

    standin.start()
    report = standin.wait_report("root", 120)
    assert report.param("flag") == "true"
    # The address reached is the start address itself, not a page of the shell's own.
    assert report.param("href") == standin.origin + "/"
    assert app.returncode is None


@pytest.fixture
def dark(home):
    settings = home.root / ".config" / "gtk-3.0" / "settings.ini"
    settings.parent.mkdir(parents=True, exist_ok=True)
    settings.write_text("[Settings]\ngtk-application-prefer-dark-theme=1\n")


def test_the_error_page_follows_the_dark_style(standin, desktop, dark, launch):
    standin.stop()
    app = launch()
    wait_until(lambda: _shows_error_page(desktop, app, BACKGROUND_DARK, BUTTON_DARK), 60,
               "the dark error page to show", interval=0.5)
    app.screenshot("error-page-dark")


def test_retry_loads_the_original_address(standin, desktop, launch):
    standin.stop()
    app = launch()
    wait_until(lambda: _shows_error_page(desktop, app, BACKGROUND_LIGHT, BUTTON_LIGHT), 60,
               "the error page to show", interval=0.5)
    standin.start()
    # The button has the focus: Return presses it.
    app.key("Return")
    report = standin.wait_report("root", 120)
    assert report.param("href") == standin.origin + "/"


def _web_processes(app) -> list[int]:
    found = []
    for pid in app.tree():
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0", 1)[0]
        except OSError:
            continue
        if os.path.basename(argv0) == b"WebKitWebProcess":
            found.append(pid)
    return found


def _kill_web_process(app):
    processes = wait_until(lambda: _web_processes(app), 30, "the web process")
    assert len(processes) == 1, processes
    os.kill(processes[0], signal.SIGKILL)
    wait_until(lambda: processes[0] not in _web_processes(app), 30, "the web process to die")
    return processes[0]


def test_a_killed_web_process_comes_back_with_the_page(standin, app):
    first = standin.wait_report("root")
    killed = _kill_web_process(app)
    again = standin.wait_report("root", 60, after=first.time + 0.001)
    assert again.param("flag") == "true"
    assert _web_processes(app) and killed not in _web_processes(app)
    assert app.returncode is None


def test_a_second_death_soon_after_shows_the_error_page(standin, desktop, app):
    first = standin.wait_report("root")
    _kill_web_process(app)
    second = standin.wait_report("root", 60, after=first.time + 0.001)
    _kill_web_process(app)
    wait_until(lambda: _shows_error_page(desktop, app, BACKGROUND_LIGHT, BUTTON_LIGHT), 60,
               "the error page to show", interval=0.5)
    app.screenshot("crashed")
    assert standin.count(lambda r: r.path == "/" and r.time > second.time) == 0

    # Its button reloads the page.
    app.key("Return")
    standin.wait_report("root", 60, after=second.time + 0.001)
    assert app.returncode is None
