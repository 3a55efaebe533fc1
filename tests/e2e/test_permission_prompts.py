"""What pages may ask of the browser (notifications, location, ...), seen
from outside: the native prompt (a window of its own), the answer the page
gets, the file the answer is kept in, what the desktop's notification server
is sent, and the same after a restart."""

import json
import threading

import pytest

from harness import OTHER_ORIGIN, DesktopServices, Response, flag_page, wait_until
from navigation_support import Gates

PROMPT_TITLE = "^Permission Request$"

ASK_SCRIPT = """
<script>
// Reports the state before asking, asks, and reports the answer.
var asks = {
  notifications: function () {
    return Notification.requestPermission();
  },
  geolocation: function () {
    return new Promise(function (done) {
      navigator.geolocation.getCurrentPosition(function () { done("granted"); },
          function (e) { done(e.code === e.PERMISSION_DENIED ? "denied" : "error " + e.code); });
    });
  },
};
function ask(what, where) {
  __note("/state", {where: where, what: what,
                    permission: what === "notifications" ? Notification.permission : ""});
  return asks[what]().then(function (result) {
    __note("/answer", {where: where, what: what, result: result});
    return result;
  });
}
</script>"""


# Covers the whole window, so a click anywhere in it is a click on the button.
BIG_BUTTON = ("position:fixed;left:0;top:0;width:100%;height:100%;font-size:40px;"
              "background:#dde6f0;border:0")
CLICK_AT = (640, 480)


def asking_page(name: str, what: str, then: str = "", body: str = "") -> str:
    """A page that asks for `what` when its button, which fills the window, is
    clicked: WebKit lets a page ask for notifications only from a user's action."""
    return flag_page(name, head=Gates.GATE_SCRIPT + ASK_SCRIPT, body=body + f"""
<button id="ask" style="{BIG_BUTTON}">Ask for {what}</button>
<script>
document.getElementById("ask").onclick = function () {{
  ask({json.dumps(what)}, {json.dumps(name)}).then(function (result) {{ {then} }});
}};
window.__reported.then(function () {{ __note("/ready", {{where: {json.dumps(name)}}}); }});
</script>""")


def click_ask(app, standin, where: str = "root"):
    standin.wait_for(lambda r: r.path == "/ready" and r.param("where") == where)
    app.click(*CLICK_AT)


def prompts(desktop, title: str = PROMPT_TITLE) -> list[str]:
    return desktop.find_windows(title)


def answer_prompt(desktop, keys: str, title: str = PROMPT_TITLE) -> None:
    """Answers the one prompt shown (titled as `title` matches) with real key presses."""
    (prompt,) = wait_until(lambda: prompts(desktop, title), 30, "the permission prompt")
    desktop.run(["xdotool", "windowactivate", "--sync", prompt])
    desktop.run(["xdotool", "key", "--clearmodifiers", keys])
    wait_until(lambda: not prompts(desktop, title), 10, "the prompt to close")


def decisions(home) -> dict:
    return json.loads((home.app_data / "permissions.json").read_text())


def restart(app, launch):
    app.close()
    assert app.wait_exit() == 0
    return launch()


NOTIFY_THEN = """
if (result !== "granted") return;
var n = new Notification("Build finished", {body: "3 tests failed", tag: "build"});
n.onshow = function () { __note("/shown", {}); };
n.onclick = function () { __note("/clicked", {}); };"""


def test_allowed_once_with_a_key_then_remembered_and_notifications_reach_the_desktop(
        standin, services, desktop, home, launch):
    standin.route("/", asking_page("root", "notifications", NOTIFY_THEN))
    app = launch()

    click_ask(app, standin)
    assert standin.wait_for("/state").param("permission") == "default"
    answer_prompt(desktop, "alt+a")
    assert standin.wait_for("/answer").param("result") == "granted"
    assert decisions(home) == {"http://127.0.0.1:47380": {"notifications": "allow"}}

    (notice,) = services.wait_notifications(1)
    assert (notice["summary"], notice["body"]) == ("Build finished", "3 tests failed")
    assert notice["actions"][0][0] == "default"

    # Another application's window is in front when the notification is clicked.
    other = desktop.run(["xdotool", "search", "--onlyvisible", "--name", "^Brivane$"]).stdout
    assert other.split() == [app.window]
    desktop.run(["xdotool", "windowminimize", "--sync", app.window])
    services.invoke(notice["id"], "default")
    standin.wait_for("/clicked")
    wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in app.window_property("_NET_WM_STATE"), 10,
               "the window to come back")
    active = desktop.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout
    assert int(active.split()[-1], 16) == int(app.window)

    # After a restart the page is allowed from its first script on, without a prompt.
    standin.clear()
    app = restart(app, launch)
    click_ask(app, standin)
    assert standin.wait_for("/state").param("permission") == "granted"
    assert standin.wait_for("/answer").param("result") == "granted"
    services.wait_notifications(2)
    assert prompts(desktop) == []


def test_return_refuses_this_time_only_and_block_is_remembered(
        standin, services, desktop, home, launch):
    standin.route("/", asking_page("root", "geolocation"))
    app = launch()

    # Return chooses "Not Now": refused, nothing kept, asked again next time.
    click_ask(app, standin)
    answer_prompt(desktop, "Return")
    assert standin.wait_for("/answer").param("result") == "denied"
    assert not (home.app_data / "permissions.json").exists()

    ask_on_a_fresh_page(app, standin)
    answer_prompt(desktop, "alt+b")
    assert standin.wait_for("/answer").param("result") == "denied"
    assert decisions(home) == {"http://127.0.0.1:47380": {"geolocation": "deny"}}

    standin.clear()
    app = restart(app, launch)
    click_ask(app, standin)
    assert standin.wait_for("/answer").param("result") == "denied"
    assert prompts(desktop) == []
    assert app.returncode is None


FULL_FRAME = "position:fixed;left:0;top:0;width:100%;height:100%;border:0;z-index:10"


def test_frames_and_pages_of_other_origins_are_refused_without_a_prompt(
        standin, services, desktop, home, launch):
    gates = Gates(standin)
    # In turn, each filling the window so that the click is theirs: a frame of another
    # origin asks for notifications, another for the location, then the page itself
    # asks, then a page of another origin in the window.
    standin.route("/frame-notifications", asking_page("frame-notifications", "notifications"))
    standin.route("/frame-geolocation", asking_page("frame-geolocation", "geolocation"))
    standin.route("/other-page", asking_page("other-page", "notifications"))
    standin.route("/", asking_page("root", "notifications", f"""
  location.href = "{OTHER_ORIGIN}/other-page";""", body=f"""
<iframe id="frame" src="{OTHER_ORIGIN}/frame-notifications" style="{FULL_FRAME}"></iframe>
<script>
__gate("geolocation").then(function () {{
  document.getElementById("frame").src = "{OTHER_ORIGIN}/frame-geolocation";
  return __gate("own");
}}).then(function () {{
  document.getElementById("frame").remove();
  __note("/ready", {{where: "root-alone"}});
}});
</script>"""))
    app = launch()

    def answer_of(where: str) -> str:
        return standin.wait_for(lambda r: r.path == "/answer" and r.param("where") == where,
                                what=f"the answer {where} got").param("result")

    click_ask(app, standin, "frame-notifications")
    assert answer_of("frame-notifications") == "denied"
    gates.open("geolocation")
    click_ask(app, standin, "frame-geolocation")
    assert answer_of("frame-geolocation") == "denied"
    assert prompts(desktop) == []

    # The page's own question is asked.
    gates.open("own")
    click_ask(app, standin, "root-alone")
    answer_prompt(desktop, "alt+a")
    assert answer_of("root") == "granted"

    # A page of another origin in the window: refused, even what the own origin has.
    click_ask(app, standin, "other-page")
    assert answer_of("other-page") == "denied"
    assert prompts(desktop) == []
    assert decisions(home) == {"http://127.0.0.1:47380": {"notifications": "allow"}}
    gates.open_all()


SITE_PERMISSIONS_TITLE = "^Site Permissions$"


def open_site_permissions(app, desktop) -> str:
    """Site Permissions… through the menu bar: F10 opens the application menu, its
    second item comes after About."""
    app.key("F10")
    wait_until(lambda: [w for w in desktop.find_windows(pid=app.pid)
                        if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in desktop.run(
                            ["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"], check=False).stdout],
               15, "the application menu to open")
    desktop.run(["xdotool", "key", "Down", "Down", "Return"])
    (window,) = wait_until(lambda: desktop.find_windows(SITE_PERMISSIONS_TITLE), 30,
                           "the Site Permissions window")
    desktop.run(["xdotool", "windowactivate", "--sync", window])
    return window


def site_permissions_shown(app) -> list[str]:
    """The labels of the window but its explanation."""
    return [text for window, role, text in app.shown_text()
            if window == "Site Permissions" and role == "label"
            and not text.startswith("What you answered")]


def close_site_permissions(desktop, window: str, *, key: str | None = None) -> None:
    """Closes it through the window manager, or with a key pressed in it."""
    if key:
        desktop.run(["xdotool", "windowactivate", "--sync", window])
        desktop.run(["xdotool", "key", "--clearmodifiers", key])
    else:
        desktop.run(["wmctrl", "-i", "-c", window])
    wait_until(lambda: not desktop.find_windows(SITE_PERMISSIONS_TITLE), 10,
               "the Site Permissions window to close")


def ask_on_a_fresh_page(app, standin) -> None:
    # The engine keeps a page's location answer for as long as the page: each ask is
    # made from a page loaded anew.
    standin.clear()
    app.key("ctrl+r")
    click_ask(app, standin)


def test_site_permissions_lists_switches_and_forgets_a_remembered_answer(
        standin, services, desktop, home, launch):
    home.app_data.mkdir(parents=True, exist_ok=True)
    (home.app_data / "permissions.json").write_text(
        json.dumps({"http://127.0.0.1:47380": {"geolocation": "deny"}}))
    standin.route("/", asking_page("root", "geolocation"))
    app = launch()
    click_ask(app, standin)
    assert standin.wait_for("/answer").param("result") == "denied"

    window = open_site_permissions(app, desktop)
    assert sorted(site_permissions_shown(app)) == ["127.0.0.1:47380", "Denied", "Location"]
    # The row's switch has the focus: Space turns it on.
    desktop.run(["xdotool", "key", "--clearmodifiers", "space"])
    wait_until(lambda: "Allowed" in site_permissions_shown(app), 15, "the answer shown allowed")
    wait_until(lambda: decisions(home) == {"http://127.0.0.1:47380": {"geolocation": "allow"}},
               15, "the allowed answer kept")
    close_site_permissions(desktop, window)

    # Let through at once: the page hears no refusal (the desktop has no location to
    # give) and no prompt came up.
    ask_on_a_fresh_page(app, standin)
    assert standin.wait_for("/answer", timeout=60).param("result") != "denied"
    assert prompts(desktop) == []

    # Forget (after the switch) takes the row away and the page is asked again.
    window = open_site_permissions(app, desktop)
    desktop.run(["xdotool", "key", "--clearmodifiers", "Tab", "space"])
    wait_until(lambda: site_permissions_shown(app) == ["No answers are remembered."], 15,
               "the answer to be forgotten")
    assert decisions(home) == {}
    close_site_permissions(desktop, window, key="Escape")

    ask_on_a_fresh_page(app, standin)
    answer_prompt(desktop, "Return")
    assert standin.wait_for("/answer").param("result") == "denied"
    assert decisions(home) == {}
    assert app.returncode is None


# Shows one whatever the answer: what reaches the desktop is the application's to decide.
COUNTED_NOTIFY_THEN = """
window.__shown = (window.__shown || 0) + 1;
new Notification("Build " + window.__shown, {body: "done"});"""


def test_notifications_switched_off_in_site_permissions_stop_at_once(
        standin, services, desktop, home, launch):
    home.app_data.mkdir(parents=True, exist_ok=True)
    (home.app_data / "permissions.json").write_text(
        json.dumps({"http://127.0.0.1:47380": {"notifications": "allow"}}))
    standin.route("/", asking_page("root", "notifications", COUNTED_NOTIFY_THEN))
    app = launch()
    click_ask(app, standin)
    services.wait_notifications(1)

    def switch(kept: str) -> None:
        window = open_site_permissions(app, desktop)
        desktop.run(["xdotool", "key", "--clearmodifiers", "space"])
        wait_until(lambda: decisions(home) == {"http://127.0.0.1:47380": {"notifications": kept}},
                   15, f"the answer kept as {kept}")
        close_site_permissions(desktop, window)

    # Switched off, the second notification goes nowhere, although the page was started
    # while it was allowed; switched back on, the third reaches the desktop.
    switch("deny")
    standin.clear()
    app.click(*CLICK_AT)
    standin.wait_for("/answer")
    switch("allow")
    standin.clear()
    app.click(*CLICK_AT)
    standin.wait_for("/answer")
    shown = services.wait_notifications(2)
    assert [n["summary"] for n in shown] == ["Build 1", "Build 3"]
    assert prompts(desktop) == []


RACE_SCRIPT = """
<script>
// Each asks while the page's own load of the redirect is still under way.
var raceAsks = {
  geolocation: asks.geolocation,
  notifications: asks.notifications,
  clipboard: function () {
    return navigator.clipboard.readText().then(function () { return "granted"; },
        function (e) { return e.name === "NotAllowedError" ? "denied" : "error " + e.name; });
  },
};
</script>"""


@pytest.mark.parametrize("remembered", [False, True], ids=["nothing-remembered", "own-allowed"])
def test_a_page_of_another_origin_redirecting_to_the_own_origin_gets_nothing(
        standin, desktop, home, launch, remembered):
    own = standin.origin
    answers = {"geolocation": "allow", "notifications": "allow", "clipboard-read": "allow"}
    if remembered:
        home.app_data.mkdir(parents=True, exist_ok=True)
        (home.app_data / "permissions.json").write_text(json.dumps({own: answers}))
    released = threading.Event()

    def slow_target(req):
        # The redirect's target answers only once the test is done, so that the hostile
        # page stays shown while its load of it is under way.
        released.wait(120)
        return flag_page("target")

    standin.route("/", flag_page("root", body=f"""<script>
window.__reported.then(function () {{ location.href = "{OTHER_ORIGIN}/hostile"; }});
</script>"""))
    standin.route("/bounce", lambda req: Response.redirect(f"{own}/slow"))
    standin.route("/slow", slow_target)
    standin.route("/hostile", flag_page("hostile",
                                        head=Gates.GATE_SCRIPT + ASK_SCRIPT + RACE_SCRIPT,
                                        body=f"""
<button id="ask" style="{BIG_BUTTON}">Ask</button>
<script>
document.getElementById("ask").onclick = function () {{
  Object.keys(raceAsks).forEach(function (what) {{
    raceAsks[what]().then(function (result) {{
      __note("/answer", {{what: what, result: result}});
    }});
  }});
}};
window.__reported.then(function () {{ location.href = "/bounce"; }});
</script>"""))
    app = launch()
    try:
        standin.wait_for("/slow", what="the redirect's target asked for")
        app.click(*CLICK_AT)
        results: dict[str, str] = {}
        for _ in range(3):
            answer = standin.wait_for(
                lambda r: r.path == "/answer" and r.param("what") not in results,
                what="an answer")
            results[answer.param("what")] = answer.param("result")
        assert results == {"geolocation": "denied", "notifications": "denied",
                           "clipboard": "denied"}
        assert prompts(desktop) == []
        if remembered:
            assert decisions(home) == {own: answers}
        else:
            assert not (home.app_data / "permissions.json").exists()
    finally:
        released.set()


NOTIFICATIONS_BOUND = 5  # per origin within 10 s
TAG_SPACING = 2  # s between a tag's replacements on the desktop


def notifying_page(script: str) -> str:
    """Notifies as `script` says with the permission remembered, then saves a file of
    its own: the desktop's notice of the download comes after every notification the
    page's script made before it."""
    return flag_page("root", body=f"""<script>
window.__reported.then(function () {{
{script}
  location.href = "/after.csv";
}});
</script>""")


def remember(home, answers: dict):
    home.app_data.mkdir(parents=True, exist_ok=True)
    (home.app_data / "permissions.json").write_text(json.dumps(answers))


def shown_on_desktop(services) -> set:
    closed = {c["id"] for c in services.calls("notifications", "CloseNotification")}
    return {n["id"] for n in services.notifications()} - closed


def page_notifications(services, standin, home, launch, script: str, last_summary: str):
    """The page's notifications the desktop got, once `last_summary` and the download's
    notice after the page's script have both come."""
    remember(home, {standin.origin: {"notifications": "allow"}})
    standin.route("/after.csv", Response(200, b"after\n", content_type="text/csv", headers=[
        ("Content-Disposition", 'attachment; filename="after.csv"')]))
    standin.route("/", notifying_page(script))
    launch()
    wait_until(lambda: [n for n in services.notifications()
                        if n["summary"] == "Download finished"], 60, "the download's notice")
    wait_until(lambda: [n for n in services.notifications() if n["summary"] == last_summary],
               60 + TAG_SPACING, f"the notification {last_summary!r}")
    return [n for n in services.notifications() if n["summary"] != "Download finished"]


def test_a_flood_of_notifications_gives_at_most_the_bound(standin, services, home, launch):
    sent = page_notifications(services, standin, home, launch, """
  for (var i = 0; i < 500; i++) new Notification("flood " + i, {body: "n" + i});""",
                              f"flood {NOTIFICATIONS_BOUND - 1}")
    assert [n["summary"] for n in sent] == [f"flood {i}" for i in range(NOTIFICATIONS_BOUND)]


def test_the_window_goes_on_while_the_notification_server_is_asked_how_it_reads_bodies(
        standin, desktop, procs, artifacts, home, launch):
    """The first notification asks the server whether it reads bodies as markup; the
    window does not wait for the answer: the page's next navigation, which the window
    decides, goes through while the server holds its answer, and the notification
    follows the answer, escaped as that server needs."""
    services = DesktopServices(desktop, procs, artifacts, hold_capabilities=True)
    remember(home, {standin.origin: {"notifications": "allow"}})
    gates = Gates(standin)
    standin.route("/next", flag_page("next"))
    standin.route("/", flag_page("root", body=Gates.GATE_SCRIPT + """<script>
window.__reported.then(function () {
  new Notification("Build 1", {body: "<b>done</b> & dusted"});
  return __gate("navigate");
}).then(function () { location.href = "/next"; });
</script>"""))
    launch()
    wait_until(lambda: services.calls("notifications", "GetCapabilities"), 60,
               "the question for the server's capabilities")
    gates.open("navigate")
    standin.wait_report("next")
    assert services.notifications() == []
    services.answer_capabilities()
    (sent,) = services.wait_notifications(1)
    assert (sent["summary"], sent["body"]) == ("Build 1", "&lt;b&gt;done&lt;/b&gt; &amp; dusted")


def test_one_tag_ends_with_one_shown_and_its_body_is_plain_text(standin, services, home,
                                                                 launch):
    sent = page_notifications(services, standin, home, launch, """
  var body = '<a href="https://evil.test">x</a> & <img src=y>';
  for (var i = 0; i < 10; i++) new Notification("Build " + i, {tag: "build", body: body});""",
                              "Build 9")
    # The first at once; the rest replace it, the last of them once the first has gone
    # out (the desktop names a notification only in its answer).
    assert [n["summary"] for n in sent] == ["Build 0", "Build 9"]
    shown = shown_on_desktop(services) - {n["id"] for n in services.notifications()
                                          if n["summary"] == "Download finished"}
    assert shown == {sent[1]["id"]}
    for n in sent:
        assert n["body"] == \
            '&lt;a href="https://evil.test"&gt;x&lt;/a&gt; &amp; &lt;img src=y&gt;'
