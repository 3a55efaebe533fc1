"""brivane: links handed to the application, seen from outside: on the command
line of a cold start, from a second process forwarded to the running one, and
through `gio open` with the scheme mapped to the application. A link's token
comes back as a load of /?desktopToken=<token> at the stand-in web application.

Counts are checked after a later link has been seen to arrive: links are
handled in the order they reach the running instance."""

import os
import uuid

import pytest

import harness
from harness import ORIGIN, wait_until
from navigation_support import app_windows, settle_browser


def hand_backs(standin) -> list[str]:
    """The targets of the main-window loads that carried a token, in order."""
    return [r.target for r in standin.requests if r.path == "/" and "desktopToken" in r.query]


def wait_hand_back(standin, target: str):
    """Waits until the page loaded at target has run (its report arrives)."""
    return standin.wait_page_at(target)[1]


def forward(launch, *links: str):
    """A second `brivane LINK…` process: it must hand over and exit with 0."""
    second = launch(*links, wait_window=False)
    assert second.wait_exit(60) == 0, second.stderr()
    return second


def settle(standin, launch) -> str:
    """Sends one more token link and waits for its load: everything sent
    before it has been handled."""
    token = "settle-" + uuid.uuid4().hex[:8]
    forward(launch, f"brivane://auth?token={token}")
    wait_hand_back(standin, f"/?desktopToken={token}")
    return f"/?desktopToken={token}"


def other_instances(home, binary: str, running_pid: int) -> list[int]:
    """Processes of the application binary in this test's home, but the running one."""
    real = os.path.realpath(binary)
    found = []
    for pid in harness.pids_with_home(home.root):
        try:
            exe = os.path.realpath(f"/proc/{pid}/exe")
        except OSError:
            continue
        if pid != running_pid and exe == real:
            found.append(pid)
    return found


def gio_open(desktop, procs, artifacts, link: str):
    """`gio open LINK` on the test's desktop. Its output goes to a file: an
    application it starts inherits the descriptors and keeps them open."""
    log = artifacts / "gio-open.log"
    proc = procs.spawn(["gio", "open", link], desktop.env, stdout=log, stderr=log)
    assert proc.wait(60) == 0, log.read_text()


@pytest.mark.wayland
def test_cold_start_with_a_token_link_loads_the_hand_back_once(standin, desktop, launch):
    app = launch("brivane://auth?token=abc")
    wait_hand_back(standin, "/?desktopToken=abc")
    last = settle(standin, launch)

    assert hand_backs(standin) == ["/?desktopToken=abc", last]
    if not desktop.wayland:
        assert desktop.find_windows() == [app.window]
    assert app.returncode is None


def test_a_second_process_hands_its_link_to_the_running_one(standin, desktop, launch):
    app = launch()
    standin.wait_report("root")

    forward(launch, "brivane://auth?token=x%2By")
    # "x+y" goes back percent-encoded.
    wait_hand_back(standin, "/?desktopToken=x%2By")
    last = settle(standin, launch)

    assert hand_backs(standin) == ["/?desktopToken=x%2By", last]
    assert desktop.find_windows() == [app.window]
    assert app_windows(app) == [app.window]
    assert app.returncode is None


def test_gio_open_of_a_link_reaches_the_running_instance(
        standin, desktop, procs, artifacts, home, launch, app_binary, scheme_handler):
    scheme_handler()
    app = launch()
    standin.wait_report("root")

    gio_open(desktop, procs, artifacts, "brivane://auth?token=from%20gio%3A1")
    wait_hand_back(standin, "/?desktopToken=from%20gio%3A1")
    # The process GIO started hands over and ends.
    wait_until(lambda: not other_instances(home, app_binary, app.pid), 60,
               "the process started by gio open to exit")
    last = settle(standin, launch)

    assert hand_backs(standin) == ["/?desktopToken=from%20gio%3A1", last]
    assert desktop.find_windows() == [app.window]


def test_gio_open_starts_the_application_with_its_link(
        standin, desktop, procs, artifacts, home, launch, app_binary, scheme_handler):
    scheme_handler()
    gio_open(desktop, procs, artifacts, "brivane://auth?token=started")
    wait_hand_back(standin, "/?desktopToken=started")
    windows = wait_until(desktop.find_windows, 60, "the application's window")
    started = other_instances(home, app_binary, running_pid=-1)
    assert len(started) == 1
    last = settle(standin, launch)

    assert hand_backs(standin) == ["/?desktopToken=started", last]
    assert desktop.find_windows() == windows and len(windows) == 1
    assert other_instances(home, app_binary, running_pid=-1) == started


def test_links_without_a_token_change_nothing(standin, desktop, launch):
    app = launch()
    standin.wait_report("root")

    for link in ("brivane://auth",
                 "brivane://auth#token=x",
                 "brivane://auth?Token=1&tokens=2&to%6Bens=3",
                 "brivanex://auth?token=other-scheme",
                 "brivane:auth?next=token%3Dy"):
        forward(launch, link)
    # One batch of three: only the middle one carries a token.
    forward(launch, "brivane://auth?x=1", "brivane://auth?token=mid", "brivane://auth#token=z")
    wait_hand_back(standin, "/?desktopToken=mid")
    last = settle(standin, launch)

    assert hand_backs(standin) == ["/?desktopToken=mid", last]
    # The start page was not loaded again in between.
    assert standin.count(lambda r: r.target == "/") == 1
    assert desktop.find_windows() == [app.window]


def test_the_query_is_read_as_a_form(standin, launch):
    app = launch()
    standin.wait_report("root")

    # Empty pieces are skipped, a percent-escaped name counts, "+" is a space,
    # "%2B" a plus, and only the first token is taken.
    forward(launch, "brivane://auth?&&to%6Ben=a+b%2Bc%C3%A9&token=second")
    wait_hand_back(standin, "/?desktopToken=a%20b%2Bc%C3%A9")
    # A bare name is an empty token; its hand-back still loads.
    forward(launch, "BRIVANE://auth?x&token")
    wait_hand_back(standin, "/?desktopToken=")
    last = settle(standin, launch)

    assert hand_backs(standin) == ["/?desktopToken=a%20b%2Bc%C3%A9", "/?desktopToken=", last]
    assert app.returncode is None


def test_a_hand_back_holding_a_sign_in_host_goes_to_the_browser(standin, browser, launch):
    app = launch()
    standin.wait_report("root")

    forward(launch, "brivane://auth?token=accounts.google.com")
    diverted = ORIGIN + "/?desktopToken=accounts.google.com"
    assert browser.wait_for_url(diverted) == diverted
    last = settle(standin, launch)
    settle_browser(browser)

    assert browser.urls() == [diverted]
    assert hand_backs(standin) == [last]
    assert app.returncode is None


def test_a_cold_start_links_token_is_gone_from_the_command_line(standin, launch):
    token = "t" + uuid.uuid4().hex
    app = launch(f"brivane://auth?token={token}")
    # The link has been read once its hand-back is asked for.
    wait_hand_back(standin, f"/?desktopToken={token}")
    shown = open(f"/proc/{app.pid}/cmdline", "rb").read()
    assert token.encode() not in shown
    # The program's name stays; the link's place is blank.
    assert shown.split(b"\0")[0] != b""
    assert b"brivane://" not in shown
