"""Closing the window asks the page first: a page with unsaved work and a
beforeunload handler keeps the window open behind a native question until the
user answers it; a page without one closes at once and its pagehide handler
runs. Every way of closing takes this road."""

import sqlite3

import pytest

from harness import wait_until

# A text area; once something is typed the page asks before it is left, as
# editors do. pagehide leaves a cookie, which the web view's persistent cookie
# store keeps: a request sent from pagehide may be lost with the process.
UNSAVED_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in: unsaved</title>
<style>html, body { margin: 0; } #text { position: fixed; inset: 0; width: 100%;
height: 100%; box-sizing: border-box; font-size: 28px; }</style></head>
<body><textarea id="text"></textarea>
<script>
const text = document.getElementById("text");
function report(fields) { new Image().src = "/report?" + new URLSearchParams(fields); }
addEventListener("beforeunload", (e) => {
  if (!text.value || !ASK) return;
  e.preventDefault();
  e.returnValue = "";
});
addEventListener("pagehide", () => {
  document.cookie = "pagehide=seen; max-age=3600; path=/";
});
text.addEventListener("input", () => report({page: "input", value: text.value}));
text.focus();
report({page: "unsaved"});
</script></body></html>
"""


def _page(ask: bool) -> str:
    return UNSAVED_PAGE.replace("ASK", "true" if ask else "false")


def _dialogs(desktop, app) -> list[str]:
    """The application's windows that stand for the main window (its dialogs)."""
    found = []
    for window in desktop.find_windows(".*", pid=app.pid):
        transient = desktop.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], check=False).stdout
        if "#" in transient and int(transient.rsplit("#", 1)[1].strip(), 16) == int(app.window):
            found.append(window)
    return found


def _pagehide_ran(home) -> bool:
    store = home.app_data / "cookies.sqlite"
    if not store.exists():
        return False
    with sqlite3.connect(f"file:{store}?mode=ro", uri=True) as db:
        rows = db.execute("SELECT value FROM moz_cookies WHERE name = 'pagehide'").fetchall()
    return rows == [("seen",)]


def _type_unsaved(standin, app):
    standin.wait_report("unsaved")
    app.click(200, 200)
    app.type_text("draft")
    standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "input"
                     and r.param("value") == "draft", 30, what="the typed text")


CLOSE_PATHS = {
    "ctrl+w": lambda app: app.key("ctrl+w"),
    "ctrl+q": lambda app: app.key("ctrl+q"),
    "title bar": lambda app: app.close(),
}


@pytest.mark.parametrize("close", list(CLOSE_PATHS))
def test_unsaved_work_keeps_the_window_until_the_user_agrees(standin, desktop, home, launch,
                                                             close):
    standin.route("/", _page(ask=True))
    app = launch()
    _type_unsaved(standin, app)

    CLOSE_PATHS[close](app)
    dialogs = wait_until(lambda: _dialogs(desktop, app), 30, "the question to be asked")
    assert len(dialogs) == 1
    # Named as window lists and switchers show it.
    title = desktop.run(["xdotool", "getwindowname", dialogs[0]]).stdout.strip()
    assert title == "Are you sure you want to leave this page?"
    app.screenshot("asked")
    assert app.returncode is None
    assert desktop.find_windows() == [app.window]

    # Stay: the question goes, the window and the typed text stay.
    desktop.run(["xdotool", "windowactivate", "--sync", dialogs[0]])
    desktop.run(["xdotool", "key", "--clearmodifiers", "Escape"])
    wait_until(lambda: not _dialogs(desktop, app), 30, "the question to go away")
    assert app.returncode is None
    assert not _pagehide_ran(home)

    # Asked again, Leave: the window closes and the application ends.
    CLOSE_PATHS[close](app)
    dialogs = wait_until(lambda: _dialogs(desktop, app), 30, "the question to be asked again")
    desktop.run(["xdotool", "windowactivate", "--sync", dialogs[0]])
    desktop.run(["xdotool", "key", "--clearmodifiers", "alt+l"])
    assert app.wait_exit(30) == 0
    assert _pagehide_ran(home)


@pytest.mark.parametrize("close", list(CLOSE_PATHS))
def test_a_page_that_does_not_ask_closes_at_once_and_sees_pagehide(standin, home, launch, close):
    standin.route("/", _page(ask=False))
    app = launch()
    _type_unsaved(standin, app)
    CLOSE_PATHS[close](app)
    assert app.wait_exit(30) == 0
    assert _pagehide_ran(home)


# A page that never answers: its beforeunload handler spins.
HUNG_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>hung</title></head>
<body><script>
addEventListener("beforeunload", () => { for (;;) {} });
new Image().src = "/report?page=hung";
</script></body></html>
"""


def test_a_hung_page_does_not_hold_the_window_open(standin, desktop, launch):
    standin.route("/", HUNG_PAGE)
    app = launch()
    standin.wait_report("hung")
    app.close()
    assert app.wait_exit(60) == 0


# A page whose script spins from its load on, with no handler of its own: WebKit hands
# it every key and waits for an answer that never comes.
SPINNING_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>spinning</title></head>
<body><script>
addEventListener("load", () => {
  // Sent before the loop, and known to have arrived: the request is synchronous.
  const told = new XMLHttpRequest();
  told.open("GET", "/report?page=spinning", false);
  told.send();
  for (;;) {}
});
</script></body></html>
"""


def test_the_first_ctrl_q_closes_a_hung_page(standin, launch):
    standin.route("/", SPINNING_PAGE)
    app = launch()
    standin.wait_report("spinning")
    app.key("ctrl+q")
    assert app.wait_exit(60) == 0
