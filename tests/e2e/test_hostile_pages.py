"""What a page or frame the application does not trust can make it do, seen
from outside: which handlers the desktop is asked to start (the stand-in
browser for web links, a recording catch-all for every other scheme), which
windows there are, and what the pages themselves report.

As in test_navigation, every "nothing happened" is checked after a later step
of the same page has been seen."""

import json
import os
import socket
import textwrap
import time
import uuid

import pytest

import sign_in_support
from harness import ORIGIN, OTHER_ORIGIN, Response, flag_page, wait_until
from navigation_support import (  # noqa: F401 (fixtures)
    Gates, app_windows, click_with, gates, page, proxy, settle_browser, settle_handlers, start)

FULL_WINDOW = ("position:fixed;left:0;top:0;width:100%;height:100%;display:block;"
               "background:#dde6f0;font-size:40px")
CLICK_AT = (640, 480)

CATCH_ALL_SCRIPT = """\
#!/usr/bin/python3
import sys
with open({log!r}, "a") as log:
    for uri in sys.argv[1:]:
        log.write(uri + "\\n")
"""

# Every scheme the tests put a marker into, and the content types GIO falls back
# to when it looks at what a URL points to rather than at its scheme.
CAUGHT_SCHEMES = ("evilscheme", "ssh", "smb", "data", "file", "blob", "ftp")
CAUGHT_TYPES = ("text/html", "text/plain", "application/octet-stream", "inode/directory")


class CatchAll:
    """A recording handler made the desktop's default for every non-web scheme
    and content type the tests use."""

    def __init__(self, home, directory):
        directory.mkdir(parents=True, exist_ok=True)
        self.log = directory / "caught.log"
        script = directory / "catch-all"
        script.write_text(CATCH_ALL_SCRIPT.format(log=str(self.log)))
        script.chmod(0o755)
        mimes = [f"x-scheme-handler/{s}" for s in CAUGHT_SCHEMES] + list(CAUGHT_TYPES)
        entry = home.add_desktop_entry("catch-all", f"{script} %u", mimes, "Catch-all")
        home.set_default_handler(mimes, entry)
        self.script = script

    def uris(self) -> list[str]:
        return [l for l in self.log.read_text().split("\n") if l] if self.log.exists() else []


@pytest.fixture
def catch_all(home, artifacts, browser):
    # After the browser fixture, so that both sets of defaults are in mimeapps.list.
    return CatchAll(home, artifacts / "catch-all")


def note(standin, path: str):
    return standin.wait_for(path, what=f"the page's note {path}")


# --------------------------------------------------------------------------
# A marker in a URL of any other scheme than http and https

SENTINEL = "https://accounts.google.com/o/oauth2/auth?after=non-web"
BY_LOCATION = "evilscheme://run/desktop-login?cmd=calc"
BY_FRAME = "evilscheme://frame/accounts.google.com"
BY_REDIRECT = "ssh://accounts.google.com/"
BY_DATA = "data:text/html,<p>accounts.google.com</p>"
BY_BLANK_CLICK = "smb://attacker.test/share/desktop-login"


def test_a_marker_in_another_scheme_cancels_and_reaches_no_handler(
        standin, browser, catch_all, gates, start):
    # Frames first: one on the scheme itself, one redirected to it by the origin.
    # The document's load waits for both to be decided.
    standin.route("/", page("root", body=f"""
<iframe src="{BY_FRAME}"></iframe>
<iframe src="/bounce"></iframe>
<a id="link" style="{FULL_WINDOW}" target="_blank" href="{BY_BLANK_CLICK}">smb</a>""",
                            script=f"""
  window.addEventListener("click", function () {{ __note("/clicked", {{nonce: nonce}}); }});
  var loaded = new Promise(function (done) {{
    if (document.readyState === "complete") done();
    else window.addEventListener("load", function () {{ done(); }});
  }});
  loaded.then(function () {{
    return __note("/loaded", {{nonce: nonce}});
  }}).then(function () {{
    location.href = {json.dumps(BY_LOCATION)};
    return __note("/by-location", {{nonce: nonce}});
  }}).then(function () {{
    return __gate("data");
  }}).then(function () {{
    location.href = {json.dumps(BY_DATA)};
    return __note("/by-data", {{nonce: nonce}});
  }}).then(function () {{
    return __gate("sentinel");
  }}).then(function () {{
    __note("/still-here", {{nonce: nonce, href: location.href}});
    location.href = {json.dumps(SENTINEL)};
  }});"""))
    standin.route("/bounce", Response.redirect(BY_REDIRECT))
    app = start()
    standin.wait_for("/bounce")
    note(standin, "/loaded")
    note(standin, "/by-location")
    gates.open("data")
    note(standin, "/by-data")
    click_with(app, *CLICK_AT)
    note(standin, "/clicked")
    gates.open("sentinel")

    assert browser.wait_for_url(SENTINEL) == SENTINEL
    still = note(standin, "/still-here")
    assert still.param("href") == ORIGIN + "/"
    settle_handlers(browser.script, catch_all.script)
    assert catch_all.uris() == []
    assert browser.urls() == [SENTINEL]
    assert standin.count("/") == 1
    assert app_windows(app) == [app.window]


# --------------------------------------------------------------------------
# Bursts

FRAMES = 30


def quiet(read, seconds: float = 3.0, timeout: float = 60):
    """Waits until read() has given the same answer for ``seconds`` and returns it:
    for counts that may only grow, once nothing is left to come."""
    last, since = read(), time.monotonic()
    deadline = since + timeout
    while time.monotonic() - since < seconds:
        if time.monotonic() > deadline:
            raise TimeoutError("the count kept changing")
        time.sleep(0.2)
        now = read()
        if now != last:
            last, since = now, time.monotonic()
    return last


def test_a_page_full_of_sign_in_frames_opens_the_browser_only_a_few_times(
        standin, browser, proxy, start):
    same = "https://accounts.google.com/o/oauth2/auth?frame=same"
    others = [f"https://appleid.apple.com/auth/authorize?frame={i}" for i in range(FRAMES)]
    frames = "".join(f'<iframe src="{same}"></iframe><iframe src="{other}"></iframe>'
                     for other in others)
    # The document's load waits for every frame of its markup, each decided by then.
    standin.route("/", flag_page("root", head=Gates.GATE_SCRIPT, body=frames + """
<script>
window.addEventListener("load", function () { __note("/all-decided", {}); });
</script>"""))
    app = start()
    note(standin, "/all-decided")
    browser.wait_for_url()
    settle_browser(browser)
    opened = quiet(browser.urls)
    assert 1 <= len(opened) <= 3, opened
    assert set(opened) <= {same, *others}
    assert len(set(opened)) == len(opened), "the same URL was opened twice"
    assert proxy.seen() == [], "a sign-in host was contacted"
    assert app_windows(app) == [app.window]


# --------------------------------------------------------------------------
# SVG links in the web application

SVG_LINKS = [
    # (step, attributes of the <a> in the SVG, modifier keys, diverted)
    ("svg-blank", 'href="https://help.example.net/svg" target="_blank"', (), True),
    ("svg-blank-relative", 'href="/svg-relative" target="_blank"', (), True),
    ("svg-blank-xlink",
     'xlink:href="https://help.example.net/xlink" target="_blank"', (), True),
    ("svg-shift", 'href="https://help.example.net/shift"', ("shift",), True),
    ("svg-blank-ftp", 'href="ftp://files.example.net/x" target="_blank"', (), False),
]


def test_svg_links_are_diverted_like_html_links(standin, gates, browser, start):
    steps = [{"name": s, "markup": textwrap.dedent(f"""
        <svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
             style="position:fixed;left:0;top:0;width:100%;height:100%">
          <a id="svg-link" {attributes}><rect width="100%" height="100%" fill="#cde"/></a>
        </svg>""")} for s, attributes, _, _ in SVG_LINKS]
    standin.route("/", page("root", body='<div id="holder"></div>', script=f"""
  var current = "";
  window.addEventListener("click", function (e) {{
    // Whatever was not taken from the web view goes no further in this test.
    var prevented = e.defaultPrevented;
    e.preventDefault();
    __note("/clicked", {{step: current, prevented: prevented, nonce: nonce}});
  }});
  var steps = {json.dumps(steps)};
  var chain = Promise.resolve();
  steps.forEach(function (step) {{
    chain = chain.then(function () {{
      current = step.name;
      document.getElementById("holder").innerHTML = step.markup;
      return __note("/armed", {{step: step.name}});
    }}).then(function () {{ return __gate(step.name); }});
  }});"""))
    app = start()
    standin.wait_report("root")
    for name, _, modifiers, diverted in SVG_LINKS:
        standin.wait_for(lambda r: r.path == "/armed" and r.param("step") == name,
                         what=f"the SVG link of {name}")
        click_with(app, *CLICK_AT, modifiers=modifiers)
        clicked = standin.wait_for(lambda r: r.path == "/clicked" and r.param("step") == name,
                                   what=f"the click of {name}")
        assert clicked.param("prevented") == str(diverted).lower(), name
        gates.open(name)
    # The refused requests opened nothing.
    settle_browser(browser)
    assert browser.urls() == []
    assert standin.count("/") == 1


# --------------------------------------------------------------------------
# window.open

POPUP = "https://accounts.google.com/o/oauth2/v2/auth?client_id=desk&popup=1#p"
POPUP_NOOPENER = "https://appleid.apple.com/auth/authorize?popup=noopener"
OPENS = [
    # (step, the call made on a real click, what the stand-in browser is to get)
    ("sign-in", f"window.open({json.dumps(POPUP)})", POPUP),
    ("sign-in-noopener", f"window.open({json.dumps(POPUP_NOOPENER)}, '_blank', 'noopener')",
     POPUP_NOOPENER),
    ("own-page", 'window.open("/popup-page")', None),
    ("other-site", 'window.open("https://example.net/elsewhere")', None),
]


def test_window_open_on_a_click_sends_sign_in_pages_to_the_browser_and_opens_no_window(
        standin, browser, gates, proxy, start):
    steps = [{"name": name, "call": call} for name, call, _ in OPENS]
    calls = "".join(f"  if (current === {json.dumps(name)}) opened = {call};\n"
                    for name, call, _ in OPENS)
    standin.route("/", page("root", body=f'<div id="pad" style="{FULL_WINDOW}">open</div>',
                            script=f"""
  var current = "";
  document.getElementById("pad").addEventListener("click", function () {{
    var opened;
{calls}
    __note("/opened", {{step: current, got: String(opened), nonce: nonce}});
  }});
  var steps = {json.dumps(steps)};
  var chain = Promise.resolve();
  steps.forEach(function (step) {{
    chain = chain.then(function () {{
      current = step.name;
      return __note("/armed", {{step: step.name}});
    }}).then(function () {{ return __gate(step.name); }});
  }});
  chain.then(function () {{ __note("/done", {{nonce: nonce, href: location.href}}); }});"""))
    standin.route("/popup-page", flag_page("popup-page"))
    app = start()
    standin.wait_report("root")
    expected = []
    for name, _, reaches in OPENS:
        standin.wait_for(lambda r: r.path == "/armed" and r.param("step") == name,
                         what=f"the page to arm {name}")
        click_with(app, *CLICK_AT)
        opened = standin.wait_for(lambda r: r.path == "/opened" and r.param("step") == name,
                                  what=f"the call of {name}")
        # No window, so the page gets none.
        assert opened.param("got") == "null", name
        if reaches:
            expected.append(reaches)
            assert browser.wait_for_url(reaches) == reaches
        gates.open(name)
    done = note(standin, "/done")
    assert done.param("href") == ORIGIN + "/"
    settle_browser(browser)
    assert browser.urls() == expected
    assert standin.count("/popup-page") == 0
    assert proxy.seen() == [], "a popup loaded something outside"
    assert app_windows(app) == [app.window]


# --------------------------------------------------------------------------
# Walking back into a local page

# A refused history step also ends the fetches the page has under way, so after
# its step the page asks for its gate anew until it is open.
WHEN_OPEN = """
function whenOpen(name) {
  return new Promise(function (done) {
    var timer = setInterval(function () {
      fetch("/gate-state?name=" + name, {cache: "no-store"})
        .then(function (r) { return r.text(); })
        .then(function (t) { if (t === "open") { clearInterval(timer); done(); } },
              function () {});
    }, 200);
  });
}
"""
WALK_BACK = page("walk-back", script=WHEN_OPEN + """
  __note("/walk", {step: "back", length: history.length, nonce: nonce});
  history.back();
  whenOpen("after-back").then(function () { location.href = "/second"; });""")
SECOND = page("second", script=WHEN_OPEN + """
  __note("/walk", {step: "go", length: history.length, nonce: nonce});
  history.go(-(history.length - 1));
  whenOpen("after-go").then(function () { __note("/still-here", {href: location.href}); });""")


def local_reports(standin, check: str):
    return standin.matching(lambda r: r.path == "/report" and r.param("page") == "local"
                            and r.param("check") == check)


def test_the_web_application_cannot_walk_back_into_a_local_page(standin, launch, local_binary):
    app = launch(binary=local_binary)
    loaded = standin.wait_for(lambda r: r.param("page") == "local" and r.param("check") == "done",
                              60, what="the local start page to finish asking")
    first = local_reports(standin, "loaded")
    assert [r.param("href") for r in first] == ["brivane-local://localhost/"]
    standin.route("/", WALK_BACK)
    standin.route("/second", SECOND)
    opened = set()
    standin.route("/gate-state", lambda r: Response(
        200, "open" if r.param("name") in opened else "closed", "text/plain"))
    # The hand-back band of the local page sends the window to the web application.
    inner = int(first[0].param("innerHeight"))
    content = app.geometry()
    app.click(content.width // 2, content.height - inner + int(inner * 0.85))

    back = standin.wait_for(lambda r: r.path == "/walk" and r.param("step") == "back",
                            what="the web application's step back")
    assert int(back.param("length")) == 2
    standin.wait_for(lambda r: r.path == "/gate-state" and r.time > back.time,
                     what="the page to ask for its gate after its step back")
    opened.add("after-back")
    go = standin.wait_for(lambda r: r.path == "/walk" and r.param("step") == "go",
                          what="the second page's walk to the start of history")
    assert int(go.param("length")) == 3
    standin.wait_for(lambda r: r.path == "/gate-state" and r.time > go.time,
                     what="the page to ask for its gate after its walk back")
    opened.add("after-go")
    still = note(standin, "/still-here")
    assert still.param("href") == ORIGIN + "/second"

    # The local page never came back, neither loaded anew nor from the page cache.
    assert [r.param("doc") for r in local_reports(standin, "loaded")] == \
        [first[0].param("doc")]
    assert local_reports(standin, "restored") == []
    assert local_reports(standin, "restored-name") == []
    assert loaded.param("doc") == first[0].param("doc")
    assert app_windows(app) == [app.window]


# --------------------------------------------------------------------------
# The application's folders after a sign-in

CACHEABLE = [("Cache-Control", "max-age=86400")]
SIGNED_IN_PAGE = flag_page("signed-in", head="""
<link rel="stylesheet" href="/app.css"><script src="/app.js"></script>""", body="""
<img src="/logo.svg" width="10" height="10">
<script>
localStorage.setItem("seen", "yes");
document.cookie = "session=kept; Max-Age=86400; Path=/";
</script>""")


def files_holding(folder, needles: list[bytes]) -> list[str]:
    found = []
    for path in folder.rglob("*"):
        if path.is_file():
            data = path.read_bytes()
            if any(n in data for n in needles):
                found.append(str(path.relative_to(folder)))
    return found


def test_the_folders_are_private_and_the_hand_back_url_is_not_kept(standin, home, launch):
    standin.route("/", SIGNED_IN_PAGE)
    standin.route("/app.css", Response(200, "body { color: #123; }", "text/css", CACHEABLE))
    standin.route("/app.js", Response(200, "window.loadedApp = 1;", "text/javascript",
                                      CACHEABLE))
    standin.route("/logo.svg", Response(200, '<svg xmlns="http://www.w3.org/2000/svg"/>',
                                        "image/svg+xml", CACHEABLE))
    app = launch()
    standin.wait_report("signed-in")
    token = "tok-" + uuid.uuid4().hex
    with socket.create_connection((sign_in_support.RECEIVER_HOST,
                                   sign_in_support.RECEIVER_PORT), timeout=10) as s:
        s.sendall(f"GET /?token={token} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        s.recv(65536)
    loaded = standin.wait_for(lambda r: r.path == "/report" and
                              token in (r.param("href") or ""), what="the hand-back page")
    standin.wait_for(lambda r: r.path == "/logo.svg" and r.time >= loaded.time - 5)

    folders = (home.app_data, home.app_cache)
    needles = [token.encode()]
    # The web engine writes its cache records some seconds after a load: look
    # for the token the whole while.
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        for folder in folders:
            assert files_holding(folder, needles) == [], f"the token is kept in {folder}"
        time.sleep(1)
    app.close()
    assert app.wait_exit() == 0
    for folder in folders:
        assert folder.stat().st_mode & 0o777 == 0o700, folder
        assert files_holding(folder, needles) == [], f"the token is kept in {folder}"
    # The cookies and site storage are still kept.
    assert files_holding(home.app_data, [b"session"]), "no cookie was kept"
    assert list(home.app_data.rglob("*.localstorage*")), "no site storage was kept"


# --------------------------------------------------------------------------
# Requests larger or deeper than a page may send

TOO_LARGE = "request too large: more than 1048576 bytes"
TOO_DEEP = "request nested too deeply: more than 32 levels"
NUL_NAME = "plugin:app|na\0me"

BOUNDS_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in: bounds</title></head>
<body>
<script>
const ipc = window.__BRIVANE_IPC__;
function report(check, fields) {
  return fetch("/report?" + new URLSearchParams({page: "bounds", check, ...fields}),
               {cache: "no-store"}).catch(() => {});
}
async function ask(check, call) {
  try {
    const value = await call();
    await report(check, {ok: "true", value: JSON.stringify(value === undefined ? null : value)});
  } catch (error) {
    await report(check, {ok: "false", error: JSON.stringify(String(error))});
  }
}
// What a page can send past the page channel's own script: a request of its own
// making, straight to the shell's relay.
function raw(id, detail) {
  return new Promise((done) => {
    document.addEventListener("brivane:reply", function answer(event) {
      const reply = JSON.parse(event.detail);
      if (reply.id !== id) return;
      document.removeEventListener("brivane:reply", answer);
      done(reply);
    });
    document.dispatchEvent(new CustomEvent("brivane:invoke", {detail}));
  });
}
(async () => {
  await ask("too-large", () => ipc.invoke("plugin:app|name", {big: "x".repeat(64 << 20)}));
  const deep = "[".repeat(30000) + "]".repeat(30000);
  // The arguments as the channel's script sends them, as JSON text, and written
  // out inside the request.
  const deepText = await raw("deep-text", JSON.stringify({id: "deep-text",
      cmd: "plugin:app|name", args: '{"a":' + deep + '}'}));
  await report("raw-deep-text", {reply: JSON.stringify(deepText)});
  const deepInline = await raw("deep-inline",
      '{"id":"deep-inline","cmd":"plugin:app|name","args":{"a":' + deep + '}}');
  await report("raw-deep-inline", {reply: JSON.stringify(deepInline)});
  await ask("nul-name", () => ipc.invoke("plugin:app|na\\u0000me"));
  await ask("after", () => ipc.invoke("plugin:app|name"));
  await report("done", {});
})();
</script>
</body></html>
"""


def bounds_report(standin, page: str, check: str):
    return standin.wait_for(lambda r: r.path == "/report" and r.param("page") == page
                            and r.param("check") == check, 60,
                            what=f"the {page} page's report {check!r}")


def test_the_web_application_gets_a_clear_error_for_too_much_and_exact_refusals(
        standin, launch):
    standin.route("/", BOUNDS_PAGE)
    app = launch()
    bounds_report(standin, "bounds", "done")

    def outcome(check):
        r = bounds_report(standin, "bounds", check)
        return r.param("ok"), json.loads(r.param("error"))

    # The command is decided first, whatever the request carries: one the web
    # application may not make is refused as such, never for its size.
    refused = "Command plugin:app|name not allowed by ACL"
    assert outcome("too-large") == ("false", refused)
    for check, id in (("raw-deep-text", "deep-text"), ("raw-deep-inline", "deep-inline")):
        reply = json.loads(bounds_report(standin, "bounds", check).param("reply"))
        assert reply == {"id": id, "ok": False, "error": refused}, check
    assert outcome("nul-name") == ("false", f"Command {NUL_NAME} not allowed by ACL")
    # The channel still answers, as it answers the web application: no.
    assert outcome("after") == ("false", "Command plugin:app|name not allowed by ACL")
    assert app.returncode is None


def test_a_local_page_gets_the_same_errors_for_permitted_commands(standin, launch,
                                                                  local_binary):
    app = launch(binary=local_binary)

    def outcome(check):
        r = bounds_report(standin, "local", check)
        return r.param("ok"), r.param("error") or r.param("value")

    assert outcome("too-large") == ("false", TOO_LARGE)
    assert outcome("too-deep") == ("false", TOO_DEEP)
    assert outcome("nul-name") == ("false", f"Command {NUL_NAME} not allowed by ACL")
    assert outcome("after-bounds") == ("true", '"Brivane"')
    assert app.returncode is None


# --------------------------------------------------------------------------
# A frame's print() loop

PRINT_CALLS = 40


def print_dialogs(desktop, app) -> list[str]:
    """The application's windows besides its main window: its print dialogs."""
    return [w for w in desktop.find_windows(".*", pid=app.pid) if w != app.window]


CLOSE_WAYS = {
    "ctrl+q": lambda app: app.key("ctrl+q"),
    "title bar": lambda app: app.close(),
}


@pytest.mark.parametrize("close", list(CLOSE_WAYS))
def test_a_frames_print_loop_does_not_hold_the_window_open(standin, desktop, launch, close):
    standin.route("/", flag_page("root", body=f"""
<iframe src="{OTHER_ORIGIN}/print-loop" style="width:400px;height:200px"></iframe>"""))
    # No click: print() from a frame of another site, again and again. A print() whose
    # dialog held the page's process would stop the count.
    standin.route("/print-loop", page("print-loop", f"""
  var n = 0;
  function again() {{
    n += 1;
    print();
    __note("/printed", {{n: n}});
    if (n < {PRINT_CALLS}) setTimeout(again, 20);
  }}
  again();"""))
    app = launch()
    standin.wait_for(lambda r: r.path == "/printed" and r.param("n") == str(PRINT_CALLS),
                     what="every print() to have returned")
    assert len(print_dialogs(desktop, app)) <= 1
    CLOSE_WAYS[close](app)
    assert app.wait_exit(60) == 0


def print_windows(desktop, app) -> list[str]:
    """The application's print dialogs, shown or not yet: a dialog's window exists
    from the moment the application makes it."""
    return desktop.find_windows("^Print$", visible=False, pid=app.pid)


def test_a_foreign_frame_prints_only_on_a_click_in_it(standin, desktop, launch):
    from navigation_support import click_with
    standin.route("/", flag_page("root", body=f"""
<iframe src="{OTHER_ORIGIN}/print-frame"
        style="position:fixed;left:0;top:0;width:100%;height:100%;border:0"></iframe>"""))
    standin.route("/print-frame", page("print-frame", """
  print();
  __note("/frame-printed", {});
  var clicks = 0;
  document.addEventListener("click", function () {
    clicks += 1;
    if (clicks === 2) print();
    __note("/frame-clicked", {n: clicks});
  });"""))
    app = launch()
    standin.wait_for("/frame-printed", what="the frame's print() without a click")
    # The click reaches the page after the window has handled the print before it.
    click_with(app, 640, 480)
    standin.wait_for(lambda r: r.path == "/frame-clicked" and r.param("n") == "1",
                     what="the first click")
    assert print_windows(desktop, app) == [], "a print dialog without a click"
    # A click in the frame lets it print.
    click_with(app, 640, 480)
    wait_until(lambda: print_dialogs(desktop, app), 60, "the clicked print's dialog")
    assert len(print_windows(desktop, app)) == 1


def latest_print(standin) -> int:
    return max((int(r.param("n")) for r in standin.requests if r.path == "/printed"), default=0)


def test_the_own_pages_prints_without_a_click_come_one_at_a_time_and_few(standin, desktop,
                                                                          launch):
    standin.route("/", page("root", """
  var n = 0;
  setInterval(function () { n += 1; print(); __note("/printed", {n: n}); }, 50);"""))
    app = launch()
    shown = 0
    since = 0
    while shown <= 3:
        # A dialog comes with the next print() the rules let through; a hundred more
        # without one say none is let through any more.
        found = wait_until(lambda: print_dialogs(desktop, app)
                           or (["none"] if latest_print(standin) >= since + 100 else []),
                           120, "a print dialog or a hundred more prints")
        if found == ["none"]:
            break
        assert len(found) == 1, "more than one print dialog at a time"
        shown += 1
        desktop.run(["xdotool", "windowactivate", "--sync", found[0]], check=False)
        desktop.run(["xdotool", "key", "--clearmodifiers", "Escape"])
        wait_until(lambda: found[0] not in print_dialogs(desktop, app), 30,
                   "the print dialog to go")
        since = latest_print(standin)
    assert 1 <= shown <= 3
    app.close()
    assert app.wait_exit(60) == 0


# --------------------------------------------------------------------------
# Private folders in a shared place

NOBODY = 65534


def planted_elsewhere(home, folder):
    """A symbolic link in the folder's place, to a folder of the user's that others
    may read."""
    target = home.root / "planted-target"
    target.mkdir()
    target.chmod(0o755)
    folder.parent.mkdir(parents=True, exist_ok=True)
    folder.symlink_to(target)
    return target, "the folder is a symbolic link"


def owned_by_another(home, folder):
    folder.mkdir(parents=True)
    folder.chmod(0o755)
    os.chown(folder, NOBODY, NOBODY)
    return folder, "the folder belongs to another user"


@pytest.mark.parametrize("plant", [planted_elsewhere, owned_by_another],
                         ids=["symbolic-link", "other-owner"])
@pytest.mark.parametrize("which", ["app_data", "app_cache"])
def test_a_private_folder_not_the_users_own_stops_the_start(standin, desktop, home, launch,
                                                            plant, which):
    if os.geteuid() != 0 and plant is owned_by_another:
        pytest.skip("giving a folder to another user takes root")
    folder = getattr(home, which)
    changed, reason = plant(home, folder)
    before = os.stat(changed)
    app = launch(wait_window=False)
    assert app.wait_exit(60) == 1
    assert app.stderr().rstrip("\n").splitlines()[-1] == \
        f"error while running the application: {reason}: {folder}"
    after = os.stat(changed)
    assert (after.st_mode, after.st_uid) == (before.st_mode, before.st_uid)
    assert desktop.find_windows(visible=False) == []
    assert standin.requests == []
