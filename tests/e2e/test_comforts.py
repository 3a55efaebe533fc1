"""What a browser window gives without thinking, in this window: mail, phone and
text message links reach the desktop's handler and leave the page as it is; other
schemes, and links no one clicked, open nothing."""

import time

import pytest

from harness import flag_page, wait_until

# Link boxes of the links page, in CSS pixels from the page's top left.
LINK_LEFT, LINK_TOP, LINK_STEP, LINK_HEIGHT = 20, 120, 70, 50


def links_page(links, scripted=()) -> str:
    """A text area with unsaved text guarded by beforeunload, one big link per
    entry of ``links``; ``scripted`` are addresses the page goes to by itself,
    from the main frame and from a frame, with no click."""
    anchors = "".join(
        f'<a id="l{i}" href="{href}" style="position:absolute; left:{LINK_LEFT}px; '
        f'top:{LINK_TOP + i * LINK_STEP}px; width:400px; height:{LINK_HEIGHT}px; '
        f'display:block; background:#cde">{href}</a>'
        for i, href in enumerate(links))
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in: links</title>
<style>html, body { margin: 0; } #text { position: absolute; left: 20px; top: 10px;
width: 400px; height: 80px; }</style></head>
<body><textarea id="text"></textarea>@ANCHORS@
<script>
const text = document.getElementById("text");
let asked = 0;
function report(fields) { new Image().src = "/report?" + new URLSearchParams(fields); }
addEventListener("beforeunload", (e) => {
  asked++;
  if (text.value) { e.preventDefault(); e.returnValue = ""; }
});
text.addEventListener("input", () => report({page: "input", value: text.value}));
document.addEventListener("click", (e) => {
  if (!e.target.closest("a")) return;
  setTimeout(() => report({page: "clicked", value: text.value, asked: String(asked)}), 300);
});
const scripted = @SCRIPTED@;
// Started from a fetch's answer, which carries no user gesture.
const goScripted = () => {
  for (const href of scripted) {
    const frame = document.createElement("iframe");
    frame.src = "about:blank";
    document.body.appendChild(frame);
    frame.contentWindow.location.href = href;
    location.href = href;
  }
  setTimeout(() => report({page: "scripted", value: text.value, asked: String(asked)}), 500);
};
if (scripted.length) {
  const poll = setInterval(() => fetch("/go").then((r) => r.text()).then((t) => {
    if (t === "yes") { clearInterval(poll); goScripted(); }
  }), 200);
}
report({page: "links", height: String(innerHeight)});
</script></body></html>
""".replace("@ANCHORS@", anchors).replace("@SCRIPTED@", repr(list(scripted)))


@pytest.fixture
def every_scheme_handled(home, browser):
    """The stand-in browser takes sms: and foo: too, so that a link of those
    schemes that were opened would be seen."""
    mimes = [f"x-scheme-handler/{s}" for s in ("http", "https", "mailto", "tel", "sms", "foo")]
    name = home.add_desktop_entry("standin-every-scheme", f"{browser.script} %u", mimes,
                                  "Stand-in handler")
    home.set_default_handler(mimes, name)
    return browser


def _page_top(standin, app) -> int:
    """Where the page starts in the window, below the menu bar."""
    height = int(standin.wait_report("links").param("height"))
    top = app.geometry().height - height
    assert 0 < top < 100, f"menu bar of {top} pixels?"
    return top


def _typed(standin, app, text, top):
    app.click(200, top + 50)
    app.type_text(text)
    standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "input"
                     and r.param("value") == text, 30, what=f"the text area to hold {text!r}")


def _click_link(standin, app, index, top):
    after = standin.requests[-1].time
    app.click(LINK_LEFT + 100, top + LINK_TOP + index * LINK_STEP + LINK_HEIGHT // 2)
    return standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "clicked",
                            30, after=after, what="the page to report the click")


LINKS = ["sms:+15550100", "foo:bar", "mailto:someone@example.com?subject=Hello",
         "tel:+15550199"]


def test_clicked_mail_and_phone_links_reach_the_desktop_and_nothing_else_opens(
        standin, every_scheme_handled, launch):
    browser = every_scheme_handled
    standin.route("/", links_page(LINKS))
    app = launch()
    top = _page_top(standin, app)
    _typed(standin, app, "unsaved", top)
    for index, href in enumerate(LINKS):
        clicked = _click_link(standin, app, index, top)
        # The page is the same document, its text intact, and it was never asked to go.
        assert clicked.param("value") == "unsaved", href
        assert clicked.param("asked") == "0", href
    # Only the text message, mail and phone links open. Each starts a handler process
    # of its own, so they may arrive in any order.
    handed = [LINKS[0], *LINKS[2:]]
    for href in handed:
        browser.wait_for_url(href)
    assert sorted(browser.urls()) == sorted(handed)
    assert len(standin.reports("links")) == 1, "the page was loaded again"
    assert app.returncode is None


def test_links_no_one_clicked_open_nothing(standin, every_scheme_handled, launch):
    browser = every_scheme_handled
    sentinel = "mailto:clicked@example.com"
    go = []
    standin.route("/", links_page([sentinel], scripted=LINKS))
    standin.route("/go", lambda request: "yes" if go else "no")
    app = launch()
    top = _page_top(standin, app)
    _typed(standin, app, "unsaved", top)
    after = standin.requests[-1].time
    go.append(True)
    scripted = standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "scripted",
                                30, after=after, what="the page's own navigations")
    assert scripted.param("value") == "unsaved"
    assert scripted.param("asked") == "0"
    # A click after them: what opens first is the clicked link, and only it.
    _click_link(standin, app, 0, top)
    browser.wait_for_url(sentinel)
    assert browser.urls() == [sentinel]
    assert len(standin.reports("links")) == 1, "the page was loaded again"


# --------------------------------------------------------------------------
# Find, print, full screen, menus, launching again

def text_page(cancel: str = "") -> str:
    """A text area above a paragraph naming "marmot" three times (any case). Every
    key is reported with whether the page cancelled it (``cancel``: the
    ones it does, e.g. "ctrl+f"); every resize reports the page's height."""
    return """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in: text</title>
<style>html, body { margin: 0; } #text { width: 400px; height: 80px; margin: 20px; }</style>
</head><body><textarea id="text"></textarea>
<p>A marmot, a MARMOT and a Marmot.</p>
<script>
const CANCEL = new Set("@CANCEL@".split(","));
const text = document.getElementById("text");
function report(fields) { new Image().src = "/report?" + new URLSearchParams(fields); }
document.addEventListener("keydown", (e) => {
  const combo = (e.ctrlKey ? "ctrl+" : "") + e.key.toLowerCase();
  if (CANCEL.has(combo)) e.preventDefault();
  report({page: "keydown", combo, cancelled: String(e.defaultPrevented)});
});
text.addEventListener("input", () => report({page: "input", value: text.value}));
addEventListener("resize", () => report({page: "size", height: String(innerHeight)}));
report({page: "text", height: String(innerHeight)});
</script></body></html>
""".replace("@CANCEL@", cancel)


def _shows(app, role: str, text: str) -> bool:
    return any(r == role and t == text for _, r, t in app.shown_text())


def _input(standin, value, after=None):
    return standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "input"
                            and r.param("value") == value, 30, after=after,
                            what=f"the text area to hold {value!r}")


def test_find_counts_the_matches_and_escape_gives_the_page_back(standin, launch):
    standin.route("/", text_page())
    app = launch()
    standin.wait_report("text")
    app.click(100, 80)
    app.key("ctrl+f")
    app.type_text("marmot")
    wait_until(lambda: _shows(app, "label", "1 of 3"), 60, "the count to read 1 of 3")
    app.key("F3")
    wait_until(lambda: _shows(app, "label", "2 of 3"), 60, "the count to read 2 of 3")
    app.key("shift+F3", "shift+F3")
    wait_until(lambda: _shows(app, "label", "3 of 3"), 60, "the count to wrap to 3 of 3")
    # The bar had the keyboard: what was typed never reached the page.
    assert not [r for r in standin.reports("keydown") if r.param("combo") == "m"]
    app.key("Escape")
    wait_until(lambda: not any(t.endswith("of 3") for _, _, t in app.shown_text()), 60,
               "the find bar to close")
    # The keyboard is the page's again (the match stays selected, as in browsers).
    app.key("x")
    standin.wait_for(lambda r: r.path == "/report" and r.param("combo") == "x", 30,
                     what="the page to see the key typed after Escape")


def test_the_find_field_stays_where_it_is_as_the_count_changes(standin, launch):
    from test_context import place
    standin.route("/", text_page())
    app = launch()
    standin.wait_report("text")
    app.click(100, 80)
    app.key("ctrl+f")
    seen = {}
    for typed, count in [("marmot", "1 of 3"), ("s", "No matches")]:
        app.type_text(typed)
        wait_until(lambda: _shows(app, "label", count), 60, f"the count to read {count}")
        seen[count] = wait_until(lambda: place(app, "push button", "Previous match"), 60,
                                 "the find bar's buttons")
    assert seen["1 of 3"][0] == seen["No matches"][0], seen


def test_a_page_that_takes_ctrl_f_keeps_it(standin, launch):
    standin.route("/", text_page("ctrl+f"))
    app = launch()
    standin.wait_report("text")
    app.click(100, 80)
    app.key("ctrl+f")
    seen = standin.wait_for(lambda r: r.path == "/report" and r.param("combo") == "ctrl+f", 30,
                            what="the page to see ctrl+f")
    assert seen.param("cancelled") == "true"
    # No find bar took the keyboard: the text goes to the page.
    app.type_text("kept")
    _input(standin, "kept")


def _full_screen(app) -> bool:
    return "_NET_WM_STATE_FULLSCREEN" in app.window_property("_NET_WM_STATE")


def test_full_screen_shows_only_the_page_and_escape_leaves(standin, launch):
    standin.route("/", text_page())
    app = launch()
    framed = int(standin.wait_report("text").param("height"))
    assert framed < app.geometry().height, "no menu bar above the page"
    app.key("F11")
    wait_until(lambda: _full_screen(app), 30, "full screen")
    # The page fills the whole window: the menu bar is gone.
    standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "size"
                     and int(r.param("height")) == app.geometry().height, 30,
                     what="the page to fill the screen")
    after = standin.requests[-1].time
    app.key("Escape")
    wait_until(lambda: not _full_screen(app), 30, "full screen to end")
    back = standin.wait_for(lambda r: r.path == "/report" and r.param("page") == "size"
                            and int(r.param("height")) == framed, 30, after=after,
                            what="the menu bar to come back")
    assert back


def test_alt_f_opens_file_and_keyboard_shortcuts_lists_the_menus_shortcuts(standin, app):
    standin.wait_report("root")
    app.key("alt+f")
    wait_until(lambda: _shows(app, "menu item", "Print…"), 60, "the File menu to open")
    app.key("Escape")
    wait_until(lambda: not _shows(app, "menu item", "Print…"), 60, "the File menu to close")
    app.key("ctrl+question")

    def listed():
        texts = {t for _, _, t in app.shown_text()}
        return {"Reload", "Find…"} <= texts
    wait_until(listed, 60, "the shortcuts window to list Reload and Find")


def _iconic(app) -> bool:
    return "Iconic" in app.window_property("WM_STATE")


def test_launching_again_brings_a_minimised_window_back_a_hand_back_does_not(standin, launch):
    from test_deep_links import forward, wait_hand_back

    app = launch()
    standin.wait_report("root")
    app.key("ctrl+m")
    wait_until(lambda: _iconic(app), 30, "the window to be minimised")
    forward(launch, "brivane://auth?token=stays")
    wait_hand_back(standin, "/?desktopToken=stays")
    assert _iconic(app), "a hand-back un-minimised the window"
    forward(launch)
    wait_until(lambda: not _iconic(app), 30, "the window to come back")


def test_print_to_a_pdf_file_through_the_dialog(standin, home, desktop, launch):
    (home.config / "user-dirs.dirs").write_text('XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
    (home.root / "Documents").mkdir()
    app = launch()
    standin.wait_report("root")
    app.key("ctrl+p")
    wait_until(lambda: _shows(app, "table cell", "Print to File"), 60, "the print dialog")

    # GTK's file printer is the only one here, listed but not chosen: Down chooses
    # it (pressed again until the dialog has the keyboard), and the dialog then
    # names the file it will write.
    def chosen():
        desktop.run(["xdotool", "key", "--clearmodifiers", "Down"])
        return _shows(app, "push button", "~/Documents/output.pdf")
    wait_until(chosen, 60, "the file printer to be chosen")
    # Return on the chosen printer prints.
    desktop.run(["xdotool", "key", "--clearmodifiers", "Return"])
    target = home.root / "Documents" / "output.pdf"

    def written():
        data = target.read_bytes() if target.exists() else b""
        return data.startswith(b"%PDF-") and data.rstrip().endswith(b"%%EOF")
    wait_until(written, 120, "the PDF file")
    assert target.stat().st_size > 1000
    wait_until(lambda: not desktop.find_windows("^Print$"), 60, "the print dialog to close")


def _region_colours(desktop, app, box) -> dict[str, int]:
    """How many pixels of each colour the window shows in box (x, y, w, h)."""
    shot = app.screenshot(f"region-{time.monotonic_ns()}", window_only=True)
    x, y, w, h = box
    histogram = desktop.run(["convert", str(shot), "-crop", f"{w}x{h}+{x}+{y}", "-format",
                             "%c", "histogram:info:"], timeout=60).stdout
    colours = {}
    for line in histogram.splitlines():
        count, _, rest = line.strip().partition(":")
        if count.isdigit():
            colours[rest.split()[1]] = int(count)
    return colours


def _menus_up(desktop, app) -> list[str]:
    return [w for w in desktop.find_windows(".*", pid=app.pid)
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in desktop.run(
                ["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"], check=False).stdout]


def test_a_closed_menu_leaves_the_page_drawn_under_a_still_pointer(standin, desktop, launch):
    # A page of one colour, nothing else shown.
    page_colour = "#3A6EA5"
    standin.route("/", flag_page("root", head=f"""
<style>body > * {{ display: none; }} html, body {{ background: {page_colour}; }}</style>"""))
    app = launch()
    standin.wait_report("root")
    under_menu = (130, 60, 150, 120)  # inside where the Edit menu drops down over the page
    wait_until(lambda: set(_region_colours(desktop, app, under_menu)) == {page_colour}, 30,
               "the page drawn under the menu bar")
    app.click(125, 12)  # Edit
    wait_until(lambda: _menus_up(desktop, app), 30, "the Edit menu over the page")
    # A click into the page closes it; the pointer then stays where it is. (GTK lets a
    # menu ignore a click that comes just as it opens: clicked again until it closes.)
    app.desktop.run(["xdotool", "mousemove", "--sync", "900", "600"])

    def closed():
        app.desktop.run(["xdotool", "click", "1"])
        try:
            return wait_until(lambda: not _menus_up(desktop, app), 2, "the menu to close")
        except TimeoutError:
            return False
    wait_until(closed, 60, "a click into the page to close the menu")
    wait_until(lambda: set(_region_colours(desktop, app, under_menu)) == {page_colour}, 30,
               "the page drawn again where the menu was")
