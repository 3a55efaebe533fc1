"""The keyboard and the mouse's side buttons, pressed for real on the main
window: the page sees every key before the menu does and may cancel it; a key
it leaves alone still does what the menu says, once; F5 and Ctrl+R reload;
Alt+Left/Right and buttons 8/9 walk the history."""

import pytest

from harness import ORIGIN, OTHER_ORIGIN, wait_until


def _wm_state(app) -> str:
    return app.window_property("WM_STATE")


# A text area filling the page. Every keydown with a modifier is reported with
# what the page did with it and, a moment later, the text area's value and
# selection, so a test sees both what the page was told and what then happened.
def keys_page(cancel: str = "") -> str:
    """``cancel``: the combinations the page cancels, e.g. "ctrl+z,ctrl+h"."""
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in: keys</title>
<style>html, body { margin: 0; } #text { position: fixed; inset: 0; width: 100%;
height: 100%; box-sizing: border-box; font-size: 28px; }</style></head>
<body><textarea id="text"></textarea>
<script>
const CANCEL = new Set("@CANCEL@".split(","));
const text = document.getElementById("text");
function report(fields) { new Image().src = "/report?" + new URLSearchParams(fields); }
// Sent before the handler returns: the key reaches the window only once the page has
// answered it, so the server holds this report before the window acts on the key
// (closes, say), however busy the machine is.
function report_now(fields) {
  const request = new XMLHttpRequest();
  request.open("GET", "/report?" + new URLSearchParams(fields), false);
  try { request.send(); } catch (_) {}
}
document.addEventListener("keydown", (e) => {
  if (!e.ctrlKey && !e.altKey) return;
  const combo = (e.ctrlKey ? "ctrl+" : "") + (e.shiftKey ? "shift+" : "") +
                (e.altKey ? "alt+" : "") + e.key.toLowerCase();
  if (CANCEL.has(combo)) e.preventDefault();
  report_now({page: "keydown", combo, cancelled: String(e.defaultPrevented)});
  setTimeout(() => report({page: "key", combo, cancelled: String(e.defaultPrevented),
                           value: text.value, start: String(text.selectionStart),
                           end: String(text.selectionEnd)}), 300);
});
text.addEventListener("input", () => report({page: "input", value: text.value}));
text.focus();
report({page: "keys"});
</script></body></html>
""".replace("@CANCEL@", cancel)


def _key_report(standin, combo, after=None):
    return standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "key"
                            and r.param("combo") == combo, 30, after=after,
                            what=f"the page to report {combo}")


def _typed(standin, app, text):
    app.type_text(text)
    standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "input"
                     and r.param("value") == text, 30, what=f"the text area to hold {text!r}")


def test_a_key_the_page_cancels_triggers_no_menu_action(standin, launch):
    standin.route("/", keys_page("ctrl+z,ctrl+a,ctrl+h"))
    app = launch()
    standin.wait_report("keys")
    # Undo would remove the typed text, Select All select it.
    app.click(200, 200)
    _typed(standin, app, "typed")

    app.key("ctrl+z")
    undo = _key_report(standin, "ctrl+z")
    assert undo.param("cancelled") == "true"
    assert undo.param("value") == "typed"

    app.key("ctrl+a")
    select = _key_report(standin, "ctrl+a")
    assert select.param("cancelled") == "true"
    assert select.param("start") == select.param("end") == "5", "Select All ran"

    app.key("ctrl+h")
    hide = _key_report(standin, "ctrl+h")
    assert hide.param("cancelled") == "true"
    # Hide would have minimised the window by now; the report came 300 ms after the key.
    assert "Iconic" not in _wm_state(app)
    assert app.returncode is None


@pytest.fixture
def listening(standin):
    """The keys page, cancelling nothing."""
    standin.route("/", keys_page())


def test_a_key_the_page_leaves_alone_still_triggers_its_menu_action(standin, listening, app):
    standin.wait_report("keys")
    app.key("ctrl+m")
    seen = _key_report(standin, "ctrl+m")
    assert seen.param("cancelled") == "false"
    wait_until(lambda: "Iconic" in _wm_state(app), 15, "the window to be minimised")


def test_a_page_that_does_not_cancel_ctrl_w_still_closes(standin, listening, app):
    standin.wait_report("keys")
    app.key("ctrl+w")
    assert app.wait_exit(30) == 0
    seen = standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "keydown"
                            and r.param("combo") == "ctrl+w", 10, what="the page to see ctrl+w")
    assert seen.param("cancelled") == "false"


def test_edit_commands_run_once(standin, launch):
    standin.route("/", keys_page())
    app = launch()
    standin.wait_report("keys")
    app.click(200, 200)
    _typed(standin, app, "one")
    # Copy everything and paste it after itself: a paste run twice gives three.
    app.key("ctrl+a", "ctrl+c", "End", "ctrl+v")
    standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "input"
                     and r.param("value") == "oneone", 30, what="the paste")
    # One undo takes back the paste only; a second would take the typing too.
    app.key("ctrl+z")
    undo = _key_report(standin, "ctrl+z")
    assert undo.param("value") == "one"
    assert [r.param("value") for r in standin.reports("input")][-1] == "one"
    assert "oneoneone" not in [r.param("value") for r in standin.reports("input")]


@pytest.mark.parametrize("keys", [["F5"], ["ctrl+r"]])
def test_reload_keys_load_the_page_again(standin, app, keys):
    first = standin.wait_report("root")
    app.key(*keys)
    again = standin.wait_report("root", after=first.time + 0.001)
    assert again.param("flag") == "true"
    assert standin.count("/") == 2


# Each page reports every time it is shown, from the back-forward cache or not.
def _history_page(name, link=""):
    anchor = f'<a id="next" href="{link}">next</a>' if link else ""
    return f"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>{name}</title>
<style>#next {{ position: fixed; inset: 0; font-size: 40px; }}</style></head>
<body>{anchor}<script>
addEventListener("pageshow", (e) => {{
  new Image().src = "{ORIGIN}/report?" + new URLSearchParams(
      {{page: "{name}", persisted: String(e.persisted), t: String(Date.now())}});
}});
</script></body></html>
"""


@pytest.mark.parametrize("back, forward", [(("key", "alt+Left"), ("key", "alt+Right")),
                                           (("button", 8), ("button", 9))])
def test_back_and_forward_walk_the_history(standin, launch, back, forward):
    # The second page is on another site, as a plain link to one would lead.
    standin.route("/", _history_page("first", f"{OTHER_ORIGIN}/second"))
    standin.route("/second", _history_page("second"))
    app = launch()
    shown = standin.wait_report("first")
    app.click(300, 300)
    shown = standin.wait_report("second", after=shown.time)

    def press(how):
        kind, what = how
        if kind == "key":
            app.key(what)
        else:
            app.click(300, 300, button=what)

    press(back)
    shown = standin.wait_report("first", after=shown.time)
    press(forward)
    shown = standin.wait_report("second", after=shown.time)
    press(back)
    standin.wait_report("first", after=shown.time)
    assert app.returncode is None
