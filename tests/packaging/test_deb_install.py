"""The Debian package on a real system: installed with apt-get, its desktop entry
makes it the handler of brivane: links, a link opened with xdg-open signs the window
in, and removing the package takes everything away again.

Runs as root on the end-to-end harness. BRIVANE_E2E_DEB names a package built
against the stand-in web application's loopback origin (tests/packaging/build_deb.sh).
"""

import os
import subprocess
import sys
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import harness  # noqa: E402
# The harness's fixtures, used here as they are in the end-to-end tests.
from conftest import artifacts, desktop, desktop_options, home, procs, standin  # noqa: E402,F401

APP_ID = harness.APP_ID
PACKAGE = "brivane-desktop"
INSTALLED = [
    Path("/usr/bin/brivane"),
    Path(f"/usr/share/applications/{APP_ID}.desktop"),
    Path(f"/usr/share/metainfo/{APP_ID}.metainfo.xml"),
    Path(f"/usr/share/dbus-1/services/{APP_ID}.service"),
    Path(f"/usr/share/icons/hicolor/32x32/apps/{APP_ID}.png"),
    Path(f"/usr/share/icons/hicolor/128x128/apps/{APP_ID}.png"),
    Path(f"/usr/share/icons/hicolor/256x256/apps/{APP_ID}.png"),
    Path(f"/usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg"),
]
MIME_CACHE = Path("/usr/share/applications/mimeinfo.cache")
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")


def apt_get(*args):
    return subprocess.run(["apt-get", "-y", "-q", *args], env=APT_ENV, capture_output=True,
                          text=True, timeout=600)


def package_installed() -> bool:
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE],
                            capture_output=True, text=True)
    return status.returncode == 0 and status.stdout.endswith(" installed")


@pytest.fixture(scope="module")
def deb() -> Path:
    given = os.environ.get("BRIVANE_E2E_DEB")
    if not given:
        pytest.fail("BRIVANE_E2E_DEB is not set")
    if os.geteuid() != 0:
        pytest.fail("installing a package needs root")
    path = Path(given).resolve()
    assert path.is_file(), path
    yield path
    # Never leave the package behind, whatever failed.
    if package_installed():
        apt_get("purge", PACKAGE)


def running_brivanes(home) -> list[int]:
    """This test's processes that run the installed executable."""
    found = []
    for pid in harness.pids_with_home(home.root):
        try:
            if os.readlink(f"/proc/{pid}/exe") == "/usr/bin/brivane":
                found.append(pid)
        except OSError:
            pass
    return found


def test_install(deb):
    result = apt_get("install", "--no-install-recommends", str(deb))
    assert result.returncode == 0, result.stdout + result.stderr
    assert package_installed()
    for path in INSTALLED:
        assert path.is_file(), path
    assert b"SHELL_PACKAGE_KIND_MARK_DEB" in Path("/usr/bin/brivane").read_bytes()
    # dpkg's trigger has registered the desktop entry as the scheme's handler.
    assert f"x-scheme-handler/brivane={APP_ID}.desktop;" in MIME_CACHE.read_text()


def test_xdg_open_starts_the_app_and_hands_the_token_back(deb, home, procs, artifacts,
                                                          desktop, standin):
    assert package_installed(), "test_install must run first"
    query = desktop.run(["xdg-mime", "query", "default", "x-scheme-handler/brivane"])
    assert query.stdout.strip() == f"{APP_ID}.desktop"

    # Not running yet: the link starts the application, which hands the token over.
    # xdg-open runs the handler in the foreground, so it stays until the window closes.
    started = time.monotonic()
    opener = procs.spawn(["xdg-open", "brivane://auth?token=abc"], desktop.env,
                         stdout=artifacts / "xdg-open-1.log", stderr=artifacts / "xdg-open-1.log")
    first = standin.wait_for(lambda r: r.path == "/" and r.param("desktopToken") == "abc",
                             timeout=60, after=started, what="the hand-back of token abc")
    assert first.target == "/?desktopToken=abc"
    windows = harness.wait_until(lambda: desktop.find_windows(), 60, "the main window")
    assert len(windows) == 1
    pids = running_brivanes(home)
    assert len(pids) == 1

    # Running: a second link goes to the same instance, which loads its token, and
    # the process it started ends at once.
    later = time.monotonic()
    assert desktop.run(["xdg-open", "brivane://auth?token=d%20e+f"]).returncode == 0
    second = standin.wait_for(lambda r: r.path == "/" and "desktopToken" in r.query,
                              timeout=60, after=later, what="the second hand-back")
    assert second.param("desktopToken") == "d e f"
    assert running_brivanes(home) == pids
    assert desktop.find_windows() == windows

    desktop.run(["wmctrl", "-i", "-c", windows[0]])
    harness.wait_until(lambda: not running_brivanes(home), 30, "the application to exit")
    assert opener.wait(10) == 0


def test_remove(deb):
    assert package_installed(), "test_install must run first"
    result = apt_get("remove", PACKAGE)
    assert result.returncode == 0, result.stdout + result.stderr
    assert not package_installed()
    for path in INSTALLED:
        assert not path.exists(), path
    assert "x-scheme-handler/brivane=" not in MIME_CACHE.read_text()
