"""The application menu, used as a user does: its keyboard shortcuts pressed on
the main window, and its About item reached through the menu bar with the
keyboard. What is observed is what a user would see: the process ending, text
arriving in a field of the page, the window filling the screen, the About
dialog's window."""

import uuid

import pytest

from harness import wait_until

ABOUT_TITLE = "About Brivane"


def _state(app) -> str:
    return app.window_property("_NET_WM_STATE")


def _wm_state(app) -> str:
    return app.window_property("WM_STATE")


def _loaded(standin):
    standin.wait_report("root")


@pytest.mark.parametrize("keys", ["ctrl+w", "ctrl+q"])
def test_close_window_and_quit_end_the_process_with_status_0(standin, desktop, app, keys):
    _loaded(standin)
    app.key(keys)
    assert app.wait_exit(30) == 0
    assert desktop.find_windows() == []


def _clipboard_page(text: str) -> str:
    # A text area holding the text above a single-line field; the field reports its
    # value on every change. Each takes a large part of the view so that a click at
    # a fraction of the view's height lands in it.
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in: clipboard</title>
<style>
html, body {{ margin: 0; }}
#source, #target {{ position: fixed; left: 0; width: 100%; box-sizing: border-box;
                    font-size: 28px; }}
#source {{ top: 0; height: 40vh; }}
#target {{ top: 55vh; height: 40vh; }}
</style></head>
<body>
<textarea id="source">{text}</textarea>
<input id="target" autocomplete="off">
<script>
function report(fields) {{
  new Image().src = "/report?" + new URLSearchParams(fields);
}}
const target = document.getElementById("target");
target.addEventListener("input", () => report({{page: "pasted", value: target.value}}));
report({{page: "clipboard", innerHeight: String(window.innerHeight)}});
</script>
</body></html>
"""


def test_copy_and_paste_carry_the_selection_into_a_field_of_the_page(standin, launch):
    text = f"Brivane clipboard {uuid.uuid4().hex}"
    standin.route("/", _clipboard_page(text))
    app = launch()
    inner_height = int(standin.wait_report("clipboard").param("innerHeight"))
    content = app.geometry()
    # The web view fills the window below the menu bar.
    top = content.height - inner_height
    assert 0 < top < 100, f"menu bar of {top} pixels?"

    app.click(content.width // 2, top + int(inner_height * 0.20))   # into the text area
    app.key("ctrl+a")
    app.key("ctrl+c")
    app.click(content.width // 2, top + int(inner_height * 0.75))   # into the field
    app.key("ctrl+v")

    pasted = standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "pasted"
                              and r.param("value") == text, 30,
                              what="the field to report the pasted text")
    assert pasted.param("value") == text
    # One paste, no stray typing: every value the field reported is the full text.
    values = [r.param("value") for r in standin.reports("pasted")]
    assert set(values) == {text}
    app.screenshot("pasted")


def test_f11_toggles_full_screen(standin, desktop, app):
    _loaded(standin)
    width, height = desktop.screen_size()
    assert "_NET_WM_STATE_FULLSCREEN" not in _state(app)
    before = app.geometry()
    assert (before.width, before.height) == (1280, 820)

    app.key("F11")
    wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in _state(app), 15,
               "the window manager to make the window full screen")
    full = app.wait_geometry(lambda g: (g.width, g.height) == (width, height), 15,
                             what="the window to cover the screen")
    assert (full.x, full.y) == (0, 0)
    app.screenshot("full-screen")

    app.key("F11")
    wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in _state(app), 15,
               "the window to leave full screen")
    back = app.wait_geometry(lambda g: (g.width, g.height) == (1280, 820), 15,
                             what="the window to get its size back")
    assert (back.width, back.height) == (1280, 820)


@pytest.mark.parametrize("keys", ["ctrl+m", "ctrl+h"])
def test_minimise_and_hide_iconify_the_window(standin, app, keys):
    _loaded(standin)
    assert "Iconic" not in _wm_state(app)
    app.key(keys)
    wait_until(lambda: "Iconic" in _wm_state(app), 15, "the window to be minimised")
    assert "_NET_WM_STATE_HIDDEN" in _state(app)
    assert app.returncode is None


def test_about_opens_a_dialog_with_name_and_version(standin, desktop, app, artifacts):
    _loaded(standin)
    assert desktop.find_windows(f"^{ABOUT_TITLE}$") == []

    # F10 opens the menu bar's first menu, the application menu, with no item
    # selected; Down selects its first item, "About Brivane"; Return activates it.
    app.key("F10")
    wait_until(lambda: _popup_menus(desktop, app), 15, "the application menu to open")
    desktop.run(["xdotool", "key", "Down"])
    desktop.run(["xdotool", "key", "Return"])
    dialogs = wait_until(lambda: desktop.find_windows(f"^{ABOUT_TITLE}$"), 30,
                         "the About dialog's window")
    assert len(dialogs) == 1
    about = dialogs[0]
    title = desktop.run(["xprop", "-id", about, "WM_NAME"]).stdout
    assert title.split("=", 1)[1].strip() == f'"{ABOUT_TITLE}"'
    # It belongs to the main window.
    transient = desktop.run(["xprop", "-id", about, "WM_TRANSIENT_FOR"]).stdout
    assert int(transient.rsplit("#", 1)[1].strip(), 16) == int(app.window)

    # The dialog draws a moment after it maps; a screenshot right away can be blank.
    shot = artifacts / "about.png"
    wait_until(lambda: _has_drawn(desktop, about), 30, "the About dialog to draw")
    desktop.screenshot(artifacts / "about-dialog.png", about)
    desktop.screenshot(shot)
    # What it shows: the name and the version, no rights notice, no credits, and its
    # Close button.
    shown = [(role, text) for window, role, text in app.shown_text() if window == ABOUT_TITLE]
    assert [text for role, text in shown if role == "label"] == ["Brivane", "0.1.0"]
    assert [text for role, text in shown if role == "push button"] == ["Close"]

    # The application's shortcuts work from the dialog too: Quit ends the process.
    desktop.run(["xdotool", "windowactivate", "--sync", about])
    desktop.run(["xdotool", "key", "--clearmodifiers", "ctrl+q"])
    assert app.wait_exit(30) == 0


def _popup_menus(desktop, app) -> list[str]:
    """The application's open pop-up menus (they hold the keyboard while open)."""
    return [w for w in desktop.find_windows(pid=app.pid) if "_NET_WM_WINDOW_TYPE_POPUP_MENU"
            in desktop.run(["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"], check=False).stdout]


def _has_drawn(desktop, window: str) -> bool:
    # More than a couple of colours in the window's image: text has been drawn.
    proc = desktop.run(["import", "-window", window, "-format", "%k", "info:"], check=False)
    return proc.returncode == 0 and proc.stdout.strip().isdigit() and int(proc.stdout) > 2
