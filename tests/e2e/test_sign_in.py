"""The loopback sign-in receiver and the token hand-back, seen from outside:
bytes a client gets back from 127.0.0.1:47291, the hand-back loads the
stand-in web application receives from the main window, the window that has
the focus, and, for the whole round trip, the URL the default browser (headless
Chromium) is given and the page it ends on.

A hand-back shows as a request for "/" with a query (the start page is "/"
alone). "Nothing was handed back" is checked after a later request with a good
token has been handed back: the receiver hands a token back before it answers,
and the later request is sent only once the earlier one was answered, so a
hand-back that should not have happened would have been queued to the window
before the later one. The web
engine drops a load that a newer one overtakes before its request went out,
so the later token is sent only once the window has had time to make the
earlier load, had there been one (SETTLE, many times what a hand-back load
takes to reach the stand-in here)."""

from __future__ import annotations

import os
import resource
import socket
import subprocess
import sys
import time
import uuid
from pathlib import Path

import pytest

import sign_in_support
from harness import ORIGIN, wait_until

RECEIVER = (sign_in_support.RECEIVER_HOST, sign_in_support.RECEIVER_PORT)

# The success page, exactly as the browser is to get it.
SUCCESS_PAGE = (
    "<!doctype html><meta charset=utf-8><title>Brivane</title><body style='font-family:"
    "-apple-system,system-ui,sans-serif;text-align:center;padding:4rem;color:#102F48'>"
    "<h2>Connexion réussie</h2><p>Vous pouvez revenir à l'application Brivane.</p>"
    "<script>setTimeout(function(){window.close()},800)</script>").encode("utf-8")
RESPONSE = (b"HTTP/1.1 200 OK\r\n"
            b"Content-Type: text/html; charset=utf-8\r\n"
            b"Content-Length: %d\r\n"
            b"Connection: close\r\n"
            b"\r\n" % len(SUCCESS_PAGE) + SUCCESS_PAGE)
RECEIVE_SIZE = 4096
SETTLE = 1.0
# Not a performance figure: an answer that had waited for another connection,
# or for a bound on one, would take a second or more.
PROMPT = 0.5


# --------------------------------------------------------------------------
# Talking to the receiver


def connect(timeout: float = 30) -> socket.socket:
    """A connection to the receiver; retried while it is not listening yet."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return socket.create_connection(RECEIVER, timeout=5)
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def read_to_eof(sock: socket.socket, timeout: float = 30) -> bytes:
    sock.settimeout(timeout)
    got = bytearray()
    while True:
        try:
            chunk = sock.recv(65536)
        except ConnectionResetError:
            raise AssertionError(f"the receiver reset the connection after {len(got)} bytes: "
                                 f"{bytes(got)!r}") from None
        if not chunk:
            return bytes(got)
        got += chunk


def exchange(data: bytes, *, close_write: bool = False) -> bytes:
    """Sends data in one send (nothing if empty), optionally ends the write
    side, and returns everything received up to the receiver's close."""
    with connect() as sock:
        if data:
            sock.sendall(data)
        if close_write:
            sock.shutdown(socket.SHUT_WR)
        return read_to_eof(sock)


def get(target: str | bytes) -> bytes:
    """A browser-like request: request line with the target (text is sent as
    UTF-8), Host, end of head."""
    if isinstance(target, str):
        target = target.encode("utf-8")
    return (b"GET " + target + b" HTTP/1.1\r\nHost: 127.0.0.1:47291\r\n"
            b"User-Agent: sign-in test\r\n\r\n")


def encoded(token: str) -> str:
    """The token as the hand-back URL carries it: unreserved bytes kept, every
    other byte of its UTF-8 form %XX in upper case."""
    unreserved = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")
    return "".join(chr(b) if b in unreserved else f"%{b:02X}" for b in token.encode("utf-8"))


def hand_back_target(token: str) -> str:
    return "/?desktopToken=" + encoded(token)


def hand_backs(standin) -> list[str]:
    """Targets of every hand-back load so far, in order of arrival (escapes
    in upper case whatever the window asked for; see wait_hand_back)."""
    return [r.target for r in standin.requests if r.path == "/" and r.target != "/"]


def wait_hand_back(standin, token: str, after: float | None, timeout: float = 30):
    """The stand-in's request for the hand-back URL of token, once the page it
    loaded has reported the exact URL the window shows (StandIn.wait_page_at)."""
    load, report = standin.wait_page_at(hand_back_target(token), timeout, after=after)
    assert report.param("page") == "root"
    assert report.param("flag") == "true"
    return load


def sign_in(standin, request: bytes, token: str):
    """Sends request, checks the answer, and waits for the hand-back of token."""
    sent = time.monotonic()
    assert exchange(request) == RESPONSE
    return wait_hand_back(standin, token, after=sent)


@pytest.fixture
def ready(standin, app):
    """The application with its start page loaded."""
    standin.wait_report("root")
    return app


# --------------------------------------------------------------------------
# One request, one hand-back


@pytest.mark.wayland
def test_a_token_is_handed_back_to_the_window_and_answered_with_the_success_page(
        standin, ready, artifacts):
    sent = time.monotonic()
    answer = exchange(b"GET /?token=abc HTTP/1.1\r\nHost: 127.0.0.1:47291\r\n\r\n")
    assert answer == RESPONSE
    # The length the head announces is that of the body that follows it.
    head, body = answer.split(b"\r\n\r\n", 1)
    assert f"Content-Length: {len(body)}".encode() in head.split(b"\r\n")

    answered = time.monotonic()
    load = wait_hand_back(standin, "abc", after=sent)
    (artifacts / "figures.txt").write_text(
        f"hand-back load reached the stand-in {load.time - answered:.3f} s after the answer\n")
    assert (load.method, load.target, load.host) == ("GET", "/?desktopToken=abc",
                                                    "127.0.0.1:47380")
    # It is the main window that loads it: the page sees the desktop flag
    # (checked in wait_hand_back).
    assert hand_backs(standin) == ["/?desktopToken=abc"]


def test_the_hand_back_brings_the_window_to_the_front(standin, desktop, procs, ready):
    # Another application's window takes the focus first.
    other = procs.spawn(["xmessage", "-title", "Other application", "another window"],
                        desktop.env, stdout=ready.logs / "xmessage.log",
                        stderr=ready.logs / "xmessage.log")
    covering = wait_until(lambda: desktop.find_windows("^Other application$"), 30,
                          "the other window")[0]
    desktop.run(["xdotool", "windowactivate", "--sync", covering])
    wait_until(lambda: active_window(desktop) == covering, 10, "the other window to be active")

    sign_in(standin, get("/?token=focus"), "focus")
    wait_until(lambda: active_window(desktop) == ready.window, 30,
               "the main window to take the focus")
    assert other.poll() is None


def active_window(desktop) -> str:
    return desktop.run(["xdotool", "getactivewindow"], check=False).stdout.strip()


ENCODED_TOKEN = "a b+c/é"
# (request target, token handed back)
ENCODINGS = [
    ("/?token=a%20b%2Bc%2F%C3%A9", ENCODED_TOKEN),
    ("/?token=a+b%2Bc%2F%C3%A9", ENCODED_TOKEN),
    ("/?token=a+b%2bc/%c3%a9", ENCODED_TOKEN),
    ("/?token=a+b%2Bc/é", ENCODED_TOKEN),
    # A byte that is not UTF-8 is read as U+FFFD.
    (b"/?token=x\xffy", "x\ufffdy"),
    ("/?token=Az09-._~%3D%25%26", "Az09-._~=%&"),
    # Method and path do not matter; the first token pair wins, even empty.
    ("/callback/x?state=1&token=first&token=second", "first"),
    ("/?token=&token=second", ""),
    ("/?%74oken=escaped-name", "escaped-name"),
]


def test_tokens_arrive_percent_encoded_as_the_hand_back_writes_them(standin, ready):
    for target, token in ENCODINGS:
        sign_in(standin, get(target), token)
    assert hand_backs(standin) == [hand_back_target(t) for _, t in ENCODINGS]
    assert hand_back_target(ENCODED_TOKEN) == "/?desktopToken=a%20b%2Bc%2F%C3%A9"
    assert hand_back_target("") == "/?desktopToken="


def test_a_post_and_a_bare_lf_line_end_hand_back_alike(standin, ready):
    sign_in(standin, b"POST /done?x=1&token=posted HTTP/1.1\r\nHost: 127.0.0.1:47291\r\n"
                     b"Content-Length: 3\r\n\r\nabc", "posted")
    sign_in(standin, b"GET /?token=bare-lf HTTP/1.1\nHost: 127.0.0.1:47291\n\n", "bare-lf")
    assert hand_backs(standin) == ["/?desktopToken=posted", "/?desktopToken=bare-lf"]


def test_the_same_token_twice_gives_two_loads(standin, ready):
    sign_in(standin, get("/?token=twice"), "twice")
    sign_in(standin, get("/?token=twice"), "twice")
    sign_in(standin, get("/?token=after-twice"), "after-twice")
    assert hand_backs(standin) == ["/?desktopToken=twice", "/?desktopToken=twice",
                                   "/?desktopToken=after-twice"]


# --------------------------------------------------------------------------
# Requests that hand nothing back

NOTHING_TO_HAND_BACK = [
    ("get-alone", b"GET\r\nHost: 127.0.0.1:47291\r\n\r\n", False),
    ("empty", b"", True),
    # Only the first line counts, and here it is empty.
    ("empty-first-line", b"\r\n" + get("/?token=second-line"), False),
    ("favicon", get("/favicon.ico"), False),
    ("capital-token", get("/?Token=capital"), False),
    ("no-query", get("/"), False),
    ("other-name", get("/?tokens=plural&xtoken=prefixed"), False),
]


def test_requests_without_a_token_hand_nothing_back_and_get_the_success_page(standin, ready):
    for n, (name, request, close_write) in enumerate(NOTHING_TO_HAND_BACK):
        assert exchange(request, close_write=close_write) == RESPONSE, name
        time.sleep(SETTLE)
        # The next good token: it has come back once everything before it has.
        sign_in(standin, get(f"/?token=marker-{n}"), f"marker-{n}")
        assert hand_backs(standin) == [f"/?desktopToken=marker-{i}" for i in range(n + 1)], name


# --------------------------------------------------------------------------
# Another user of the machine

NOBODY = 65534
# A client run as another user: the request on its standard input goes to the
# receiver, and what comes back to its standard output. Given on the command line,
# and run from /, so that it needs no file or folder of the clone, which that user
# may not enter.
OTHER_USER_CLIENT = """
import socket, sys
request = sys.stdin.buffer.read()
with socket.create_connection(("127.0.0.1", 47291), timeout=30) as sock:
    sock.sendall(request)
    got = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            break
        got += chunk
sys.stdout.buffer.write(got)
"""


def exchange_as(uid: int, data: bytes) -> bytes:
    """exchange(), made by a process of the user `uid` (setpriv)."""
    ran = subprocess.run(["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups",
                          sys.executable, "-I", "-c", OTHER_USER_CLIENT],
                         input=data, capture_output=True, timeout=60, check=False, cwd="/")
    assert ran.returncode == 0, ran.stderr.decode(errors="replace")
    return ran.stdout


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to run a client as another user")
def test_a_token_sent_by_another_users_process_is_refused_and_not_handed_back(standin, ready):
    answer = exchange_as(NOBODY, get("/?token=another-user"))
    assert answer == (b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n"
                      b"Connection: close\r\n\r\n")
    assert SUCCESS_PAGE not in answer
    time.sleep(SETTLE)
    # This user's next token comes back, and only it.
    sign_in(standin, get("/?token=this-user"), "this-user")
    assert hand_backs(standin) == ["/?desktopToken=this-user"]


# --------------------------------------------------------------------------
# Long requests

PREFIX = b"GET /?token="
SUFFIX = b" HTTP/1.1"
LINE_LENGTH = 5000


def long_line(value: bytes) -> bytes:
    return PREFIX + value + SUFFIX + b"\r\nHost: 127.0.0.1:47291\r\n\r\n"


def filler(length: int) -> bytes:
    # Numbered blocks, so a cut a few bytes off shows.
    text = b"".join(b"%05d" % i for i in range(length // 5 + 1))
    return text[:length]


VALUE_LENGTH = LINE_LENGTH - len(PREFIX) - len(SUFFIX)
# How much of the token value the receive buffer holds.
KEPT = RECEIVE_SIZE - len(PREFIX)

LONG_CASES = [
    # (value, what of it the buffer holds, token handed back)
    # A plain value: handed back as far as the buffer reaches.
    ("plain", filler(VALUE_LENGTH), filler(KEPT), filler(KEPT).decode()),
    # The buffer ends inside an escape, after "%C": what is left is no escape
    # and stays as written.
    ("cut-in-escape", filler(KEPT - 2) + b"%C3%A9" + filler(VALUE_LENGTH - KEPT - 4),
     filler(KEPT - 2) + b"%C", filler(KEPT - 2).decode() + "%C"),
    # The buffer ends between the two escapes of "é": the lone first byte
    # decodes as U+FFFD.
    ("cut-in-character", filler(KEPT - 3) + b"%C3%A9" + filler(VALUE_LENGTH - KEPT - 3),
     filler(KEPT - 3) + b"%C3", filler(KEPT - 3).decode() + "\ufffd"),
]


@pytest.mark.parametrize("value,kept,token", [c[1:] for c in LONG_CASES],
                         ids=[c[0] for c in LONG_CASES])
def test_a_5000_byte_request_line_is_read_to_the_buffer_end_and_answered_whole(
        standin, ready, value, kept, token):
    request = long_line(value)
    assert request[len(PREFIX):RECEIVE_SIZE] == kept
    sign_in(standin, request, token)
    assert hand_backs(standin) == [hand_back_target(token)]


# --------------------------------------------------------------------------
# Connections served together


def test_a_silent_connection_holds_up_no_sign_in_and_is_served_when_it_speaks(
        standin, ready, artifacts):
    # Browsers open connections ahead of need and may use them seconds later.
    with connect() as silent:
        opened = time.monotonic()
        sent = time.monotonic()
        assert exchange(get("/?token=beside-silent")) == RESPONSE
        answered = time.monotonic()
        wait_hand_back(standin, "beside-silent", after=sent)

        # Late, and the request line cut in two.
        time.sleep(max(0.0, opened + 2.5 - time.monotonic()))
        request = get("/?token=spoke-late")
        cut = request.index(b"late")
        late_sent = time.monotonic()
        silent.sendall(request[:cut])
        time.sleep(0.2)
        silent.sendall(request[cut:])
        late_answer = read_to_eof(silent)
        late_answered = time.monotonic()
    assert late_answer == RESPONSE
    wait_hand_back(standin, "spoke-late", after=late_sent)
    assert hand_backs(standin) == [hand_back_target("beside-silent"),
                                   hand_back_target("spoke-late")]
    (artifacts / "figures.txt").write_text(
        f"answer beside a silent connection {answered - sent:.3f} s\n"
        f"request sent {late_sent - opened:.3f} s after connecting, answered "
        f"{late_answered - late_sent:.3f} s after its first piece\n")
    assert answered - sent < PROMPT


SIMULTANEOUS = 200


def test_simultaneous_sign_ins_all_get_the_whole_answer(standin, ready, artifacts):
    tokens = [f"many-{i}" for i in range(SIMULTANEOUS)]
    socks = [connect() for _ in tokens]
    try:
        started = time.monotonic()
        for sock, token in zip(socks, tokens):
            sock.sendall(get("/?token=" + token))
        answers = [read_to_eof(sock) for sock in socks]
        done = time.monotonic()
    finally:
        for sock in socks:
            sock.close()
    assert [a == RESPONSE for a in answers] == [True] * SIMULTANEOUS
    (artifacts / "figures.txt").write_text(
        f"{SIMULTANEOUS} requests sent and all answered in {done - started:.3f} s\n")
    # The window is handed every token, in the order the receiver reads the
    # requests, which for requests that are all there at once need not be the order
    # they were sent in (a connection taken up with its request already there is
    # read before older ones that spoke meanwhile). A load that a newer one overtakes
    # is dropped by the web engine, so only some reach the stand-in: wait for one of
    # them before the next sign-in, handed after them all, overtakes them too.
    burst = {hand_back_target(t) for t in tokens}
    standin.wait_for(lambda r: r.path == "/" and r.target in burst, 60,
                     what="a hand-back of the simultaneous sign-ins")
    sign_in(standin, get("/?token=after-many"), "after-many")
    loads = hand_backs(standin)
    assert loads[-1] == hand_back_target("after-many")
    assert len(loads) >= 2
    assert set(loads[:-1]) <= burst


def open_descriptors(pid: int) -> list[int]:
    return sorted(int(fd) for fd in os.listdir(f"/proc/{pid}/fd"))


def cpu_seconds(stat_path: str) -> float:
    """User plus system time from a /proc stat file."""
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def receiver_thread(pid: int) -> str:
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/comm") as f:
            if f.read().strip() == "sign-in":
                return f"/proc/{pid}/task/{tid}/stat"
    raise AssertionError("no thread named sign-in")


def test_out_of_descriptors_the_receiver_rests_and_serves_again_after(
        standin, ready, artifacts):
    pid = ready.pid
    thread_stat = receiver_thread(pid)
    limits = resource.prlimit(pid, resource.RLIMIT_NOFILE)
    # The lowest free descriptor number as the limit: the next accept fails.
    used = open_descriptors(pid)
    lowest_free = next(n for n in range(len(used) + 1) if n >= len(used) or used[n] != n)
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (lowest_free, limits[1]))
    try:
        waiting = connect()
        waiting.sendall(get("/?token=while-short"))
        time.sleep(0.5)
        process_before, thread_before = cpu_seconds(f"/proc/{pid}/stat"), cpu_seconds(thread_stat)
        measured_from = time.monotonic()
        time.sleep(3)
        span = time.monotonic() - measured_from
        process_cpu = cpu_seconds(f"/proc/{pid}/stat") - process_before
        thread_cpu = cpu_seconds(thread_stat) - thread_before
    finally:
        resource.prlimit(pid, resource.RLIMIT_NOFILE, limits)
    restored = time.monotonic()
    with waiting:
        assert read_to_eof(waiting) == RESPONSE
    waited = time.monotonic() - restored
    wait_hand_back(standin, "while-short", after=None)
    sign_in(standin, get("/?token=after-restore"), "after-restore")
    (artifacts / "figures.txt").write_text(
        f"descriptor limit {lowest_free}: in {span:.2f} s the process used {process_cpu:.2f} s "
        f"of CPU, the receiver thread {thread_cpu:.2f} s\n"
        f"the waiting connection was answered {waited:.3f} s after the limit was restored\n")
    # A receiver that kept retrying would use a whole core.
    assert process_cpu < 0.1 * span
    assert hand_backs(standin) == [hand_back_target("while-short"),
                                   hand_back_target("after-restore")]


# --------------------------------------------------------------------------
# Port taken


def hold_port(timeout: float = 30) -> socket.socket:
    """A listener of the test's own on the receiver's address."""
    deadline = time.monotonic() + timeout
    while True:
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        # Lets the bind pass over connections of earlier tests still in
        # TIME_WAIT; two listeners on one port it does not allow.
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            sock.bind(RECEIVER)
            sock.listen(16)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def still_ours(listener: socket.socket) -> bool:
    """A connection to the port reaches the test's listener."""
    listener.settimeout(10)
    with socket.create_connection(RECEIVER, timeout=5) as client:
        client.sendall(get("/?token=to-the-test"))
        peer, _ = listener.accept()
        with peer:
            peer.settimeout(10)
            return peer.recv(100).startswith(b"GET /?token=to-the-test ")


def test_with_the_port_taken_the_application_runs_normally(standin, launch, desktop):
    with hold_port() as listener:
        app = launch()
        report = standin.wait_report("root")
        assert report.param("flag") == "true"
        assert still_ours(listener)
        assert desktop.find_windows(".*", pid=app.pid) == [app.window]
        assert hand_backs(standin) == []
        app.close()
        assert app.wait_exit(30) == 0
        assert still_ours(listener)
    # Silent about it.
    assert (app.stdout(), app.stderr()) == ("", "")


def test_a_port_freed_after_start_is_taken_up(standin, launch):
    with hold_port() as listener:
        launch()
        standin.wait_report("root")
        assert still_ours(listener)
    # connect() retries while the port is closed; the application tries to
    # bind it every few seconds.
    sign_in(standin, get("/?token=port-freed"), "port-freed")
    assert hand_backs(standin) == [hand_back_target("port-freed")]


# --------------------------------------------------------------------------
# Nothing of a token is written anywhere


def written_files(home) -> tuple[list[Path], list[Path]]:
    """Regular files under the test's home: (searched, excluded), the
    excluded ones being the web engine's website data and cache stores."""
    excluded_roots = [home.app_data, home.app_cache]
    searched, excluded = [], []
    for root, _dirs, files in os.walk(home.root):
        for name in files:
            path = Path(root) / name
            if not path.is_file() or path.is_symlink():
                continue
            if any(path.is_relative_to(r) for r in excluded_roots):
                excluded.append(path)
            else:
                searched.append(path)
    return searched, excluded


def token_forms(token: str, sent: str) -> list[bytes]:
    """The token as it may show up: as text, as the hand-back writes it, and as
    it was sent in the request target."""
    return sorted({token.encode("utf-8"), encoded(token).encode(), sent.encode()})


def assert_nothing_written(app, home, tokens: dict[str, str], artifacts: Path):
    searched, excluded = written_files(home)
    sources = [(app.stdout_path, app.stdout_path.read_bytes()),
               (app.stderr_path, app.stderr_path.read_bytes())]
    sources += [(p, p.read_bytes()) for p in searched]
    found = [(str(path), form) for path, data in sources
             for token, sent in tokens.items() for form in token_forms(token, sent)
             if form in data]
    # What the web engine's stores hold is kept for the record, not judged.
    in_stores = sorted({str(p.relative_to(home.root)) for p in excluded
                        for token, sent in tokens.items() for form in token_forms(token, sent)
                        if form in p.read_bytes()})
    (artifacts / "searched-files.txt").write_text(
        "searched:\n" + "".join(f"  {p.relative_to(home.root)}\n" for p in searched) +
        "excluded (web engine stores):\n" +
        "".join(f"  {p.relative_to(home.root)}\n" for p in excluded) +
        "tokens found in the excluded stores:\n" + "".join(f"  {p}\n" for p in in_stores))
    assert found == []
    return searched, excluded


def test_no_token_is_written_to_output_or_files(standin, home, ready, artifacts):
    unique = uuid.uuid4().hex
    tokens = {
        f"plain{unique}": f"/?token=plain{unique}",
        f"needs encoding {unique}+/é": f"/?token=needs+encoding+{unique}%2B%2F%C3%A9",
        f"twice{unique}": f"/?token=twice{unique}",
    }
    for token, target in tokens.items():
        sign_in(standin, get(target), token)
    sign_in(standin, get(f"/?token=twice{unique}"), f"twice{unique}")
    long_value = (unique * 200).encode()[:VALUE_LENGTH]
    long_token = long_value[:KEPT].decode()
    sign_in(standin, long_line(long_value), long_token)
    tokens[long_token] = "/?token=" + long_token
    assert len(hand_backs(standin)) == 5

    ready.close()
    assert ready.wait_exit(30) == 0
    searched, excluded = assert_nothing_written(ready, home, tokens, artifacts)
    assert searched, "expected at least the test's own files under the home"


# --------------------------------------------------------------------------
# The whole round trip, with a real browser


def test_sign_in_round_trip_through_the_default_browser(standin, browser, launch, home,
                                                        artifacts):
    unique = uuid.uuid4().hex
    session = f"session-{unique}"
    token = f"round trip {unique}+/é"
    sign_in_support.install(standin, session=session, token=token)
    browser.use_chromium()
    app = launch()
    window_agent = standin.wait_for("/", what="the start page").headers["user-agent"]

    login_url = ORIGIN + sign_in_support.desktop_login_path(session)
    assert browser.wait_for_url(login_url, timeout=60) == login_url
    load = wait_hand_back(standin, token, after=None, timeout=120)
    assert load.headers["user-agent"] == window_agent

    visit = browser.wait_for_visit(1, timeout=120)
    (artifacts / "chromium-dom.html").write_text(visit.dom)
    assert visit.url == login_url
    assert "Connexion réussie" in visit.dom, visit.log[-2000:]
    assert "Vous pouvez revenir à l'application Brivane." in visit.dom
    assert "<title>Brivane</title>" in visit.dom

    # /desktop-login was asked for by Chromium only, never by the window.
    logins = standin.matching("/desktop-login")
    assert len(logins) == 1
    assert sign_in_support.is_browser(logins[0])
    assert logins[0].headers["user-agent"] != window_agent
    assert logins[0].param("session") == session
    assert browser.urls() == [login_url]
    # Chromium may also ask the receiver for /favicon.ico, which hands nothing back.
    time.sleep(SETTLE)
    assert hand_backs(standin) == [hand_back_target(token)]

    app.close()
    assert app.wait_exit(30) == 0
    assert_nothing_written(app, home, {token: receiver_target(token)}, artifacts)


def receiver_target(token: str) -> str:
    return sign_in_support.receiver_redirect(token)[len(sign_in_support.RECEIVER_URL) - 1:]
