"""The web content sandbox, seen from outside: the web process lives in namespaces
of its own and cannot see the user's files, while what the user hands over through
the file chooser still reaches the web application; and where the sandbox cannot be
made, the application says so and does not start unless told to go without."""

import os
import shutil
import socket
import ssl
import subprocess
import sys
import threading
from pathlib import Path

import pytest

from harness import Response, flag_page, wait_until

OPT_OUT = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"
AS_NOBODY = Path(__file__).with_name("as_nobody.py")


def web_processes(app) -> list[int]:
    found = []
    for pid in app.tree():
        try:
            if Path(f"/proc/{pid}/comm").read_text().strip() == "WebKitWebProces":
                found.append(pid)
        except OSError:
            continue
    return found


def namespace(pid: int, kind: str) -> str:
    return os.readlink(f"/proc/{pid}/ns/{kind}")


def wait_web_process(app) -> int:
    return wait_until(lambda: (web_processes(app) or [None])[0], 60, "the web process")


@pytest.mark.wayland
def test_the_web_process_is_confined(standin, launch, home):
    secret = home.root / "secret-notes.txt"
    secret.write_text("only the user may read this\n")
    app = launch()
    standin.wait_report("root")
    web = wait_web_process(app)

    for kind in ("mnt", "pid"):
        assert namespace(web, kind) != namespace(app.pid, kind), kind
    if os.getuid() != 0:
        # Unprivileged, bubblewrap makes a user namespace for it too.
        assert namespace(web, "user") != namespace(app.pid, "user")

    # The application sees the user's file; the web process's file system has none
    # of it (WebKit mounts only a few folders of its own under the home folder).
    assert Path(f"/proc/{app.pid}/root{secret}").read_text() == secret.read_text()
    assert not Path(f"/proc/{web}/root{secret}").exists()


def mounts_under(pid: int, folder: Path) -> list[str]:
    """The mount points of the process's file system at or below `folder`."""
    found = []
    for line in Path(f"/proc/{pid}/mountinfo").read_text().splitlines():
        point = Path(line.split()[4].replace("\\040", " "))
        if point == folder or folder in point.parents:
            found.append(str(point))
    return found


def test_the_web_process_reaches_no_other_programs_cache_and_the_own_cache_still_works(
        standin, launch, home):
    import test_cache
    index_tag = test_cache.install(standin)
    other = home.cache / "another-program" / "state.txt"
    other.parent.mkdir(parents=True)
    other.write_text("another program's cache\n")
    app = launch()
    standin.wait_report("loaded", 60)
    web = wait_web_process(app)
    root = Path(f"/proc/{web}/root")

    assert Path(f"/proc/{app.pid}/root{other}").read_text() == other.read_text()
    assert not (root / other.relative_to("/")).exists()
    assert not (root / other.parent.relative_to("/")).exists()
    # Of the cache folder, only the web processes' own caches in the application's
    # (the media registry's and the shaders'); not its HTTP cache, which the network
    # process keeps.
    assert sorted(mounts_under(web, home.cache)) == \
        [str(home.app_cache / "gstreamer-1.0"), str(home.app_cache / "shaders")]
    assert not (root / (home.app_cache / "WebKitCache").relative_to("/")).exists()

    # The cache still serves a warm start: the index page is revalidated, nothing
    # else is asked for. Its records (the page and its four assets) are written
    # after the load; the start waits for them.
    wait_until(lambda: len(list(home.app_cache.glob(
        "WebKitCache/Version */Records/*/Resource/*"))) >= 5, 60, "the disk cache's records")
    app.close()
    assert app.wait_exit(30) == 0
    standin.clear()
    again = launch()
    standin.wait_report("loaded", 60)
    assert [(r.method, r.target, r.headers.get("if-none-match"))
            for r in test_cache.page_loads(standin)] == [("GET", "/", index_tag)]
    again.close()


UPLOAD_PAGE = flag_page("upload", body="""
<form method="post" action="/upload" enctype="multipart/form-data">
  <input type="file" name="attachment" onchange="this.form.submit()"
         style="position: fixed; left: 0; top: 0; width: 100%; height: 100%">
</form>""")


def other_window(desktop, app, what: str) -> str:
    return wait_until(lambda: [w for w in desktop.find_windows(".", pid=app.pid)
                               if w != app.window], 30, what)[0]


def press_until_gone(desktop, window: str, key: str):
    """Presses `key` in `window` until the window goes: a dialog may still be
    taking in what was typed when the first press arrives."""
    for _ in range(10):
        desktop.run(["xdotool", "windowactivate", "--sync", window], check=False)
        desktop.run(["xdotool", "key", "--clearmodifiers", key])
        try:
            wait_until(lambda: window not in desktop.find_windows(".", visible=True), 5,
                       "the dialog to close")
            return
        except TimeoutError:
            continue
    raise TimeoutError(f"the dialog did not close on {key}")


def test_a_file_chosen_in_the_file_chooser_is_uploaded(standin, launch, home, desktop):
    chosen = home.root / "quarterly-report.csv"
    chosen.write_text("region,total\nnorth,1234\n")
    standin.route("/", UPLOAD_PAGE)
    standin.route("/upload", "<title>Received</title><p>received</p>")
    app = launch()
    standin.wait_report("upload")

    # A user clicks the field, the chooser opens, the user types the path.
    app.click(200, 200)
    dialog = other_window(desktop, app, "the file chooser")
    desktop.run(["xdotool", "windowactivate", "--sync", dialog])
    desktop.run(["xdotool", "key", "--clearmodifiers", "ctrl+l"])
    desktop.run(["xdotool", "type", "--delay", "20", str(chosen)])
    press_until_gone(desktop, dialog, "Return")

    upload = standin.wait_for(lambda r: r.path == "/upload" and r.method == "POST", 60)
    assert b'filename="quarterly-report.csv"' in upload.body
    assert b"north,1234" in upload.body


# The file is dropped on the page's upload field, the way web applications take
# dropped files: the field gets the file and the page reads it.
DROP_PAGE = flag_page("drop", body="""
<input type="file" id="attachment"
       style="position: fixed; left: 0; top: 0; width: 100%; height: 100%">
<script>
  document.getElementById("attachment").addEventListener("change", async (e) => {
    const file = e.target.files[0];
    let body;
    try {
      body = file ? file.name + "\\n" + await file.text() : "no file";
    } catch (error) {
      body = "unreadable: " + error;
    }
    fetch("/dropped", {method: "POST", body});
  });
</script>""")


def drag(desktop, start: tuple[int, int], end: tuple[int, int]):
    """Drags with the first button from `start` to `end` (screen coordinates) in
    small steps, as a hand does: the drag begins only once the pointer has moved
    a few pixels with the button held, and the target is told of each motion."""
    desktop.run(["xdotool", "mousemove", "--sync", *map(str, start), "mousedown", "1"])
    steps = 20
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        desktop.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
    desktop.run(["xdotool", "mousemove", "--sync", str(end[0] + 1), str(end[1] + 1)])
    desktop.run(["xdotool", "mouseup", "1"])


def test_a_file_dropped_on_the_page_reaches_it(standin, launch, home, desktop, procs,
                                               artifacts):
    dropped = home.root / "meeting-minutes.txt"
    dropped.write_text("Minutes of the meeting\n")
    standin.route("/", DROP_PAGE)
    standin.route("/dropped", "ok")
    app = launch()
    standin.wait_report("drop")

    source = procs.spawn(["/usr/bin/python3", str(Path(__file__).with_name("drag_source.py")),
                          str(dropped)], desktop.env,
                         stdout=artifacts / "drag_source.stdout",
                         stderr=artifacts / "drag_source.stderr")
    window = wait_until(lambda: (desktop.find_windows("^drag-source$", pid=source.pid)
                                 or [None])[0], 30, "the drag source's window")
    # Side by side: the source at the left of the screen, the application beside it.
    desktop.run(["xdotool", "windowmove", "--sync", window, "0", "0"])
    g = app.geometry()
    target = (g.x + g.width // 2, g.y + g.height // 2)
    out = desktop.run(["xdotool", "getwindowgeometry", "--shell", window]).stdout
    geo = dict(line.split("=", 1) for line in out.split())
    start = (int(geo["X"]) + int(geo["WIDTH"]) // 2, int(geo["Y"]) + int(geo["HEIGHT"]) // 2)
    desktop.run(["xdotool", "windowactivate", "--sync", window])

    def delivered():
        drag(desktop, start, target)
        try:
            return standin.wait_for(lambda r: r.path == "/dropped", 10)
        except TimeoutError:
            return None
    # A drag that starts before the source has mapped its window is lost: try again.
    request = wait_until(delivered, 120, "the dropped file at the web application")
    assert request.body == b"meeting-minutes.txt\nMinutes of the meeting\n"


SCREEN_READER_PAGE = flag_page("reader", title="Quarterly figures", body="""
<main>
  <h1>Quarterly figures</h1>
  <p>North region closed the quarter ahead of plan.</p>
  <button>Export</button>
</main>""")


@pytest.mark.wayland
def test_a_screen_reader_reads_the_confined_page(standin, launch):
    standin.route("/", SCREEN_READER_PAGE)
    app = launch()
    standin.wait_report("reader")

    def read():
        shown = {(role, text) for _, role, text in app.shown_text()}
        wanted = {("heading", "Quarterly figures"),
                  ("push button", "Export")}
        return wanted <= shown and any("North region closed the quarter" in text
                                       for _, text in shown) and shown
    wait_until(read, 60, "the page read through the accessibility bus")


PRINT_PAGE = flag_page("print", body="""
<p id="marker">Printed from the sandbox</p>
<button onclick="window.print()"
        style="position: fixed; left: 0; top: 0; width: 100%; height: 100%">Print</button>""")


def test_printing_to_a_pdf_file_writes_the_page(standin, launch, home, desktop):
    standin.route("/", PRINT_PAGE)
    app = launch()
    standin.wait_report("print")
    app.click(200, 200)
    dialog = other_window(desktop, app, "the print dialog")
    # GTK's own "Print to File" printer is the only one, first in the list; chosen,
    # it writes output.pdf into the home folder, and Return presses Print.
    desktop.run(["xdotool", "windowactivate", "--sync", dialog])
    desktop.run(["xdotool", "mousemove", "--window", dialog, "84", "92", "click", "1"])
    press_until_gone(desktop, dialog, "Return")

    def printed():
        found = [p for p in home.root.rglob("*.pdf") if p.stat().st_size > 0]
        # Complete once the trailer is written.
        return found and b"%%EOF" in found[0].read_bytes()[-32:] and found[0]
    pdf = wait_until(printed, 60, "the PDF file")
    assert pdf.read_bytes().startswith(b"%PDF-")


# TLS: the web application's origin with a certificate nobody trusts.

TLS_PORT = 47381  # compiled into brivane-e2e-tls as https://127.0.0.1:47381


class UntrustedTlsServer:
    """Listens on 127.0.0.1:TLS_PORT with a fresh self-signed certificate; counts
    the handshakes it sees and records every HTTP request that gets through."""

    def __init__(self, folder: Path):
        key, cert = folder / "key.pem", folder / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                        "-keyout", str(key), "-out", str(cert), "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.listener = socket.create_server(("127.0.0.1", TLS_PORT), reuse_port=False)
        self.handshakes = 0
        self.requests: list[bytes] = []
        self.lock = threading.Lock()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._one, args=(conn,), daemon=True).start()

    def _one(self, conn):
        with self.lock:
            self.handshakes += 1
        try:
            with self.context.wrap_socket(conn, server_side=True) as tls:
                tls.settimeout(10)
                data = tls.recv(65536)
                if data:
                    with self.lock:
                        self.requests.append(data)
                    page = flag_page("root").encode()
                    tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                b"Content-Length: %d\r\n\r\n" % len(page) + page)
        except (OSError, ssl.SSLError):
            pass

    def close(self):
        self.listener.close()


@pytest.fixture
def tls_binary() -> str:
    binary = os.environ.get("BRIVANE_E2E_TLS_BIN")
    if not binary:
        pytest.skip("no build of the application with an https origin")
    return binary


def test_an_untrusted_certificate_on_the_origin_shows_the_error_page_never_the_page(
        launch, tls_binary, artifacts):
    server = UntrustedTlsServer(artifacts)
    try:
        app = launch(binary=tls_binary)
        wait_until(lambda: server.handshakes > 0, 60, "the application to try the origin")

        def insecure_page_shown():
            shown = [text for window, role, text in app.shown_text() if window == "Brivane"]
            return "The connection is not secure: the server's certificate could not be " \
                   "trusted." in shown
        wait_until(insecure_page_shown, 60, "the error page", interval=0.5)
        # Not one request went over the untrusted connection.
        with server.lock:
            assert server.requests == []
    finally:
        server.close()


# As a user's session runs it: unprivileged, where bubblewrap needs a user namespace;
# and where the sandbox cannot be made, in a user namespace that may not make more of
# them, as on systems that turn unprivileged user namespaces off.

@pytest.fixture
def unprivileged_home(home):
    if os.getuid() != 0:
        pytest.skip("making a user namespace without user namespaces needs root")
    for folder, dirs, files in os.walk(home.root):
        for name in [folder, *(os.path.join(folder, n) for n in dirs + files)]:
            shutil.chown(name, 65534, 65534)
    return home


@pytest.fixture
def unprivileged_binary(unprivileged_home, app_binary) -> str:
    """A copy of the application in the test's home, which the unprivileged user
    owns: the build itself may sit in a folder only its owner can enter (a home of
    mode 0700, a folder made by mktemp -d). The program needs nothing else of the
    build to run."""
    folder = unprivileged_home.root / "program"
    folder.mkdir()
    copy = folder / Path(app_binary).name
    shutil.copy2(app_binary, copy)
    for name in (folder, copy):
        shutil.chown(name, 65534, 65534)
    return str(copy)


def launch_unprivileged(launch, binary, *options, **env):
    return launch(str(AS_NOBODY), *options, binary, binary=sys.executable,
                  wait_window=False, env=env)


def application_process(app, program) -> int:
    """The application itself, below the helper that made its namespace."""
    binary = os.path.realpath(program)

    def running(pid):
        try:
            return os.path.realpath(f"/proc/{pid}/exe") == binary
        except OSError:
            return False
    return wait_until(lambda: next((p for p in app.tree() if running(p)), None), 30,
                      "the application process")


def test_unprivileged_the_web_process_gets_a_user_namespace_too(
        unprivileged_home, standin, launch, unprivileged_binary):
    secret = unprivileged_home.root / "secret-notes.txt"
    secret.write_text("only the user may read this\n")
    shutil.chown(secret, 65534, 65534)
    app = launch_unprivileged(launch, unprivileged_binary)
    assert standin.wait_report("root", 60).param("flag") == "true"
    web = wait_web_process(app)
    own = application_process(app, unprivileged_binary)
    for kind in ("user", "mnt", "pid"):
        assert namespace(web, kind) != namespace(own, kind), kind
    assert Path(f"/proc/{own}/root{secret}").exists()
    assert not Path(f"/proc/{web}/root{secret}").exists()
    assert "cannot be created" not in app.stderr()


def test_without_user_namespaces_it_refuses_to_start_and_says_why(
        unprivileged_home, standin, launch, unprivileged_binary):
    app = launch_unprivileged(launch, unprivileged_binary, "--no-user-namespaces")
    assert app.wait_exit(60) != 0
    stderr = app.stderr()
    assert stderr.count("sandbox that confines web pages cannot be created") == 1, stderr
    assert f"{OPT_OUT}=1" in stderr
    # It stopped before any page was asked for.
    assert standin.count(lambda r: r.path == "/") == 0


def test_without_user_namespaces_the_documented_variable_runs_it_unconfined(
        unprivileged_home, standin, launch, unprivileged_binary):
    app = launch_unprivileged(launch, unprivileged_binary, "--no-user-namespaces",
                              **{OPT_OUT: "1"})
    assert standin.wait_report("root", 60).param("flag") == "true"
    web = wait_web_process(app)
    # Said once on standard error, and indeed unconfined.
    assert app.stderr().count(f"warning: {OPT_OUT} is set") == 1
    assert namespace(web, "mnt") == namespace(application_process(app, unprivileged_binary), "mnt")
