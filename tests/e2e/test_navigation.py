"""Which navigations the main window makes and which it hands to the default
browser, seen from outside: what the stand-in web application is asked for,
what the stand-in browser is given, what reaches the outside world (through a
recording proxy every non-loopback request of the application goes through),
and which windows there are.

Pages hold still at "gates" (/gate?name=N, answered when the test opens N), so
that every "nothing happened" is checked after a later step of the same page
has been seen, never after a blind sleep."""

import json
import time
import urllib.parse

import pytest

from harness import ORIGIN, OTHER_ORIGIN, Response, flag_page, wait_until
from navigation_support import (  # noqa: F401 (fixtures)
    app_windows, click_with, gates, page, proxy, settle_browser, start)

FULL_WINDOW_LINK = ("position:fixed;left:0;top:0;width:100%;height:100%;display:block;"
                    "background:#dde6f0;font-size:40px")
# Well inside the web view whatever the menu bar's height: the link covers it all.
CLICK_AT = (640, 480)


def documents(standin, path: str) -> int:
    return standin.count(lambda r: r.path == path)


def outside_requests(proxy, clicked_link: str | None = None):
    """What the application sent outside loopback. When a page follows a link,
    the web engine opens a connection to the link's host ahead of the
    navigation decision (a CONNECT, with no request in it); that one is left
    out. A plain-http request, or a connection to any other host, is not."""
    spared = None
    if clicked_link:
        parts = urllib.parse.urlsplit(clicked_link)
        if parts.scheme == "https":
            spared = f"{parts.hostname}:{parts.port or 443}"
    return [r for r in proxy.seen() if not (r.method == "CONNECT" and r.target == spared)]


# --------------------------------------------------------------------------
# Main-frame navigations to sign-in pages

GOOGLE = ("https://accounts.google.com/o/oauth2/v2/auth?client_id=desk&"
          "redirect_uri=http%3A%2F%2F127.0.0.1%3A47291%2F&state=S1#frag=1")
APPLE_FORM_ACTION = "https://appleid.apple.com/auth/authorize"
YOUTUBE = "https://accounts.youtube.com/accounts/SetSID?ssdc=1&continue=back#top"

# (id, markup, how the page starts the navigation, URL the browser must get,
#  stand-in path that must never be asked for)
#
# Where a link is followed (also with a script's click()), the web engine opens a
# connection to the link's host ahead of the decision; see outside_requests. The
# plain-http link shows that nothing is asked of the host all the same.
DIVERTED = [
    ("google-by-location", "", f"location.href = {json.dumps(GOOGLE)};", GOOGLE, None),
    ("apple-by-form",
     f"""<form id="f" method="get" action="{APPLE_FORM_ACTION}">
         <input type="hidden" name="client_id" value="com.talvent.web">
         <input type="hidden" name="state" value="a b/c"></form>""",
     'document.getElementById("f").submit();',
     APPLE_FORM_ACTION + "?client_id=com.talvent.web&state=a+b%2Fc", None),
    ("youtube-by-link", f'<a id="a" href="{YOUTUBE}">sign in</a>',
     'document.getElementById("a").click();', YOUTUBE, None),
    ("google-http-by-link",
     '<a id="a" href="http://accounts.google.com/ServiceLogin?service=mail#x">x</a>',
     'document.getElementById("a").click();',
     "http://accounts.google.com/ServiceLogin?service=mail#x", None),
    ("capital-host-by-link",
     '<a id="a" href="https://ACCOUNTS.Google.COM/ServiceLogin?Continue=Home#Top">x</a>',
     'document.getElementById("a").click();',
     "https://accounts.google.com/ServiceLogin?Continue=Home#Top", None),
    ("own-page-with-sign-in-host-in-query", "",
     'location.href = "/return?next=https://appleid.apple.com/auth";',
     ORIGIN + "/return?next=https://appleid.apple.com/auth", "/return"),
    ("desktop-login", "",
     'location.href = "/desktop-login?return=%2Fhome&x=1#section";',
     ORIGIN + "/desktop-login?return=%2Fhome&x=1#section", "/desktop-login"),
    ("desktop-login-prefix-by-link", '<a id="a" href="/desktop-login-help">help</a>',
     'document.getElementById("a").click();',
     ORIGIN + "/desktop-login-help", "/desktop-login-help"),
]


@pytest.mark.wayland
@pytest.mark.parametrize("markup,trigger,expected,never", [c[1:] for c in DIVERTED],
                         ids=[c[0] for c in DIVERTED])
def test_sign_in_navigation_goes_to_the_browser_and_the_page_stays(
        standin, browser, gates, proxy, start, markup, trigger, expected, never):
    standin.route("/", page("root", body=markup, script=f"""
  {trigger}
  __note("/triggered", {{nonce: nonce}})
    .then(function () {{ return __gate("diverted"); }})
    .then(function () {{ return __note("/still-here", {{nonce: nonce, href: location.href}}); }})
    .then(function () {{ return __gate("leave"); }})
    .then(function () {{ location.href = "/after"; }});"""))
    standin.route("/after", flag_page("after"))
    for path in ("/return", "/desktop-login", "/desktop-login-help"):
        standin.route(path, flag_page(path))
    app = start()

    triggered = standin.wait_for("/triggered")
    assert browser.wait_for_url(expected) == expected
    gates.open("diverted")
    # The same document is still there and still running.
    still = standin.wait_for("/still-here")
    assert still.param("nonce") == triggered.param("nonce")
    assert still.param("href") == ORIGIN + "/"

    # An ordinary navigation of the same page proceeds.
    gates.open("leave")
    assert standin.wait_report("after").param("href") == ORIGIN + "/after"

    settle_browser(browser)
    assert browser.urls() == [expected]
    by_link = expected if "click()" in trigger else None
    assert outside_requests(proxy, by_link) == [], "the sign-in host was asked for something"
    assert documents(standin, "/") == 1
    if never:
        assert documents(standin, never) == 0
    if not app.desktop.wayland:
        assert app_windows(app) == [app.window]


# The web application answers an ordinary address with a 302 to a sign-in page: the
# policy is asked again for the redirect's target, which goes to the browser.
# (path asked for, Location, URL the browser must get, stand-in path never asked for)
REDIRECTS = [
    ("to-google", "/redirect/google",
     "https://accounts.google.com/o/oauth2/v2/auth?client_id=desk&via=302",
     "https://accounts.google.com/o/oauth2/v2/auth?client_id=desk&via=302", None),
    ("to-desktop-login", "/redirect/own-sign-in", "/desktop-login?from=redirect",
     ORIGIN + "/desktop-login?from=redirect", "/desktop-login"),
]


@pytest.mark.parametrize("path,location,expected,never", [c[1:] for c in REDIRECTS],
                         ids=[c[0] for c in REDIRECTS])
def test_a_server_redirect_to_a_sign_in_page_goes_to_the_browser_and_the_page_stays(
        standin, browser, proxy, start, path, location, expected, never):
    # Loads the page had in flight when the redirect was refused are stopped with it,
    # so the page says it is still there by a note it keeps sending.
    standin.route("/", page("root", f"""
  location.href = {json.dumps(path)};
  setInterval(function () {{
    __note("/still-here", {{nonce: nonce, href: location.href}});
  }}, 200);"""))
    standin.route(path, Response.redirect(location))
    standin.route("/desktop-login", flag_page("desktop-login"))
    app = start()

    standin.wait_for(path)
    assert browser.wait_for_url(expected) == expected
    still = standin.wait_for("/still-here", after=time.monotonic())
    assert still.param("href") == ORIGIN + "/"
    assert still.param("nonce") == standin.matching("/still-here")[0].param("nonce")

    settle_browser(browser)
    assert browser.urls() == [expected]
    assert outside_requests(proxy) == [], "the sign-in host was asked for something"
    assert documents(standin, "/") == 1
    assert documents(standin, path) == 1
    if never:
        assert documents(standin, never) == 0
    assert app_windows(app) == [app.window]


@pytest.mark.wayland
def test_ordinary_navigations_proceed_and_the_path_test_is_case_sensitive(
        standin, browser, proxy, start):
    standin.route("/", page("root", 'location.href = "/second?from=root#part";'))
    standin.route("/second", page("second", body='<a id="a" href="/Desktop-Login?x=1">in</a>',
                                  script='document.getElementById("a").click();'))
    standin.route("/Desktop-Login", flag_page("Desktop-Login"))
    app = start()

    assert standin.wait_report("second").param("href") == ORIGIN + "/second?from=root#part"
    assert standin.wait_report("Desktop-Login").param("href") == ORIGIN + "/Desktop-Login?x=1"
    settle_browser(browser)
    assert browser.urls() == []
    assert proxy.seen() == []
    if not app.desktop.wayland:
        assert app_windows(app) == [app.window]


# --------------------------------------------------------------------------
# Embedded frames

FRAME_SIGN_IN = "https://appleid.apple.com/auth/authorize?client_id=frame&state=1#f"
FRAME_NAVIGATION = "https://accounts.youtube.com/accounts/frame?continue=1"


def test_frames_on_sign_in_hosts_do_not_load_and_go_to_the_browser(
        standin, browser, gates, proxy, start):
    standin.route("/", page("root", body=f"""
<iframe id="signin" src="{FRAME_SIGN_IN}" width="300" height="150"></iframe>
<iframe id="own" src="/frame-own" width="300" height="150"></iframe>""", script="""
  function state(id) {
    var f = document.getElementById(id);
    try {
      return f.contentDocument ? "document " + f.contentWindow.location.href : "no document";
    } catch (e) {
      return "inaccessible " + e.name;
    }
  }
  __gate("inspect").then(function () {
    return __note("/frames", {nonce: nonce, signin: state("signin"), own: state("own")});
  });"""))
    # The page's own frame then navigates itself to a sign-in page.
    standin.route("/frame-own", page("frame-own", f"""
  __gate("frame-go").then(function () {{
    location.href = {json.dumps(FRAME_NAVIGATION)};
    __note("/frame-triggered", {{nonce: nonce}});
  }});"""))
    app = start()

    standin.wait_report("root")
    standin.wait_report("frame-own")
    assert browser.wait_for_url(FRAME_SIGN_IN) == FRAME_SIGN_IN
    gates.open("frame-go")
    standin.wait_for("/frame-triggered")
    assert browser.wait_for_url(FRAME_NAVIGATION) == FRAME_NAVIGATION

    gates.open("inspect")
    frames = standin.wait_for("/frames")
    # The sign-in frame kept its empty initial document; the own frame stayed on
    # its page.
    assert frames.param("signin") == "document about:blank"
    assert frames.param("own") == "document " + ORIGIN + "/frame-own"

    settle_browser(browser)
    assert browser.urls() == [FRAME_SIGN_IN, FRAME_NAVIGATION]
    assert proxy.seen() == [], "a sign-in host was contacted"
    assert documents(standin, "/") == 1
    assert documents(standin, "/frame-own") == 1
    assert app_windows(app) == [app.window]


# --------------------------------------------------------------------------
# Link clicks in the web application, with real input

MARKER_LINK = "https://accounts.google.com/o/oauth2/auth?click=1#f"
LANDED = ORIGIN + "/landed?by=click"

# (step, href, target, modifier keys, whether the click's default action is
#  taken from the web view)
CLICKS = [
    ("blank-https", "https://help.example.net/articles/42?from=app", "_blank", (), True),
    ("blank-sign-in", "https://accounts.google.com/o/oauth2/auth?blank=1", "_blank", (), True),
    ("shift", MARKER_LINK, "", ("shift",), True),
    ("control", MARKER_LINK, "", ("ctrl",), True),
    ("blank-ftp", "ftp://files.example.net/pub/readme.txt", "_blank", (), False),
    ("plain", MARKER_LINK, "", (), False),
    ("plain-own-page", LANDED, "", (), False),
]


def test_link_clicks_in_the_web_application(standin, browser, gates, proxy, start):
    steps = [{"name": s, "href": h, "target": t} for s, h, t, _, _ in CLICKS]
    standin.route("/", page("root", body=f'<a id="link" style="{FULL_WINDOW_LINK}">link</a>',
                            script=f"""
  var link = document.getElementById("link");
  var current = "";
  // Registered after the application's own listener on the window, so it
  // sees what that one did with the click.
  window.addEventListener("click", function (e) {{
    __note("/clicked", {{step: current, prevented: e.defaultPrevented, trusted: e.isTrusted,
                        shift: e.shiftKey, ctrl: e.ctrlKey, nonce: nonce}});
  }});
  var steps = {json.dumps(steps)};
  var chain = Promise.resolve();
  steps.forEach(function (step) {{
    chain = chain.then(function () {{
      current = step.name;
      link.href = step.href;
      if (step.target) link.target = step.target; else link.removeAttribute("target");
      link.textContent = step.name;
      return __note("/armed", {{step: step.name, nonce: nonce}});
    }}).then(function () {{ return __gate(step.name); }});
  }});"""))
    standin.route("/landed", flag_page("landed"))
    app = start()
    standin.wait_report("root")

    for name, href, target, modifiers, taken in CLICKS:
        standin.wait_for(lambda r: r.path == "/armed" and r.param("step") == name,
                         what=f"the link to be set up for {name}")
        click_with(app, *CLICK_AT, modifiers=modifiers)
        clicked = standin.wait_for(lambda r: r.path == "/clicked" and r.param("step") == name,
                                   what=f"the page to see the click of {name}")
        assert clicked.param("trusted") == "true"
        assert clicked.param("shift") == str("shift" in modifiers).lower()
        assert clicked.param("ctrl") == str("ctrl" in modifiers).lower()
        assert clicked.param("prevented") == str(taken).lower(), name
        if name == "plain":
            # Navigates, meets the policy: the sign-in page goes to the browser
            # and the page stays.
            assert browser.wait_for_url(MARKER_LINK) == MARKER_LINK
        gates.open(name)

    landed = standin.wait_report("landed")
    assert landed.param("href") == LANDED

    settle_browser(browser)
    # Only the plain click on the sign-in link reached the browser.
    assert browser.urls() == [MARKER_LINK]
    # The plain click on the sign-in link lets the engine connect ahead to
    # its host; nothing else reaches outside.
    assert outside_requests(proxy, MARKER_LINK) == [], "a link click loaded something outside"
    # Every click before the last one left the first document in place.
    assert documents(standin, "/") == 1
    assert {r.param("nonce") for r in standin.matching("/clicked")} == \
        {standin.matching("/armed")[0].param("nonce")}
    assert sorted({r.path for r in standin.requests} - {"/favicon.ico"}) == \
        ["/", "/armed", "/clicked", "/gate", "/landed", "/report"]
    assert app_windows(app) == [app.window]


# --------------------------------------------------------------------------
# Who may start the browser: the user's clicks always, the own pages a few times,
# frames of another origin without a click never

PHISH = "https://accounts.google.com.evil.test/phish"
OWN_FRAMES = 60


def test_a_foreign_frame_opens_nothing_and_own_frames_do_not_starve_the_users_clicks(
        standin, browser, proxy, start):
    clicks = [f"{ORIGIN}/desktop-login?click={k}" for k in range(4)]
    frames = "".join(f'<iframe style="display:none" src="/frame-own?n={n}"></iframe>'
                     for n in range(OWN_FRAMES))
    standin.route("/", page("root", body=f"""
<a id="link" style="{FULL_WINDOW_LINK}" href="{clicks[0]}">sign in</a>
<iframe style="display:none" src="{OTHER_ORIGIN}/foreign-frame"></iframe>{frames}""", script=f"""
  var clicks = {json.dumps(clicks)};
  var link = document.getElementById("link");
  var next = 1;
  link.addEventListener("click", function () {{
    var done = link.href;
    // The next click gets the next sign-in link.
    setTimeout(function () {{
      if (next < clicks.length) link.href = clicks[next++];
      __note("/clicked", {{href: done}});
    }}, 0);
  }});"""))
    standin.route("/frame-own", page("frame-own", f"""
  location.href = {json.dumps(ORIGIN + "/desktop-login?frame=")} + location.search.slice(3);"""))
    # Without any click: navigations of itself, new windows, and frames of its own.
    standin.route("/foreign-frame", page("foreign-frame", f"""
  var n = 0;
  var timer = setInterval(function () {{
    n += 1;
    location.href = {json.dumps(PHISH)} + "?self=" + n;
    window.open({json.dumps(PHISH)} + "?open=" + n);
    var inner = document.createElement("iframe");
    inner.src = {json.dumps(PHISH)} + "?frame=" + n;
    document.body.appendChild(inner);
    __note("/foreign-tried", {{n: n}});
    if (n === 30) clearInterval(timer);
  }}, 50);"""))
    app = start()
    standin.wait_report("root")
    standin.wait_for(lambda r: r.path == "/foreign-tried" and r.param("n") == "10",
                     what="the foreign frame to be under way")
    for k, href in enumerate(clicks):
        click_with(app, *CLICK_AT)
        standin.wait_for(lambda r: r.path == "/clicked" and r.param("href") == href,
                         what=f"click {k}")
        assert browser.wait_for_url(href) == href
    standin.wait_for(lambda r: r.path == "/foreign-tried" and r.param("n") == "30",
                     what="the foreign frame's last try")
    wait_until(lambda: len(standin.reports("frame-own")) >= OWN_FRAMES, 120,
               "every own frame to have started")
    settle_browser(browser)
    urls = browser.urls()
    assert [u for u in urls if "click=" in u] == clicks
    assert 1 <= len([u for u in urls if "frame=" in u and u.startswith(ORIGIN)]) <= 3
    assert [u for u in urls if "evil.test" in u] == []
    assert outside_requests(proxy) == [], "a foreign frame's page was loaded"
    assert app_windows(app) == [app.window]


# The window's own loads (here the hand-backs of tokens) are the application's, not
# a page's: a frame of another origin that asks for sign-in pages while one is under
# way, by frames of its own and by its server's redirects, none of them naming the
# page that asks, still starts nothing.
HAND_BACKS = 8
SLOW_HAND_BACK = 1.5  # seconds the web application takes to answer a hand-back


def test_a_foreign_frame_opens_nothing_while_the_window_hands_back_tokens(
        standin, browser, proxy, start, launch):
    from test_deep_links import forward

    root = page("root", body=f"""
<iframe style="display:none" referrerpolicy="no-referrer"
        src="{OTHER_ORIGIN}/spamming-frame"></iframe>""", script="")

    def own_page(req):
        if "desktopToken" in req.query:
            time.sleep(SLOW_HAND_BACK)
        return root
    standin.route("/", own_page)
    standin.route("/spamming-frame", flag_page("spamming-frame", head="""
<meta name="referrer" content="no-referrer">""", body=f"""
<script>
var n = 0;
setInterval(function () {{
  n += 1;
  var targets = [{json.dumps(OTHER_ORIGIN + "/desktop-login?frame=")} + n,
                 "https://accounts.google.com/o/oauth2/auth?frame=" + n,
                 "/bounce?n=" + n];
  targets.forEach(function (target) {{
    var inner = document.createElement("iframe");
    inner.referrerPolicy = "no-referrer";
    inner.src = target;
    document.body.appendChild(inner);
    setTimeout(function () {{ inner.remove(); }}, 2000);
  }});
}}, 40);
</script>"""))

    def bounce(req):
        n = req.param("n", "")
        return Response.redirect(OTHER_ORIGIN + "/desktop-login?bounce=" + n
                                 if int(n or 0) % 2 else
                                 "https://accounts.google.com/o/oauth2/auth?bounce=" + n)
    standin.route("/bounce", bounce)
    app = start()
    shown = standin.wait_report("root")
    for k in range(HAND_BACKS):
        # The frame of the page shown is at it before the hand-back is sent.
        standin.wait_for("/bounce", after=shown.time, what="the frame's redirects")
        forward(launch, f"brivane://auth?token=hand-back-{k}")
        load, shown = standin.wait_page_at(f"/?desktopToken=hand-back-{k}")
        # The old page and its frame stay until the hand-back's page arrives: the
        # frame's server was asked for its redirects in between.
        assert standin.count(lambda r: r.path == "/bounce" and
                             load.time < r.time < shown.time) > 0
    settle_browser(browser)
    assert [u for u in browser.urls() if "frame=" in u or "bounce=" in u] == []
    assert browser.urls() == []
    assert outside_requests(proxy) == [], "a sign-in host was contacted"
    assert app_windows(app) == [app.window]


# One click, whose handler follows eight sign-in links and adds four mail frames,
# launches one program: the first the click asks for. Later a new click launches
# again (the sentinel), which shows that the window went past the first click's
# requests.
BURST = """
  var n = 0;
  document.addEventListener("click", function () {
    n += 1;
    if (n !== 1) return;
    for (var k = 0; k < 8; k++) {
      var a = document.createElement("a");
      a.href = "https://accounts.google.com/o/oauth2/auth?burst=" + k;
      document.body.appendChild(a);
      a.click();
    }
    for (var m = 0; m < 4; m++) {
      var f = document.createElement("iframe");
      f.style.display = "none";
      f.src = "mailto:burst" + m + "@example.org";
      document.body.appendChild(f);
    }
    setTimeout(done, 500);
  }, true);
"""
SENTINEL = ORIGIN + "/desktop-login?sentinel=1"


@pytest.mark.parametrize("where", ["own-page", "foreign-frame"])
def test_one_click_launches_one_program_whatever_it_asks_for(standin, browser, proxy, start,
                                                             where):
    sentinel = f'<a id="sentinel" style="{FULL_WINDOW_LINK}" href="{SENTINEL}">again</a>'
    if where == "own-page":
        standin.route("/", page("root", body=f'''
<a id="first" style="{FULL_WINDOW_LINK}" href="{ORIGIN}/desktop-login?click=1">in</a>''',
                                script=BURST.replace("done", f"""function () {{
    document.getElementById("first").remove();
    document.body.insertAdjacentHTML("beforeend", {json.dumps(sentinel)});
    __note("/burst-done", {{}});
  }}""")))
    else:
        standin.route("/", page("root", body=f'''
<iframe id="frame" src="{OTHER_ORIGIN}/clicked-frame"
        style="position:fixed;left:0;top:0;width:100%;height:100%;border:0"></iframe>''',
                                script=f"""
  window.addEventListener("message", function (event) {{
    if (event.data !== "done") return;
    document.getElementById("frame").remove();
    document.body.insertAdjacentHTML("beforeend", {json.dumps(sentinel)});
    __note("/burst-done", {{}});
  }});"""))
        standin.route("/clicked-frame", page("clicked-frame", body=f'''
<a style="{FULL_WINDOW_LINK}" href="https://appleid.apple.com/auth?click=1">in</a>''',
                                             script=BURST.replace(
                                                 "done", 'function () { parent.postMessage("done", "*"); }')))
    app = start()
    standin.wait_report("root")
    if where == "foreign-frame":
        standin.wait_report("clicked-frame")
    click_with(app, *CLICK_AT)
    standin.wait_for("/burst-done", what="the click's handler to be done")
    click_with(app, *CLICK_AT)
    assert browser.wait_for_url(SENTINEL) == SENTINEL
    settle_browser(browser)
    launched = [u for u in browser.urls() if u != SENTINEL]
    assert len(launched) == 1, launched
    # The links followed get the engine's early connection (see outside_requests),
    # and no request.
    assert [r for r in proxy.seen() if r.method != "CONNECT"] == []


# A mail link that asks the mail program to attach the user's files reaches it
# without those parameters, and with everything else it had.
ATTACHING = ("mailto:someone@example.org?attach=/etc/passwd&subject=Hello%20there"
             "&Attachment=%2Fhome&%61ttach=~/.ssh/id_rsa&body=x")
WITHOUT_ATTACHMENTS = "mailto:someone@example.org?subject=Hello%20there&body=x"


def test_a_clicked_mail_link_reaches_the_mail_program_without_attachments(
        standin, browser, proxy, start):
    standin.route("/", page("root", body=f'''
<a style="{FULL_WINDOW_LINK}" href="{ATTACHING}">mail</a>''', script=""))
    app = start()
    standin.wait_report("root")
    click_with(app, *CLICK_AT)
    assert browser.wait_for_url(lambda u: u.startswith("mailto:")) == WITHOUT_ATTACHMENTS
    settle_browser(browser)
    assert browser.urls() == [WITHOUT_ATTACHMENTS]


# The web application's own sign-in, started by its script without a click (a session
# that expired), opens in the browser whatever referrer policy its pages have: the
# window knows the page it shows, the request need not say.
SCRIPTED_SIGN_INS = [
    ("no-referrer", ORIGIN + "/desktop-login?session=expired"),
    ("same-origin", "https://accounts.google.com/o/oauth2/v2/auth?client_id=desk&from=script"),
]


@pytest.mark.parametrize("policy,first", SCRIPTED_SIGN_INS, ids=[p for p, _ in SCRIPTED_SIGN_INS])
def test_the_own_pages_script_started_sign_in_opens_whatever_its_referrer_policy(
        standin, browser, gates, proxy, start, policy, first):
    second = ORIGIN + "/desktop-login?again=1"
    standin.route("/", Response(200, page("root", f"""
  location.href = {json.dumps(first)};
  __note("/first-asked", {{}})
    .then(function () {{ return __gate("again"); }})
    .then(function () {{
      location.href = {json.dumps(second)};
      __note("/second-asked", {{}});
    }});"""), headers=[("Referrer-Policy", policy)]))
    standin.route("/desktop-login", flag_page("desktop-login"))
    start()
    standin.wait_for("/first-asked")
    assert browser.wait_for_url(first) == first
    gates.open("again")
    standin.wait_for("/second-asked")
    assert browser.wait_for_url(second) == second
    settle_browser(browser)
    assert browser.urls() == [first, second]
    assert documents(standin, "/desktop-login") == 0
    assert outside_requests(proxy) == [], "a sign-in host was contacted"
