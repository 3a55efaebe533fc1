"""What the desktop around the application may lack or break: no web browser to open
sign-in pages in (the window says so, and the navigation stays cancelled), and a
D-Bus proxy for the sandbox that fails (the start says why, as for bubblewrap)."""

import os
import subprocess

import pytest

from harness import wait_until
from sign_in_support import start_page

FEW_SHARED = ("glib-2.0", "icons", "themes", "mime", "X11", "fonts")


@pytest.fixture
def no_browser(home, browser):
    """A desktop with no application for web links at all: no default, and no
    desktop entry that could stand in for one."""
    home.mimeapps.write_text("")
    for entry in (home.data / "applications").glob("*.desktop"):
        entry.unlink()
    shared = home.root / "system-share"
    shared.mkdir()
    for name in FEW_SHARED:
        if os.path.exists(f"/usr/share/{name}"):
            (shared / name).symlink_to(f"/usr/share/{name}")
    return {"XDG_DATA_DIRS": str(shared)}


def test_a_sign_in_with_no_browser_to_open_it_says_so_in_the_window(
        standin, no_browser, browser, launch):
    standin.route("/", start_page("s1", automatic=False))
    app = launch(env=no_browser)
    standin.wait_report("root")
    app.click(640, 400)

    def told():
        return [text for window, _, text in app.shown_text(native=True)
                if window == "Brivane" and "No web browser" in text]
    (notice,) = wait_until(told, 30, "the notice that no browser is set up")
    assert "sign-in pages" in notice
    # The window stayed on its page: the sign-in page was never loaded in it.
    assert standin.count("/desktop-login") == 0
    assert browser.urls() == []
    assert app.returncode is None


@pytest.fixture
def failing_dbus_proxy(tmp_path):
    """xdg-dbus-proxy replaced, in the tests' own mount namespace, by a program that
    fails as a broken one does."""
    if os.geteuid() != 0:
        pytest.skip("replacing xdg-dbus-proxy needs root in the tests' mount namespace")
    fake = tmp_path / "xdg-dbus-proxy"
    fake.write_text("#!/bin/sh\necho 'xdg-dbus-proxy: cannot start' >&2\nexit 1\n")
    fake.chmod(0o755)
    subprocess.run(["mount", "--bind", str(fake), "/usr/bin/xdg-dbus-proxy"], check=True)
    yield
    subprocess.run(["umount", "/usr/bin/xdg-dbus-proxy"], check=False)


def test_a_failing_dbus_proxy_stops_the_start_with_the_sandbox_message(
        standin, failing_dbus_proxy, launch):
    app = launch(wait_window=False)
    assert app.wait_exit(60) != 0
    stderr = app.stderr()
    assert stderr.count("sandbox that confines web pages cannot be created") == 1, stderr
    assert "xdg-dbus-proxy" in stderr
    assert "Failed to fully launch dbus-proxy" not in stderr
    assert standin.count(lambda r: r.path == "/") == 0
