"""The interface follows the desktop's language: on a French desktop the menu
bar, the error page, the closing question, a permission prompt, the download
notifications and --help are French, and pages are asked for French; in the C
locale the same places are English. The sign-in hand-back and its success page,
the peer's fixed text, are the same bytes in every language."""

import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from harness import flag_page, wait_until
from navigation_support import Gates
from test_closing import _dialogs, _page, _type_unsaved
from test_downloads import SAVE_SCRIPT, attachment, burst_of_downloads
from test_permission_prompts import asking_page, click_ask
from test_sign_in import RESPONSE, exchange, wait_hand_back


@pytest.fixture(scope="module")
def french_locale():
    """LANG for a French desktop: fr_FR.UTF-8, made here into a folder of the test's
    own when the system lacks it. Without localedef's sources the messages still
    follow LANGUAGE=fr under C.UTF-8, which the test then uses."""
    folder = Path(tempfile.mkdtemp(prefix="brivane-locale-"))
    env = {"LANG": "C.UTF-8"}
    if shutil.which("localedef") and Path("/usr/share/i18n/locales/fr_FR").exists():
        made = subprocess.run(["localedef", "-i", "fr_FR", "-f", "UTF-8",
                               str(folder / "fr_FR.UTF-8")], capture_output=True)
        if made.returncode == 0 and (folder / "fr_FR.UTF-8").exists():
            env = {"LANG": "fr_FR.UTF-8", "LOCPATH": str(folder)}
    yield env
    shutil.rmtree(folder, ignore_errors=True)


LANGUAGES = ["fr", "C"]


@pytest.fixture(params=LANGUAGES)
def language(request, french_locale):
    if request.param == "fr":
        return "fr", dict(french_locale, LANGUAGE="fr")
    return "C", {"LANG": "C.UTF-8"}


# What each language shows, keyed by the English text.
TEXTS = {
    "menus": {
        # Hide Others is left out of the Linux bar: there is no other application to hide.
        "fr": {"Brivane": ["À propos de Brivane", "Autorisations des sites…",
                           "Masquer Brivane", "Quitter Brivane"],
               "Fichier": ["Imprimer…", "Fermer la fenêtre"],
               "Édition": ["Annuler", "Rétablir", "Couper", "Copier", "Coller",
                           "Tout sélectionner", "Rechercher…", "Rechercher le suivant",
                           "Rechercher le précédent"],
               "Affichage": ["Plein écran", "Recharger", "Précédent", "Suivant"],
               "Fenêtre": ["Réduire", "Agrandir", "Fermer la fenêtre"],
               "Aide": ["Raccourcis clavier"]},
        "C": {"Brivane": ["About Brivane", "Site Permissions…", "Hide Brivane", "Quit Brivane"],
              "File": ["Print…", "Close Window"],
              "Edit": ["Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Find…",
                       "Find Next", "Find Previous"],
              "View": ["Toggle Full Screen", "Reload", "Back", "Forward"],
              "Window": ["Minimize", "Zoom", "Close Window"],
              "Help": ["Keyboard Shortcuts"]},
    },
    "error": {
        "fr": ["Brivane ne peut pas joindre 127.0.0.1", "Le serveur a refusé la connexion.",
               "Connexion refusée\u00a0: 127.0.0.1", "Réessayer"],
        "C": ["Brivane can't reach 127.0.0.1", "The server refused the connection.",
              "Connection refused: 127.0.0.1", "Retry"],
    },
    "closing": {
        "fr": ["Voulez-vous vraiment quitter cette page\u202f?", "Rester", "Quitter"],
        "C": ["Are you sure you want to leave this page?", "Stay", "Leave"],
    },
    "prompt": {
        "fr": ("Demande d’autorisation", "veut afficher des notifications.", "Bloquer",
               "Autoriser"),
        "C": ("Permission Request", "wants to show notifications.", "Block", "Allow"),
    },
    "download": {
        "fr": ("Téléchargement terminé", ["Ouvrir", "Afficher dans le dossier"]),
        "C": ("Download finished", ["Open", "Show in Folder"]),
    },
    "help": {
        "fr": ["Utilisation\u00a0:", "Ouvre Brivane dans sa propre fenêtre."],
        "C": ["Usage:", "Opens Brivane in a window of its own."],
    },
}


def _menus(app) -> dict[str, list[str]]:
    script = Path(__file__).with_name("accessible_text.py")
    out = app.desktop.run(["/usr/bin/python3", str(script), str(app.pid), "--menus"],
                          timeout=60).stdout
    menus: dict[str, list[str]] = {}
    for line in out.splitlines():
        menu, role, name = line.split("\t", 2)
        if role == "menu" and menu == "":
            menus.setdefault(name, [])
        elif role == "menu item":
            menus.setdefault(menu, []).append(name)
    return menus


def test_the_menu_bar_speaks_the_desktops_language(standin, launch, language):
    lang, env = language
    standin.route("/", flag_page("root"))
    app = launch(env=env)
    standin.wait_report("root")
    expected = TEXTS["menus"][lang]
    shown = wait_until(lambda: _menus(app) or None, 30, "the menu bar on the accessibility bus")
    # An empty menu (Help) may be left out of the bar; every other one is there, in order.
    assert list(shown) == [title for title in expected if expected[title] or title in shown], shown
    assert {title: items for title, items in shown.items() if items} == \
        {title: items for title, items in expected.items() if items}, shown


def test_the_error_page_speaks_the_desktops_language(standin, launch, language):
    lang, env = language
    standin.stop()
    app = launch(env=env)
    expected = TEXTS["error"][lang]

    def shown():
        texts = [text for window, role, text in app.shown_text() if window == "Brivane"]
        return texts if all(t in texts for t in expected) else None
    texts = wait_until(shown, 60, "the error page's texts", interval=0.5)
    # The network layer's own English words ("Could not connect to ...") are not shown.
    assert not [t for t in texts if "connect to" in t], texts


def test_the_closing_question_speaks_the_desktops_language(standin, desktop, launch, language):
    lang, env = language
    standin.route("/", _page(ask=True))
    app = launch(env=env)
    _type_unsaved(standin, app)
    app.key("ctrl+w")
    wait_until(lambda: _dialogs(desktop, app), 30, "the question to be asked")
    question, stay, leave = TEXTS["closing"][lang]

    def shown():
        texts = [(role, text) for _, role, text in app.shown_text(native=True)]
        return texts if any(text == question for _, text in texts) else None
    texts = wait_until(shown, 30, "the question's text")
    buttons = [text for role, text in texts if role == "push button"]
    assert stay in buttons and leave in buttons, texts


def test_a_permission_prompt_speaks_the_desktops_language(standin, desktop, launch, language):
    lang, env = language
    title, question_end, deny, allow = TEXTS["prompt"][lang]
    standin.route("/", asking_page("root", "notifications"))
    app = launch(env=env)
    click_ask(app, standin)
    wait_until(lambda: desktop.find_windows(f"^{title}$"), 30, "the permission prompt")
    texts = wait_until(
        lambda: [(role, text) for window, role, text in app.shown_text() if window == title]
        or None, 30, "the prompt's texts")
    assert any(text.endswith(question_end) for _, text in texts), texts
    buttons = [text for role, text in texts if role == "push button"]
    assert deny in buttons and allow in buttons, texts


def test_a_download_notification_speaks_the_desktops_language(standin, services, home, launch,
                                                              language):
    lang, env = language
    (home.config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    standin.route("/report.csv", attachment(b"a,b\n1,2\n", "report.csv"))
    standin.route("/", flag_page("root", head=Gates.GATE_SCRIPT + SAVE_SCRIPT, body="""
<script>window.__reported.then(function () { save("/report.csv"); });</script>"""))
    launch(env=env)
    (notice,) = services.wait_notifications(1)
    title, actions = TEXTS["download"][lang]
    assert notice["summary"] == title
    assert notice["body"] == "report.csv"
    assert [label for _, label in notice["actions"] if label in actions] == actions


def test_a_burst_of_downloads_is_summed_up_in_the_desktops_language(standin, services, home,
                                                                    launch, language):
    lang, env = language
    (home.config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    summed = {"fr": "{} téléchargements de plus terminés", "C": "{} more downloads finished"}
    burst_of_downloads(standin, services, home.root / "Downloads", launch, env,
                       TEXTS["download"][lang][0], summed[lang])


def test_help_speaks_the_desktops_language(desktop, app_binary, language):
    lang, env = language
    run = desktop.run([os.path.abspath(app_binary), "--help"], env=dict(desktop.env, **env))
    for text in TEXTS["help"][lang]:
        assert text in run.stdout, run.stdout


LANGUAGE_PAGE = flag_page("languages", body="""
<script>
window.__reported.then(function () {
  new Image().src = "/languages?list=" + encodeURIComponent(navigator.languages.join(","));
});
</script>""")


def test_pages_are_asked_for_the_desktops_language(standin, launch, language):
    lang, env = language
    standin.route("/", LANGUAGE_PAGE)
    launch(env=env)
    root = standin.wait_for(lambda r: r.path == "/" and r.target == "/", 60)
    asked = root.headers.get("accept-language", "")
    listed = standin.wait_for("/languages", 60).param("list").split(",")
    if lang == "fr":
        assert asked.startswith("fr"), root.headers
        assert listed[0].startswith("fr"), listed
    else:
        # The C locale names no language: pages are asked for the interface's English,
        # never for "C".
        assert asked.split(",")[0] == "en-US", root.headers
        assert listed == ["en-US"], listed


def test_every_form_of_the_c_locale_is_no_language(standin, launch):
    standin.route("/", LANGUAGE_PAGE)
    launch(env={"LANG": "C.UTF-8", "LC_ALL": "C.utf8", "LANGUAGE": ""})
    root = standin.wait_for(lambda r: r.path == "/" and r.target == "/", 60)
    tags = [part.split(";")[0].strip() for part in root.headers.get("accept-language", "").split(",")]
    assert "C" not in tags and "POSIX" not in tags, root.headers
    assert standin.wait_for("/languages", 60).param("list") == "en-US"


def test_the_hand_back_and_the_success_page_are_the_same_bytes_in_french(
        standin, launch, french_locale):
    standin.route("/", flag_page("root"))
    launch(env=dict(french_locale, LANGUAGE="fr"))
    standin.wait_report("root")
    sent = time.monotonic()
    assert exchange(b"GET /?token=abc HTTP/1.1\r\nHost: 127.0.0.1:47291\r\n\r\n") == RESPONSE
    load = wait_hand_back(standin, "abc", after=sent)
    assert load.target == "/?desktopToken=abc"
