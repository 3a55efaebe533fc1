"""What a page or frame the application does not trust can make it do, seen
from outside: which handlers the desktop is asked to start (the stand-in
browser for web links, a recording catch-all for every other scheme), which
windows there are, and what the pages themselves report.

As in test_navigation, every "nothing happened" is checked after a later step
of the same page has been seen."""

import json
import textwrap
import time

import pytest

from harness import ORIGIN, Response, flag_page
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
