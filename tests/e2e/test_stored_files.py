"""What the application keeps on disk when what is there is damaged or of the wrong
kind: the permission answers' file as a folder, a FIFO, random bytes or a file of a
later version, and an answer that cannot be written. The window still comes up, no
answer already kept is lost, and the user is told what could not be kept."""

import json
import os
import sqlite3
import subprocess

import pytest

from harness import Response, flag_page, wait_until
from test_language import french_locale  # noqa: F401
from test_permission_prompts import answer_prompt, asking_page, click_ask

OWN = "http://127.0.0.1:47380"


def store(home):
    return home.app_data / "permissions.json"


def kept_aside(home) -> list:
    return sorted(home.app_data.glob("permissions.json.damaged-*"))


PROMPT_TITLES = {"en": "^Permission Request$", "fr": "^Demande d’autorisation$"}


def allow_notifications(app, standin, desktop, language: str = "en"):
    """The page asks for notifications and the user allows them (Alt+A: "_Allow",
    "_Autoriser")."""
    click_ask(app, standin)
    answer_prompt(desktop, "alt+a", PROMPT_TITLES[language])
    assert standin.wait_for("/answer").param("result") == "granted"


NOT_KEPT = {"en": "could not be saved", "fr": "n’a pas pu être enregistrée"}


def notices(app, language: str = "en") -> list[str]:
    return [text for window, role, text in app.shown_text(native=True)
            if window == "Brivane" and NOT_KEPT[language] in text]


@pytest.mark.parametrize("kind, language", [("folder", "en"), ("folder", "fr"), ("fifo", "en")])
def test_a_folder_or_fifo_as_the_answers_file_still_gives_a_window_and_the_answer_holds(
        kind, language, standin, services, desktop, home, launch, french_locale):
    home.app_data.mkdir(parents=True)
    if kind == "folder":
        store(home).mkdir()
        (store(home) / "inside").write_text("the user's")
    else:
        os.mkfifo(store(home))
    standin.route("/", asking_page("root", "notifications"))
    app = launch(env=dict(french_locale, LANGUAGE="fr") if language == "fr" else None)

    # One line names the file and says what is there.
    lines = [line for line in app.stderr().splitlines() if str(store(home)) in line]
    assert len(lines) == 1, app.stderr()
    assert ("a folder" if kind == "folder" else "a FIFO") in lines[0]

    allow_notifications(app, standin, desktop, language)
    if kind == "folder":
        # The answer holds for the page, and the user is told, in the window, that it
        # could not be kept; what the folder holds stays.
        (notice,) = wait_until(lambda: notices(app, language), 30,
                               "the notice that the answer was not kept")
        assert "Brivane" in notice
        assert (store(home) / "inside").read_text() == "the user's"
    else:
        # A FIFO holds nothing to lose: the answers' file takes its place.
        wait_until(lambda: store(home).is_file(), 30, "the answer to be stored")
        assert json.loads(store(home).read_text()) == {OWN: {"notifications": "allow"}}
        assert notices(app) == []
    app.close()
    assert app.wait_exit() == 0


DAMAGED = {
    "random bytes": bytes(range(256)) * 8,
    "cut mid-entry": b'{"http://127.0.0.1:47380": {"camera": "allow", "geoloc',
    "a top-level array": b'[{"http://127.0.0.1:47380": {"camera": "allow"}}]',
}


@pytest.mark.parametrize("damage", sorted(DAMAGED))
def test_a_damaged_file_is_kept_aside_and_the_new_answer_is_stored(
        damage, standin, services, desktop, home, launch):
    home.app_data.mkdir(parents=True)
    store(home).write_bytes(DAMAGED[damage])
    standin.route("/", asking_page("root", "notifications"))
    app = launch()
    assert str(store(home)) in app.stderr()

    allow_notifications(app, standin, desktop)
    wait_until(lambda: store(home).exists() and kept_aside(home), 30, "the answer to be stored")
    assert json.loads(store(home).read_text()) == {OWN: {"notifications": "allow"}}
    (aside,) = kept_aside(home)
    assert aside.read_bytes() == DAMAGED[damage]
    # The next answer writes over the new file only: the damaged one stays as it is.
    app.close()
    assert app.wait_exit() == 0
    assert kept_aside(home) == [aside] and aside.read_bytes() == DAMAGED[damage]


def test_entries_of_a_later_version_are_written_back_as_they_were(
        standin, services, desktop, home, launch):
    later = {
        OWN: {"camera": "allow", "midi": "allow", "geolocation": {"precise": False}},
        "https://app.example": {"notifications": "ask-every-time"},
        "format": 3,
    }
    home.app_data.mkdir(parents=True)
    store(home).write_text(json.dumps(later))
    standin.route("/", asking_page("root", "notifications"))
    app = launch()

    allow_notifications(app, standin, desktop)
    expected = dict(later)
    expected[OWN] = dict(later[OWN], notifications="allow")
    wait_until(lambda: json.loads(store(home).read_text()) == expected, 30,
               "the answer to be stored beside what the file held")
    assert kept_aside(home) == []


@pytest.fixture
def full_folder(home):
    """The answers' folder on a file system with no room left (a tiny tmpfs, which
    needs root in the tests' own mount namespace)."""
    if os.geteuid() != 0:
        pytest.skip("mounting a full file system needs root")
    home.app_data.mkdir(parents=True, exist_ok=True)
    mounted = []

    def fill():
        folder = home.app_data
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", str(folder)],
                       check=True)
        mounted.append(folder)
        try:
            with open(folder / "filler", "wb") as f:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
        except OSError:
            pass  # full
    yield fill
    for folder in mounted:
        subprocess.run(["umount", "-l", str(folder)], check=False)


def test_an_answer_that_cannot_be_written_is_told_once_in_the_window(
        standin, services, desktop, home, launch, full_folder):
    standin.route("/", asking_page("root", "notifications"))
    app = launch()
    standin.wait_for(lambda r: r.path == "/ready")
    # The disk fills up once the application has started.
    full_folder()

    allow_notifications(app, standin, desktop)
    (notice,) = wait_until(lambda: notices(app), 30, "the notice that the answer was not kept")
    assert "No space left on device" in notice
    assert not store(home).exists()
    # The page keeps its permission for this run.
    standin.clear()
    app.key("ctrl+r")
    click_ask(app, standin)
    assert standin.wait_for("/answer").param("result") == "granted"
    assert len(notices(app)) == 1
    app.close()
    assert app.wait_exit() == 0


def _cut_short(path):
    """A store of many cookies, cut in the middle as by a full disk or a crash."""
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT)")
        db.executemany("INSERT INTO moz_cookies (name, value) VALUES (?, ?)",
                       ((f"c{i}", os.urandom(40).hex()) for i in range(3000)))
    whole = path.read_bytes()
    path.write_bytes(whole[:len(whole) // 2 + 100])


COOKIE_DAMAGE = {
    "random bytes": lambda path: path.write_bytes(os.urandom(64 * 1024)),
    "cut short": _cut_short,
    "a folder": lambda path: (path.mkdir(), (path / "inside").write_text("x")),
}


@pytest.mark.parametrize("damage", sorted(COOKIE_DAMAGE))
def test_a_sign_in_cookie_set_after_the_cookie_store_was_damaged_comes_back_at_the_next_start(
        damage, standin, home, launch):
    cookies = home.app_data / "cookies.sqlite"
    home.app_data.mkdir(parents=True)
    COOKIE_DAMAGE[damage](cookies)
    before = sorted(p.name for p in cookies.iterdir()) if cookies.is_dir() else cookies.read_bytes()

    def page(req):
        response = Response(200, flag_page("root"))
        if "session" not in req.cookies:
            response.set_cookie("session", "signed-in", max_age=86400, http_only=True)
        return response
    standin.route("/", page)
    app = launch()
    standin.wait_report("root")
    (aside,) = home.app_data.glob("cookies.sqlite.damaged-*")
    kept = sorted(p.name for p in aside.iterdir()) if aside.is_dir() else aside.read_bytes()
    assert kept == before
    lines = [line for line in app.stderr().splitlines() if "cookie store" in line]
    assert len(lines) == 1 and aside.name in lines[0], app.stderr()
    app.close()
    assert app.wait_exit() == 0

    standin.clear()
    app = launch()
    first = standin.wait_for("/")
    assert first.cookies.get("session") == "signed-in"
    # A sound store is left as it is, and nothing more is said.
    assert "cookie store" not in app.stderr()
    assert list(home.app_data.glob("cookies.sqlite.damaged-*")) == [aside]
    app.close()
    assert app.wait_exit() == 0


def test_a_fifo_as_the_download_notices_key_holds_nothing_up(standin, services, home, launch):
    home.app_data.mkdir(parents=True)
    os.mkfifo(home.app_data / "download-notices.key")
    (home.config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    standin.route("/a.csv", Response(200, b"a\n", content_type="text/csv",
                                     headers=[("Content-Disposition", 'attachment; filename="a.csv"')]))
    standin.route("/", flag_page("root", body="""
<script>window.__reported.then(function () { location.href = "/a.csv"; });</script>"""))
    app = launch()
    (notice,) = services.wait_notifications(1)
    assert notice["summary"] == "Download finished"
    assert (home.root / "Downloads" / "a.csv").read_bytes() == b"a\n"
    app.close()
    assert app.wait_exit() == 0
