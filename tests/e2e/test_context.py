"""The comforts a browser window gives, in the application's window: the
link-target bubble, the bar shown on another site, the context menu and its
spelling suggestions, "Save Image As…". Real pointer input (xdotool); what the
window shows is read through the accessibility bus."""

import base64
import subprocess
import time
from pathlib import Path

import pytest

from harness import ORIGIN, OTHER_ORIGIN, Response, flag_page, wait_until
from navigation_support import Gates
from test_language import french_locale  # noqa: F401  (a fixture)

PLACE = Path(__file__).with_name("accessible_place.py")

# A 2x2 PNG, red.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVQI12P8z8DAwMDAxMDAwMDAAAAc"
    "BAMB9DJ7DwAAAABJRU5ErkJggg==")

PAGE_BODY = f"""
<p><a id="own" href="/report.csv" style="font-size:40px">Own report</a></p>
<p><a id="away" href="{OTHER_ORIGIN}/elsewhere" style="font-size:40px">Elsewhere</a></p>
<p><img src="/logo.png" alt="Logo" width="120" height="120"></p>
<p><textarea aria-label="Notes" rows="3" cols="30" style="font-size:30px"></textarea></p>
"""


def place(app, role: str, name: str):
    out = app.desktop.run(["/usr/bin/python3", str(PLACE), str(app.pid), role, name],
                          timeout=60).stdout.split()
    return tuple(int(v) for v in out) if len(out) == 4 else None


def wait_place(app, role: str, name: str, timeout: float = 60):
    return wait_until(lambda: place(app, role, name), timeout, f"{role} {name!r} on screen")


def point_at(app, box, *, click: int | None = None, at: tuple[int, int] | None = None):
    """Moves the pointer over the element (at an offset from its corner, or
    near its left middle), then clicks with the button given."""
    x, y, w, h = box
    dx, dy = at if at else (min(w // 2, 40), h // 2)
    app.activate()
    app.desktop.run(["xdotool", "mousemove", "--sync", str(x + dx), str(y + dy)])
    if click is not None:
        app.desktop.run(["xdotool", "click", str(click)])


def shown(app, role: str | None = None) -> list[str]:
    return [text for _, r, text in app.shown_text() if role is None or r == role]


def _red_pixels(app, box) -> int:
    """Pixels of the window, within the element box (screen coordinates), that are
    clearly red: the spell checker's underline."""
    shot = app.screenshot(f"red-{time.monotonic_ns()}", window_only=True)
    g = app.geometry()
    x, y, w, h = box
    histogram = app.desktop.run(["convert", str(shot), "-crop", f"{w}x{h}+{x - g.x}+{y - g.y}",
                                 "-format", "%c", "histogram:info:"], timeout=60).stdout
    red = 0
    for line in histogram.splitlines():
        count, _, rest = line.strip().partition(":")
        if count.isdigit() and rest.strip().startswith("("):
            r, g_, b = (float(v) for v in rest.strip()[1:].split(")")[0].split(",")[:3])
            if r > 180 and g_ < 110 and b < 110:
                red += int(count)
    return red


def menu_items(app) -> list[str]:
    return wait_until(lambda: shown(app, "menu item"), 60, "the context menu")


@pytest.fixture
def page(standin):
    standin.route("/logo.png", Response(200, PNG, content_type="image/png"))
    standin.route("/report.csv", Response(200, b"a,b\n", content_type="text/csv"))
    standin.route("/", flag_page("root", body=PAGE_BODY))
    standin.route("/elsewhere", flag_page("elsewhere", body="<p>Another site</p>"))
    return standin


def test_hovering_a_link_shows_its_address_and_leaving_hides_it(page, launch):
    app = launch()
    page.wait_report("root")
    point_at(app, wait_place(app, "link", "Elsewhere"))
    target = f"{OTHER_ORIGIN}/elsewhere"
    wait_until(lambda: target in shown(app, "label"), 60, "the link's address in the bubble")
    point_at(app, wait_place(app, "image", "Logo"))
    wait_until(lambda: target not in shown(app, "label"), 60, "the bubble hidden")


def test_the_bubble_goes_when_the_page_changes_under_a_still_pointer(standin, launch):
    # The page goes on by itself, the pointer still over its link, once the test says.
    gates = Gates(standin)
    standin.route("/", flag_page("root", head=Gates.GATE_SCRIPT, body="""
<p><a id="next" href="/later" style="font-size:40px">Later</a></p>
<script>__gate("go").then(function () { location.href = "/next"; });</script>"""))
    standin.route("/next", flag_page("next", body="<p>Nothing to point at</p>"))
    app = launch()
    standin.wait_report("root")
    point_at(app, wait_place(app, "link", "Later"))
    target = f"{ORIGIN}/later"
    wait_until(lambda: target in shown(app, "label"), 60, "the link's address in the bubble")
    gates.open("go")
    standin.wait_report("next")
    wait_until(lambda: "Nothing to point at" in shown(app), 60, "the next page shown")
    wait_until(lambda: target not in shown(app, "label"), 30, "the bubble hidden")


def test_another_site_shows_the_bar_and_the_ways_back(page, browser, launch):
    app = launch()
    page.wait_report("root")
    assert "localhost" not in shown(app, "label")
    point_at(app, wait_place(app, "link", "Elsewhere"), click=1)
    page.wait_report("elsewhere")
    wait_until(lambda: "localhost" in shown(app, "label"), 60, "the bar naming the site")

    point_at(app, wait_place(app, "push button", "Open in Browser"), click=1)
    assert browser.wait_for_url(f"{OTHER_ORIGIN}/elsewhere") == f"{OTHER_ORIGIN}/elsewhere"

    point_at(app, wait_place(app, "push button", "Back to Brivane"), click=1)
    wait_until(lambda: "Own report" in shown(app), 60, "the web application's page again")
    wait_until(lambda: "localhost" not in shown(app, "label"), 60, "the bar gone")
    assert place(app, "push button", "Back to Brivane") is None
    assert browser.urls() == [f"{OTHER_ORIGIN}/elsewhere"]


@pytest.mark.parametrize("role,name,present,absent", [
    ("link", "Own report",
     ["Open Link", "Open Link in Browser", "Copy Link Address", "Download Linked File"],
     ["Open Link in New Window"]),
    ("link", "Elsewhere", ["Open Link", "Open Link in Browser", "Copy Link Address"],
     ["Download Linked File", "Open Link in New Window"]),
    ("image", "Logo", ["Copy Image", "Copy Image Address", "Save Image As…"],
     ["Open Image in New Window", "Save Image As", "Download Image"]),
])
def test_the_context_menu_offers_only_what_works(page, launch, role, name, present, absent):
    app = launch()
    page.wait_report("root")
    point_at(app, wait_place(app, role, name), click=3)
    items = menu_items(app)
    for item in present:
        assert item in items, items
    for item in absent:
        assert item not in items, items
    app.key("Escape")


# Per desktop language: what is typed, and a suggestion for its first word that
# only that language's dictionary gives.
SPELLING = {
    "en": ("helo wrold ", "hello"),
    "fr": ("bonjuor mnode ", "bonjour"),
}


@pytest.mark.parametrize("language, reached", [
    ("en", "click"),
    ("fr", "click"),
    # The field has the focus from the start: the pointer never went over it before
    # the words are typed.
    ("en", "focus"),
])
def test_a_misspelled_word_gets_suggestions_in_the_fields_menu(page, launch, french_locale,
                                                                language, reached):
    # The application loads the dictionaries when the user comes to a text field (the
    # pointer over one, or one taking the focus); the word is typed at once.
    typed, suggestion = SPELLING[language]
    env = {"LANGUAGE": "en_US", "LANG": "en_US.UTF-8"}
    if language == "fr":
        env = dict(french_locale, LANGUAGE="fr")
    if reached == "focus":
        page.route("/", flag_page("root", body=PAGE_BODY.replace("<textarea ",
                                                                 "<textarea autofocus ")))
    app = launch(env=env)
    page.wait_report("root")
    field = wait_place(app, "*", "Notes")
    if reached == "click":
        point_at(app, field, click=1)
    else:
        app.activate()
        # The pointer well away from the field, the menu bar's right end.
        g = app.geometry()
        app.desktop.run(["xdotool", "mousemove", "--sync", str(g.x + g.width - 5), str(g.y + 5)])
    app.type_text(typed)
    if reached == "focus":
        # The field's focus alone had the words checked as they were typed: the
        # misspellings are underlined (red) before the pointer comes near.
        wait_until(lambda: _red_pixels(app, field) > 20, 60, "the misspellings underlined")
    # On the first word of the field's first line.
    point_at(app, field, click=3, at=(25, 22))
    items = menu_items(app)
    assert suggestion in [item.lower() for item in items], items
    # Select All says what the Edit menu says, in the interface's language.
    assert ("Tout sélectionner" if language == "fr" else "Select All") in items, items
    assert "Sélectionner tout" not in items, items
    # The engine greys out Ignore Spelling and Learn Spelling where no word is
    # selected: they are left out rather than shown doing nothing.
    assert "Ignore Spelling" not in items and "Learn Spelling" not in items, items
    # The menu's other texts are WebKit's, made in the web process, which sees the
    # system's locales only (not the test's French one): checked in English.
    if language == "en":
        # The field's own editing items stay.
        assert "Paste" in items, items
        assert not [item for item in items if "New Window" in item], items
    app.key("Escape")


def test_save_image_as_writes_where_the_dialog_said(page, launch, home):
    pictures = home.root / "Pictures"
    pictures.mkdir()
    chosen = pictures / "kept.png"
    app = launch()
    page.wait_report("root")
    point_at(app, wait_place(app, "image", "Logo"), click=3)
    point_at(app, wait_place(app, "menu item", "Save Image As…"), click=1)
    wait_until(lambda: place(app, "push button", "Save"), 60, "the save dialog")
    app.desktop.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"])
    app.desktop.run(["xdotool", "type", "--delay", "20", str(chosen)])
    app.desktop.run(["xdotool", "key", "--clearmodifiers", "Return"])
    wait_until(lambda: chosen.exists() and chosen.read_bytes() == PNG, 60, "the image saved")
    # Nothing else was written beside it, and nothing into the download folder.
    assert sorted(p.name for p in pictures.iterdir()) == ["kept.png"]
