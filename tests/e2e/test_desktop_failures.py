"""What the desktop around the application may lack or break: no web browser to open
sign-in pages in (the window says so, and the navigation stays cancelled), and a
D-Bus proxy for the sandbox that fails (the start says why, as for bubblewrap)."""

import os
import subprocess

import pytest

from harness import flag_page, wait_until
from sign_in_support import start_page
from test_language import french_locale  # noqa: F401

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


@pytest.mark.parametrize("language, words", [
    ("en", "No web browser is set up to open sign-in pages."),
    ("fr", "Aucun navigateur web n’est configuré pour ouvrir les pages de connexion."),
])
def test_a_sign_in_with_no_browser_to_open_it_says_so_in_the_window(
        language, words, standin, no_browser, browser, launch, french_locale):
    standin.route("/", start_page("s1", automatic=False))
    env = dict(no_browser, LANGUAGE="en_US")
    if language == "fr":
        env.update(french_locale, LANGUAGE="fr")
    app = launch(env=env)
    standin.wait_report("root")
    app.click(640, 400)

    def told():
        return [text for window, _, text in app.shown_text(native=True)
                if window == "Brivane" and text.startswith(words)]
    wait_until(told, 30, "the notice that no browser is set up")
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


GiB = 1024 ** 3


@pytest.fixture
def memory_group(tmp_path, app_binary):
    """A control group of its own with 2 GiB of memory for the application, and a
    program that starts the application in it. Needs root."""
    if os.geteuid() != 0:
        pytest.skip("a control group of its own needs root")
    groups = open("/proc/self/cgroup").read().splitlines()
    v1 = [line.split(":", 2)[2] for line in groups if line.split(":")[1] == "memory"]
    if v1:
        folder = f"/sys/fs/cgroup/memory{v1[0].rstrip('/')}/brivane-e2e-{os.getpid()}"
        limit_file = "memory.limit_in_bytes"
    else:
        own = next(line[3:] for line in groups if line.startswith("0::"))
        folder = f"/sys/fs/cgroup{own.rstrip('/')}/brivane-e2e-{os.getpid()}"
        limit_file = "memory.max"
    try:
        os.mkdir(folder)
        with open(os.path.join(folder, limit_file), "w") as f:
            f.write(str(2 * GiB))
    except OSError as exc:
        pytest.skip(f"no control group of its own here: {exc}")
    starter = tmp_path / "in-group"
    starter.write_text(f"#!/bin/sh\necho $$ > {folder}/cgroup.procs\nexec {app_binary} \"$@\"\n")
    starter.chmod(0o755)
    yield starter
    # Emptied once the application's processes have ended (the processes fixture's
    # teardown); a group with a process left is left for the system.
    try:
        os.rmdir(folder)
    except OSError:
        pass


# Takes 64 MB more every fifth of a second, written to so that it is really used, up to
# 1.5 GB: past the web process's bound (half of the group's 2 GiB), well short of the
# group's own.
RUNAWAY = """
<script>
var kept = [];
window.__reported.then(function () {
  var grow = setInterval(function () {
    var block = new Uint8Array(64 * 1024 * 1024);
    for (var i = 0; i < block.length; i += 4096) block[i] = 1;
    kept.push(block);
    if (kept.length >= 24) clearInterval(grow);
  }, 200);
});
</script>"""


@pytest.mark.parametrize("language, words", [
    ("en", "The page used too much memory and was loaded again."),
    ("fr", "La page utilisait trop de mémoire et a été rechargée."),
])
def test_a_runaway_page_is_ended_at_the_memory_bound_and_loaded_again(
        language, words, standin, memory_group, launch, french_locale):
    first = {"served": False}

    def page(req):
        # The first load runs away; the one after it is a plain page.
        if not first["served"]:
            first["served"] = True
            return flag_page("runaway", body=RUNAWAY)
        return flag_page("again")
    standin.route("/", page)
    env = dict(LANGUAGE="en_US")
    if language == "fr":
        env.update(french_locale, LANGUAGE="fr")
    app = launch(binary=memory_group, env=env)
    standin.wait_report("runaway")
    standin.wait_report("again", 120)

    def told():
        return [text for window, _, text in app.shown_text(native=True)
                if window == "Brivane" and text.startswith(words)]
    wait_until(told, 30, "the notice that the page used too much memory")
    assert app.returncode is None
