"""When the page cannot be shown: the web application down at start is reached
by itself once it is up, the error page stands in meanwhile (light or dark, with
its button), and a web process killed for real is replaced by a reload once; a
second death soon after shows the error page rather than looping. A hand-back
loaded again by any of these (and by a step back to it) asks the cache not to
keep it, as its first load does, and leaves the token on no disk."""

import os
import signal
import time
import uuid

import pytest

import test_cache
from harness import ORIGIN, flag_page, wait_until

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
    return app.processes_of("WebKitWebProcess")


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
    # The user is told, in the bar over the page, that what was typed is gone.
    wait_until(lambda: any(text.startswith("The page stopped working and was loaded again.")
                           for _, role, text in app.shown_text()), 30, "the notice in the bar")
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


def _token_address(token: str) -> str:
    return "/?desktopToken=" + test_cache.token_encoded(token)


def _no_token_on_disk_after_back(standin, app, home, core: str, token: str):
    """The hand-back's page is shown. Its link loads a second page that steps back
    to it; once the second page's record is in the disk cache (the record of the
    hand-back's page, loaded before it, would be there by then), and again after
    exit, no file under the data and cache folders holds the token, and every load
    of the hand-back's address asked the cache not to keep it."""
    forms = test_cache.token_forms(token, core)
    folders = [home.app_data, home.app_cache]
    g = app.geometry()
    clicked = time.monotonic()
    app.click(g.width // 2, g.height // 2)
    second = standin.wait_report("second-loaded", 60, after=clicked)
    back = standin.wait_report("shown", 60, after=second.time)
    assert core in back.param("href")

    second_key = (ORIGIN + "/second").encode()

    def second_kept():
        for record in home.app_cache.rglob("Records/*/Resource/*"):
            try:
                if second_key in record.read_bytes():
                    return True
            except OSError:
                continue
        return False
    wait_until(second_kept, 60, "the second page's record in the disk cache", interval=0.25)
    assert test_cache.holders(folders, forms) == []
    app.close()
    assert app.wait_exit(30) == 0
    assert test_cache.holders(folders, forms) == []
    loads = standin.matching(lambda r: r.target == _token_address(token))
    assert loads
    assert [r.headers.get("cache-control") for r in loads
            if "no-store" not in r.headers.get("cache-control", "")] == []


@pytest.mark.parametrize("retry", ["by itself", "by its button"])
def test_a_hand_back_whose_load_failed_and_is_retried_leaves_no_token_on_disk(
        standin, desktop, launch, home, retry):
    test_cache.install(standin)
    core = uuid.uuid4().hex
    token = f"{core} sign+in/é"
    app = launch()
    standin.wait_report("loaded", 60)
    # The web application unreachable when the token arrives.
    standin.stop()
    test_cache.hand_back(token)
    wait_until(lambda: _shows_error_page(desktop, app, BACKGROUND_LIGHT, BUTTON_LIGHT), 60,
               "the error page to show", interval=0.5)
    standin.start()
    if retry == "by its button":
        app.key("Return")
    load, _shown = standin.wait_page_at(_token_address(token), 120)
    assert "no-store" in load.headers.get("cache-control", "")
    _no_token_on_disk_after_back(standin, app, home, core, token)


def test_a_hand_back_reloaded_after_its_web_process_died_or_by_the_user_leaves_no_token_on_disk(
        standin, launch, home):
    test_cache.install(standin)
    core = uuid.uuid4().hex
    token = f"{core} sign+in/é"
    app = launch()
    standin.wait_report("loaded", 60)
    test_cache.hand_back(token)
    _load, shown = standin.wait_page_at(_token_address(token), 60)
    _kill_web_process(app)
    again, shown = standin.wait_page_at(_token_address(token), 60, after=shown.time)
    assert "no-store" in again.headers.get("cache-control", "")
    # And the user's own reload.
    app.key("F5")
    again, _ = standin.wait_page_at(_token_address(token), 60, after=shown.time)
    assert "no-store" in again.headers.get("cache-control", "")
    _no_token_on_disk_after_back(standin, app, home, core, token)


def test_a_step_back_to_a_hand_back_that_loads_it_again_leaves_no_token_on_disk(
        standin, launch, home):
    test_cache.install(standin)
    # A second page that stays; it is cached, so its reload after the crash below
    # asks for nothing.
    standin.route("/second", test_cache.validated(flag_page("second").encode(),
                                                  "text/html; charset=utf-8", "no-cache"))
    core = uuid.uuid4().hex
    token = f"{core} sign+in/é"
    app = launch()
    standin.wait_report("loaded", 60)
    test_cache.hand_back(token)
    _load, shown = standin.wait_page_at(_token_address(token), 60)
    g = app.geometry()
    app.click(g.width // 2, g.height // 2)
    second = standin.wait_report("second", 60, after=shown.time)
    # The web process goes, and the back/forward cache with it: Back loads the
    # hand-back's address again.
    _kill_web_process(app)
    again = standin.wait_report("second", 60, after=second.time + 0.001)
    app.key("alt+Left")
    back, _ = standin.wait_page_at(_token_address(token), 60, after=again.time)
    assert "no-store" in back.headers.get("cache-control", "")
    forms = test_cache.token_forms(token, core)
    app.close()
    assert app.wait_exit(30) == 0
    assert test_cache.holders([home.app_data, home.app_cache], forms) == []
