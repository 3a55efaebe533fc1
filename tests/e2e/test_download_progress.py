"""A download while it runs, seen from outside: the bar at the bottom of the
window (read through the accessibility bus), the progress the dock or task bar
is sent on the session bus, and what Cancel and closing the window leave in the
download folder. The stand-in serves the file in pieces and holds the rest back
until the test lets it go, so "still running" never depends on timing."""

import re
import threading
import time

import pytest

from harness import Response, flag_page, wait_until
from test_downloads import SAVE_SCRIPT, files_under

SIZE = 50_000_000
PIECE = 250_000
HELD_AFTER = 4_000_000  # bytes sent before the stand-in waits for the test
QUESTION_TITLE = "^A download is in progress$"
LAUNCHER_URI = "application://com.talvent.brivane.desktop.desktop"


class SlowFile:
    """Serves SIZE bytes in pieces, never more than the test has let through so far
    (HELD_AFTER at first)."""

    def __init__(self):
        self._limit = HELD_AFTER
        self._changed = threading.Condition()

    def allow(self, limit: int = SIZE):
        with self._changed:
            self._limit = max(self._limit, limit)
            self._changed.notify_all()

    def pieces(self):
        sent = 0
        while sent < SIZE:
            with self._changed:
                self._changed.wait_for(lambda: sent < self._limit)
                piece = min(PIECE, self._limit - sent)
            yield b"x" * piece
            sent += piece

    def response(self, name: str) -> Response:
        return Response(200, content_type="application/octet-stream", stream=self.pieces,
                        length=SIZE,
                        headers=[("Content-Disposition", f'attachment; filename="{name}"')])


@pytest.fixture
def slow(standin, home):
    f = SlowFile()
    (home.config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    standin.route("/big.iso", lambda req: f.response("big.iso"))
    standin.route("/", flag_page("root", head=SAVE_SCRIPT, body="""
<script>window.__reported.then(function () { save("/big.iso"); });</script>"""))
    yield f
    f.allow()


def bar_texts(app) -> list[str]:
    return [text for window, role, text in app.shown_text() if window == "Brivane"]


def received_mb(app) -> float | None:
    for text in bar_texts(app):
        if m := re.fullmatch(r"([\d.]+) MB of 50 MB", text):
            return float(m.group(1))
    return None


def test_the_bar_and_the_launcher_follow_a_download_until_it_is_saved(
        slow, standin, services, home, launch):
    app = launch()
    first = wait_until(lambda: received_mb(app), 60, "the download bar with a count")
    assert "big.iso" in bar_texts(app)
    # The count grows while the file comes in (held again further on, so that the bar
    # is still there to read).
    slow.allow(2 * HELD_AFTER)
    wait_until(lambda: (n := received_mb(app)) is not None and n > first, 60,
               "a larger count in the bar")
    slow.allow()

    updates = wait_until(lambda: [u for u in services.launcher_updates()
                                  if u["properties"].get("progress-visible")], 30,
                         "launcher-entry progress")
    assert updates[0]["app_uri"] == LAUNCHER_URI
    assert updates[0]["properties"]["count"] == 1
    assert 0 <= updates[-1]["properties"]["progress"] <= 1

    services.wait_notifications(1)
    last = wait_until(lambda: (u := services.launcher_updates()) and
                      not u[-1]["properties"]["progress-visible"] and u, 30,
                      "the launcher entry cleared")
    assert last[-1]["properties"]["count"] == 0
    wait_until(lambda: received_mb(app) is None, 30, "the bar to go")
    assert (home.root / "Downloads" / "big.iso").stat().st_size == SIZE


def test_cancel_stops_it_and_leaves_nothing(slow, standin, services, home, launch):
    app = launch()
    wait_until(lambda: received_mb(app), 60, "the download bar")
    cancel_on_the_bar(app)
    wait_until(lambda: received_mb(app) is None, 30, "the bar to go")
    last = wait_until(lambda: (u := services.launcher_updates()) and
                      not u[-1]["properties"]["progress-visible"] and u, 30,
                      "the launcher entry cleared")
    assert last[-1]["properties"]["count"] == 0
    assert files_under(home.root / "Downloads") == set()
    assert not [n for n in services.notifications() if n["summary"].startswith("Download")]
    assert app.returncode is None


def answer_question(desktop, keys: str) -> None:
    (question,) = wait_until(lambda: desktop.find_windows(QUESTION_TITLE), 30,
                             "the downloads question")
    desktop.run(["xdotool", "windowactivate", "--sync", question])
    desktop.run(["xdotool", "key", "--clearmodifiers", keys])
    wait_until(lambda: not desktop.find_windows(QUESTION_TITLE), 10, "the question to close")


STAYS_FOR = 5  # seconds the window must outlive the download's end


def cancel_on_the_bar(app) -> None:
    g = app.geometry()
    app.click(g.width - 40, g.height - 20)  # Cancel, at the window's bottom right


@pytest.mark.parametrize("answer, end", [
    ("Escape", "finished"),
    ("Return", "finished"),  # Keep Downloading is the default
    ("alt+k", "cancelled on the bar"),
])
def test_keep_downloading_keeps_the_window_after_the_download_ends(
        answer, end, slow, standin, services, desktop, home, launch):
    app = launch()
    wait_until(lambda: received_mb(app), 60, "the download bar")
    app.key("ctrl+w")
    answer_question(desktop, answer)
    assert desktop.find_windows() == [app.window]
    if end == "finished":
        slow.allow()
        (notice,) = services.wait_notifications(1)
        assert notice["summary"] == "Download finished"
        assert files_under(home.root / "Downloads") == {"big.iso"}
        assert (home.root / "Downloads" / "big.iso").stat().st_size == SIZE
    else:
        cancel_on_the_bar(app)
        wait_until(lambda: received_mb(app) is None, 30, "the bar to go")
        assert files_under(home.root / "Downloads") == set()
    ended = time.monotonic()
    # The window goes on working: a reload after the end reaches the page, and the
    # window is still there a while later, the user's close long forgotten.
    standin.route("/", flag_page("after"))
    app.key("F5")
    standin.wait_report("after", after=ended)
    time.sleep(max(0.0, ended + STAYS_FOR - time.monotonic()))
    assert desktop.find_windows() == [app.window]
    assert app.returncode is None
    # Closing it again now that nothing runs asks nothing more and closes it.
    app.key("ctrl+w")
    assert app.wait_exit() == 0
    assert not desktop.find_windows(QUESTION_TITLE)


def test_cancel_download_and_quit_exits_and_leaves_nothing(
        slow, standin, services, desktop, home, launch):
    app = launch()
    wait_until(lambda: received_mb(app), 60, "the download bar")
    app.key("ctrl+w")
    answer_question(desktop, "alt+c")
    assert app.wait_exit() == 0
    assert files_under(home.root / "Downloads") == set()
    assert not list((home.root / "Downloads").iterdir())
