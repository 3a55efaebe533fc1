"""What pages may ask of the native side, seen from the pages themselves: each
page reports the answers and refusals it gets to the stand-in web application.

The web application (a stand-in page in the main window) may call nothing. A
local page in the main window (the build whose main window starts at the local
page set, here the tests' own set in tests/e2e/local_pages/) reads the
application's name and version, opens web links in the default browser but no
file, cannot move or close the window, and can raise the deep-link event that
hands a sign-in token back to the main window."""

import json

import pytest

from harness import ORIGIN
from navigation_support import settle_browser

LOCAL_START = "brivane-local://localhost/"
HELP_URL = "https://help.brivane.test/desktop?from=local-page"


def acl_refusal(command: str) -> str:
    return f"Command {command} not allowed by ACL"


# --------------------------------------------------------------------------
# The web application

REMOTE_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in: asks</title></head>
<body>
<h1>Brivane stand-in web application</h1>
<script>
const ipc = window.__BRIVANE_IPC__;
function report(check, fields) {
  return new Promise((done) => {
    const beacon = new Image();
    beacon.onload = beacon.onerror = () => done();
    beacon.src = "/report?" + new URLSearchParams({page: "remote", check, ...fields});
  });
}
async function ask(check, call) {
  try {
    const value = await call();
    await report(check, {ok: "true", value: JSON.stringify(value === undefined ? null : value)});
  } catch (error) {
    await report(check, {ok: "false", error: String(error)});
  }
}
(async () => {
  await report("loaded", {ipc: typeof ipc});
  await ask("get-current", () => ipc.invoke("plugin:deep-link|get_current"));
  await ask("listen", () => ipc.listen("deep-link://new-url", (event) =>
    report("event", {payload: JSON.stringify(event.payload)})));
  await ask("name", () => ipc.invoke("plugin:app|name"));
  await ask("emit", () => ipc.emit("deep-link://new-url", ["brivane://x?token=from-remote"]));
  await report("done", {});
})();
</script>
</body></html>
"""


def test_the_web_application_is_refused_every_operation(standin, launch):
    standin.route("/", REMOTE_PAGE)
    app = launch()
    assert standin.wait_for(lambda r: r.param("check") == "loaded").param("ipc") == "object"
    standin.wait_for(lambda r: r.param("check") == "done", what="the page's last report")

    def outcome(check):
        (report,) = standin.matching(lambda r: r.param("page") == "remote" and
                                     r.param("check") == check)
        return report.param("ok"), report.param("error")

    assert outcome("get-current") == ("false", acl_refusal("plugin:deep-link|get_current"))
    assert outcome("listen") == ("false", acl_refusal("plugin:event|listen"))
    assert outcome("name") == ("false", acl_refusal("plugin:app|name"))
    assert outcome("emit") == ("false", acl_refusal("plugin:event|emit"))
    # The refused event reached nobody: no hand-back load, no delivery to the page.
    assert standin.matching(lambda r: "desktopToken" in r.query) == []
    assert standin.matching(lambda r: r.param("check") == "event") == []
    assert app.returncode is None


# --------------------------------------------------------------------------
# A local page in the main window


def _check(standin, name: str, timeout: float = 30):
    return standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "local"
                            and r.param("check") == name, timeout,
                            what=f"the local page's report {name!r}")


@pytest.fixture
def local(standin, launch, local_binary):
    """The local-page build with its start page loaded and done asking."""
    app = launch(binary=local_binary)
    loaded = _check(standin, "loaded", 60)
    _check(standin, "done")
    return app, loaded


def _band(app, loaded, fraction: float) -> tuple[int, int]:
    """A point at the given fraction of the web view's height, mid-width, in the
    window's content coordinates: the view fills the window below the menu bar."""
    inner = int(loaded.param("innerHeight"))
    content = app.geometry()
    top = content.height - inner
    assert 0 < top < 100, f"menu bar of {top} pixels?"
    return content.width // 2, top + int(inner * fraction)


def test_local_page_gets_name_version_and_the_other_permitted_answers(standin, local):
    app, loaded = local
    assert loaded.param("href") == LOCAL_START
    assert loaded.param("ipc") == "object"
    for check, value in (("name", '"Brivane"'), ("version", '"0.1.0"'),
                         ("title", '"Brivane"'), ("get-current", "null")):
        report = _check(standin, check)
        assert (report.param("ok"), report.param("value")) == ("true", value), check
    # Permitted, but carried out by nothing here: the answer says so.
    tray = _check(standin, "tray")
    assert (tray.param("ok"), tray.param("error")) == (
        "false", "plugin:tray|new is not available on this platform")
    # The page hears the events it raises.
    echo = _check(standin, "echo")
    assert (echo.param("event"), echo.param("payload")) == ("brivane-e2e://echo",
                                                            '{"said":"hello"}')


@pytest.mark.wayland
def test_local_page_learns_where_the_window_is_where_the_window_system_tells(
        standin, desktop, local):
    app, _ = local
    answers = {check: _check(standin, check)
               for check in ("inner-position", "outer-position", "cursor-position")}
    if desktop.wayland:
        # The compositor tells no client where its windows or the pointer are.
        for check, what in (("inner-position", "the window's position"),
                            ("outer-position", "the window's position"),
                            ("cursor-position", "the pointer's position")):
            report = answers[check]
            assert (report.param("ok"), report.param("error")) == (
                "false", f"{what} is not known: the window system does not tell it"), check
        return
    for report in answers.values():
        assert report.param("ok") == "true", report.param("error")
    g = app.geometry()
    assert json.loads(answers["inner-position"].param("value")) == {"x": g.x, "y": g.y}
    left, _, top, _ = app.frame_extents()
    assert json.loads(answers["outer-position"].param("value")) == {"x": g.x - left,
                                                                     "y": g.y - top}
    assert set(json.loads(answers["cursor-position"].param("value"))) == {"x", "y"}


def test_local_page_may_not_open_a_file_url(standin, browser, local):
    report = _check(standin, "open-file-url")
    assert report.param("ok") == "false"
    assert report.param("error") == "Not allowed to open url file:///etc/hostname"
    assert browser.urls() == []


def test_local_page_may_not_resize_or_close_the_window(standin, desktop, local):
    app, _ = local
    for check, command in (("set-size", "plugin:window|set_size"),
                           ("close", "plugin:window|close")):
        report = _check(standin, check)
        assert (report.param("ok"), report.param("error")) == ("false", acl_refusal(command))
    assert app.returncode is None
    assert desktop.find_windows() == [app.window]
    size = app.geometry()
    assert (size.width, size.height) == (1280, 820)


def test_a_blank_target_link_opens_in_the_browser_and_the_page_stays(standin, browser,
                                                                       desktop, local):
    app, loaded = local
    assert browser.urls() == []
    app.click(*_band(app, loaded, 0.15))
    assert browser.wait_for_url(HELP_URL) == HELP_URL

    # Still the same document at the same address, in the one window.
    standin.clear()
    app.click(*_band(app, loaded, 0.50))
    status = _check(standin, "status")
    assert status.param("doc") == loaded.param("doc")
    assert status.param("href") == LOCAL_START
    assert standin.matching(lambda r: r.param("check") == "loaded") == []
    assert desktop.find_windows() == [app.window]
    assert browser.urls() == [HELP_URL]
    app.screenshot("local-page")


# The link-click script's cases (tests/e2e/local_pages/local.js, on the "l" key): a
# click on a new-window link goes to the browser unless Meta or Alt is held, the
# button is not the main one, or the page cancelled the click; a link inside a shadow
# root counts as much as one outside. (case: handed to the browser, default prevented)
LINK_CLICK_CASES = {
    "main-button": (True, True),
    "meta-held": (False, False),
    "alt-held": (False, False),
    "middle-button": (False, False),
    "secondary-button": (False, False),
    "cancelled-by-the-page": (False, True),
    "in-a-shadow-root": (True, True),
}


def test_link_clicks_the_script_leaves_alone(standin, browser, local):
    app, _ = local
    app.key("l")
    _check(standin, "link-clicks-done")
    for name, (_, prevented) in LINK_CLICK_CASES.items():
        (report,) = standin.matching(lambda r: r.param("check") == "link-click"
                                     and r.param("case") == name)
        assert report.param("prevented") == str(prevented).lower(), name
    expected = sorted(f"https://help.brivane.test/link-click?case={name}"
                      for name, (handed, _) in LINK_CLICK_CASES.items() if handed)
    for url in expected:
        browser.wait_for_url(url)
    settle_browser(browser)
    assert sorted(browser.urls()) == expected


def test_a_deep_link_event_raised_by_a_local_page_hands_the_token_back(standin, desktop,
                                                                        local):
    app, loaded = local
    assert standin.matching(lambda r: "desktopToken" in r.query) == []
    app.click(*_band(app, loaded, 0.85))

    hand_back = standin.wait_for(lambda r: r.path == "/" and "desktopToken" in r.query, 30,
                                 what="the hand-back load")
    assert (hand_back.method, hand_back.target) == ("GET", "/?desktopToken=t")
    # It loaded in the main window, as its top-level document.
    root = standin.wait_report("root")
    assert root.param("href") == f"{ORIGIN}/?desktopToken=t"
    assert root.param("flag") == "true"
    assert desktop.find_windows() == [app.window]
    assert standin.count(lambda r: "desktopToken" in r.query) == 1


# A page of the web application that tries to frame a local page and then to open
# one in its place. Each attempt that worked would make the local page report
# "loaded" again, from a document of its own.
FRAMING_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in: frames</title></head>
<body>
<iframe id="local" src="brivane-local://localhost/" width="300" height="200"></iframe>
<script>
function report(check, fields) {
  return new Promise((done) => {
    const beacon = new Image();
    beacon.onload = beacon.onerror = () => done();
    beacon.src = "/report?" + new URLSearchParams({page: "framing", check, ...fields});
  });
}
const frame = document.getElementById("local");
frame.addEventListener("load", () => report("frame-load", {}));
setTimeout(async () => {
  await report("navigating", {});
  location.href = "brivane-local://localhost/";
  setTimeout(() => report("still-here", {href: location.href}), 3000);
}, 2000);
</script>
</body></html>
"""


def test_the_web_application_can_neither_frame_nor_open_a_local_page(standin, desktop, local):
    app, loaded = local
    first = loaded.param("doc")
    # The deep-link band sends the window to the web application, whose start page
    # here is the framing page.
    standin.route("/", FRAMING_PAGE)
    app.click(*_band(app, loaded, 0.85))

    standin.wait_for(lambda r: r.param("page") == "framing" and r.param("check") == "navigating",
                     30, what="the framing page's attempt to navigate")
    still = standin.wait_for(
        lambda r: r.param("page") == "framing" and r.param("check") == "still-here", 30,
        what="the framing page still in place after its navigation attempt")
    assert still.param("href").startswith(ORIGIN + "/")
    local_loads = [r for r in standin.matching(lambda r: r.param("page") == "local"
                                               and r.param("check") == "loaded")]
    # Only the first document, the main window's start page, ever loaded.
    assert [r.param("doc") for r in local_loads] == [first]
    assert desktop.find_windows() == [app.window]
