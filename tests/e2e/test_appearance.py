"""The desktop's dark preference, seen from outside: what the page's
prefers-color-scheme query says, and the colour of the window's menu bar,
with the preference coming from a recording stand-in of the settings portal
or, without a portal, from GNOME's interface settings."""

import subprocess

import harness
from harness import flag_page, wait_until
from navigation_support import Gates

SCHEME_PAGE = flag_page("root", head=Gates.GATE_SCRIPT, body="""
<script>
var query = matchMedia("(prefers-color-scheme: dark)");
var seen = 0;
function tell() { __note("/scheme", {dark: query.matches, n: ++seen}); }
window.__reported.then(tell);
query.addEventListener("change", tell);
</script>""")


def schemes(standin) -> list[str]:
    return [r.param("dark") for r in standin.requests if r.path == "/scheme"]


def wait_scheme(standin, dark: bool, count: int):
    """Waits for the page's count-th report and returns it (true/false)."""
    wanted = "true" if dark else "false"
    got = wait_until(lambda: (s := schemes(standin)) and len(s) >= count and s, 30,
                     f"report {count} of the page's colour scheme")
    assert got[count - 1] == wanted, got
    return got


def menu_bar_brightness(app, artifacts, name: str) -> float:
    """Mean brightness (0..1) of a strip of the menu bar right of its menus."""
    shot = app.screenshot(name, window_only=True)
    width = app.geometry().width
    out = subprocess.run(["convert", str(shot), "-crop", f"200x10+{width - 220}+4", "-colorspace",
                          "Gray", "-format", "%[fx:mean]", "info:"], capture_output=True,
                         text=True, check=True).stdout
    return float(out)


def test_a_change_of_the_portal_preference_reaches_the_page_and_the_menu_bar_live(
        standin, desktop, procs, artifacts, launch):
    portal = harness.DesktopServices(desktop, procs, artifacts, color_scheme=0)
    standin.route("/", SCHEME_PAGE)
    app = launch()
    wait_scheme(standin, False, 1)
    light = menu_bar_brightness(app, artifacts, "light")

    portal.set_color_scheme(1)
    wait_scheme(standin, True, 2)
    dark = menu_bar_brightness(app, artifacts, "dark")
    assert light > 0.7 and dark < 0.4, (light, dark)

    portal.set_color_scheme(2)
    wait_scheme(standin, False, 3)
    assert any(c["method"] in ("ReadOne", "Read") for c in portal.calls("portal"))


def test_a_dark_preference_at_start_holds_from_the_first_page(standin, desktop, procs,
                                                              artifacts, launch):
    harness.DesktopServices(desktop, procs, artifacts, color_scheme=1)
    standin.route("/", SCHEME_PAGE)
    launch()
    wait_scheme(standin, True, 1)


def test_without_a_portal_gnome_settings_are_followed(standin, desktop, home, launch):
    env = {"GSETTINGS_BACKEND": "keyfile"}
    standin.route("/", SCHEME_PAGE)
    launch(env=env)
    wait_scheme(standin, False, 1)

    desktop.run(["gsettings", "set", "org.gnome.desktop.interface", "color-scheme",
                 "prefer-dark"], env=dict(desktop.env, **env))
    wait_scheme(standin, True, 2)
