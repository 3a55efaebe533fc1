"""The session or the terminal asking the application to end (SIGTERM, SIGINT): the
same road as Quit, with the downloads ended cleanly (nothing left behind) and the
page's question waited for only within a bound; asked twice, it ends at once. While a
download runs or the page asks to keep the user, the session manager is asked not to
log out without asking."""

import os
import signal

import pytest

from harness import DesktopServices, wait_until
from test_closing import _dialogs, _page, _type_unsaved
from test_download_progress import (QUESTION_TITLE, cancel_on_the_bar, received_mb,  # noqa: F401
                                    slow)
from test_downloads import files_under

LOGOUT = 1  # GTK_APPLICATION_INHIBIT_LOGOUT


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT])
def test_a_signal_during_a_download_exits_0_and_leaves_nothing(
        sig, slow, standin, services, desktop, home, launch):
    app = launch()
    wait_until(lambda: received_mb(app), 60, "the download bar")
    os.kill(app.pid, sig)
    assert app.wait_exit() == 0
    assert files_under(home.root / "Downloads") == set()
    assert list((home.root / "Downloads").iterdir()) == []
    # Asked nothing about the download on the way.
    assert not [n for n in services.notifications() if n["summary"].startswith("Download")]


def test_a_signal_while_the_downloads_question_is_up_ends_them_and_exits_0(
        slow, standin, services, desktop, home, launch):
    app = launch()
    wait_until(lambda: received_mb(app), 60, "the download bar")
    app.key("ctrl+w")
    wait_until(lambda: desktop.find_windows(QUESTION_TITLE), 30, "the downloads question")
    os.kill(app.pid, signal.SIGTERM)
    assert app.wait_exit() == 0
    assert list((home.root / "Downloads").iterdir()) == []


def test_the_pages_question_is_waited_for_only_within_the_bound(standin, desktop, launch):
    standin.route("/", _page(ask=True))
    app = launch()
    _type_unsaved(standin, app)
    os.kill(app.pid, signal.SIGTERM)
    # The page asks, where someone may still answer; nobody does.
    wait_until(lambda: _dialogs(desktop, app), 30, "the page's question")
    assert app.wait_exit() == 0


def test_a_second_signal_ends_at_once(standin, desktop, launch):
    standin.route("/", _page(ask=True))
    app = launch()
    _type_unsaved(standin, app)
    os.kill(app.pid, signal.SIGINT)
    wait_until(lambda: _dialogs(desktop, app), 30, "the page's question")
    os.kill(app.pid, signal.SIGINT)
    assert app.wait_exit(timeout=3) == 0


def _stay(desktop, app):
    (question,) = wait_until(lambda: _dialogs(desktop, app), 30, "the page's question")
    desktop.run(["xdotool", "windowactivate", "--sync", question])
    desktop.run(["xdotool", "key", "--clearmodifiers", "Return"])  # Stay, the default
    wait_until(lambda: not _dialogs(desktop, app), 10, "the question to close")


def test_someone_who_stays_keeps_the_application(standin, desktop, launch):
    standin.route("/", _page(ask=True))
    app = launch()
    _type_unsaved(standin, app)
    os.kill(app.pid, signal.SIGTERM)
    _stay(desktop, app)
    # The application goes on as before the signal: a close asks the page again, and
    # the page still takes what is typed.
    app.key("ctrl+w")
    _stay(desktop, app)
    app.click(200, 200)
    app.type_text("!")
    standin.wait_for(lambda r: r.path == "/report" and r.param("value") == "draft!", 30,
                     what="the page to take more text")
    assert app.returncode is None


def test_a_running_download_holds_up_a_logout_until_it_ends(
        slow, standin, desktop, procs, artifacts, home, launch):
    services = DesktopServices(desktop, procs, artifacts, session_manager=True)
    app = launch()
    wait_until(lambda: received_mb(app), 60, "the download bar")
    (held,) = wait_until(lambda: services.logout_holds(), 30, "the logout to be held up")
    assert held["method"] == "Inhibit"
    assert held["flags"] & LOGOUT
    assert held["reason"] == "A download is in progress"
    cancel_on_the_bar(app)
    released = wait_until(lambda: services.logout_holds()[1:], 30, "the hold to be released")
    assert released == [{"service": "session-manager", "method": "Uninhibit",
                         "cookie": held["cookie"]}]


def test_a_pages_question_holds_up_a_logout_while_it_is_up(
        standin, desktop, procs, artifacts, launch):
    services = DesktopServices(desktop, procs, artifacts, session_manager=True)
    standin.route("/", _page(ask=True))
    app = launch()
    _type_unsaved(standin, app)
    app.key("ctrl+w")
    wait_until(lambda: _dialogs(desktop, app), 30, "the page's question")
    (held,) = wait_until(lambda: services.logout_holds(), 30, "the logout to be held up")
    assert held["reason"] == "A page asks whether you want to leave it"
    _stay(desktop, app)
    wait_until(lambda: len(services.logout_holds()) == 2, 30, "the hold to be released")
    assert services.logout_holds()[1]["method"] == "Uninhibit"
    assert app.returncode is None
