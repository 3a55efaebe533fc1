"""WebKit's network process (a child of the application, WebKitNetworkProcess) killed
for real while it carries a load or a download: the page comes back by itself, and a
download ends as failed, leaving nothing, so that closing asks nothing about it and no
Cancel reaches the engine for it."""

import os
import signal
import threading

from harness import flag_page, wait_until
from test_download_progress import (QUESTION_TITLE, answer_question,  # noqa: F401
                                    cancel_on_the_bar, received_mb, slow)
from test_downloads import files_under


def network_processes(app) -> list[int]:
    return app.processes_of("WebKitNetworkProcess")


def kill_network_process(app) -> int:
    (pid,) = wait_until(lambda: network_processes(app), 30, "the network process")
    os.kill(pid, signal.SIGKILL)
    wait_until(lambda: pid not in network_processes(app), 30, "the network process to die")
    return pid


def test_a_load_cut_by_the_network_process_dying_comes_back_by_itself(standin, launch):
    held = threading.Event()
    asked = []

    def slow_page(req):
        asked.append(req)
        if len(asked) == 1:
            held.wait(120)  # the first answer never comes: its carrier dies first
        return flag_page("slow")
    standin.route("/slow", slow_page)
    standin.route("/", flag_page("root", body="""
<script>window.__reported.then(function () { location.href = "/slow"; });</script>"""))
    app = launch()
    standin.wait_for("/slow")
    killed = kill_network_process(app)
    held.set()
    # Retried by itself, through a new network process, and shown.
    report = standin.wait_report("slow", 60)
    assert report.param("href") == standin.origin + "/slow"
    assert network_processes(app) and killed not in network_processes(app)
    assert app.returncode is None


def test_a_download_whose_network_process_dies_ends_as_failed_and_closing_asks_nothing(
        slow, standin, services, desktop, home, launch):
    app = launch()
    wait_until(lambda: received_mb(app), 60, "the download bar")
    kill_network_process(app)

    (notice,) = services.wait_notifications(1, timeout=30)
    assert notice["summary"] == "Download failed"
    assert notice["body"].startswith("big.iso: ")
    wait_until(lambda: received_mb(app) is None, 30, "the bar to go")
    # No partial file, no workspace.
    assert files_under(home.root / "Downloads") == set()
    assert list((home.root / "Downloads").iterdir()) == []
    # Nothing runs any more: the window closes without a question.
    app.key("ctrl+w")
    assert app.wait_exit() == 0
    assert not desktop.find_windows(QUESTION_TITLE)


def test_cancel_right_after_the_network_process_died_does_not_crash(
        slow, standin, services, desktop, home, launch):
    app = launch()
    wait_until(lambda: received_mb(app), 60, "the download bar")
    kill_network_process(app)
    # At once, before or after the application has seen it go.
    cancel_on_the_bar(app)
    wait_until(lambda: received_mb(app) is None, 30, "the bar to go")
    assert app.returncode is None
    assert list((home.root / "Downloads").iterdir()) == []

    # A second download (held like the first), killed the same way, then "Cancel
    # Download and Quit".
    app.key("F5")
    wait_until(lambda: received_mb(app), 60, "the second download's bar")
    kill_network_process(app)
    app.key("ctrl+w")
    wait_until(lambda: app.returncode is not None or desktop.find_windows(QUESTION_TITLE), 30,
               "the window to close or ask")
    if app.returncode is None:
        answer_question(desktop, "alt+c")
    assert app.wait_exit() == 0
    assert list((home.root / "Downloads").iterdir()) == []
