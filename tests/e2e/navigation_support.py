"""Helpers for the navigation and deep-link tests: a recording proxy that the
application's network traffic to the outside goes through, gates a page can
wait on, real modifier clicks, and settling the stand-in browser."""

from __future__ import annotations

import os
import socketserver
import threading
import urllib.parse
from dataclasses import dataclass

import pytest

from harness import Response, StandIn, StandInBrowser, flag_page, wait_until


# --------------------------------------------------------------------------
# Recording proxy


@dataclass
class ProxyRequest:
    method: str
    target: str
    host: str


class RecordingProxy:
    """An HTTP proxy on a free loopback port that forwards nothing: it records
    the request line of every request (a CONNECT for https) and answers 502.

    Given to the application through the proxy environment variables, with
    loopback exempted, it shows whether the application tried to reach any
    outside host at all: sign-in hosts are never to be contacted from the web
    view, and links that open nothing must not load anything either."""

    def __init__(self):
        self.requests: list[ProxyRequest] = []
        self._lock = threading.Lock()
        proxy = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                try:
                    line = self.rfile.readline(65536).decode("latin-1").strip()
                    headers = {}
                    while True:
                        h = self.rfile.readline(65536).decode("latin-1")
                        if h in ("\r\n", "\n", ""):
                            break
                        name, _, value = h.partition(":")
                        headers[name.strip().lower()] = value.strip()
                except OSError:
                    return
                if not line:
                    return
                parts = line.split()
                method = parts[0] if parts else ""
                target = parts[1] if len(parts) > 1 else ""
                if method == "CONNECT":
                    host = target
                else:
                    host = headers.get("host") or urllib.parse.urlsplit(target).netloc
                with proxy._lock:
                    proxy.requests.append(ProxyRequest(method, target, host))
                try:
                    self.wfile.write(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
                                     b"Connection: close\r\n\r\n")
                    self.wfile.flush()
                except OSError:
                    pass

        class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
            daemon_threads = True
            allow_reuse_address = True
            block_on_close = False

        self._server = Server(("127.0.0.1", 0), Handler)
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever,
                                        kwargs={"poll_interval": 0.1}, daemon=True)
        self._thread.start()

    @property
    def url(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    def env(self) -> dict[str, str]:
        """Environment for the application: everything but loopback through
        this proxy."""
        env = {}
        for name in ("http_proxy", "https_proxy", "ftp_proxy", "all_proxy"):
            env[name] = self.url
            env[name.upper()] = self.url
        env["no_proxy"] = env["NO_PROXY"] = "127.0.0.1,localhost"
        return env

    def seen(self) -> list[ProxyRequest]:
        with self._lock:
            return list(self.requests)

    def hosts(self) -> list[str]:
        return [r.host for r in self.seen()]

    def wait_for(self, predicate, timeout: float = 30) -> ProxyRequest:
        return wait_until(lambda: next((r for r in self.seen() if predicate(r)), None),
                          timeout, "a matching request at the recording proxy")

    def stop(self):
        self._server.shutdown()
        self._server.server_close()


# --------------------------------------------------------------------------
# Gates: a page waits at /gate?name=N until the test opens gate N.


class Gates:
    GATE_SCRIPT = """
<script>
window.__gate = function (name) {
  return fetch("/gate?name=" + encodeURIComponent(name), {cache: "no-store"})
      .then(function (r) { return r.text(); });
};
window.__note = function (path, params) {
  var q = Object.keys(params || {}).map(function (k) {
    return encodeURIComponent(k) + "=" + encodeURIComponent(String(params[k]));
  }).join("&");
  // keepalive: a note sent just before the page navigates away still arrives.
  return fetch(path + (q ? "?" + q : ""), {cache: "no-store", keepalive: true})
      .catch(function () {});
};
</script>"""

    def __init__(self, standin: StandIn, timeout: float = 120):
        self._events: dict[str, threading.Event] = {}
        self._lock = threading.Lock()
        self._timeout = timeout
        standin.route("/gate", self._handle)

    def _event(self, name: str) -> threading.Event:
        with self._lock:
            return self._events.setdefault(name, threading.Event())

    def _handle(self, req):
        opened = self._event(req.param("name", "")).wait(self._timeout)
        return Response(200, "open" if opened else "timeout", content_type="text/plain")

    def open(self, name: str):
        self._event(name).set()

    def open_all(self):
        with self._lock:
            events = list(self._events.values())
        for event in events:
            event.set()


# --------------------------------------------------------------------------
# The stand-in browser


def script_processes(*scripts) -> list[int]:
    """Live processes running any of the given handler scripts."""
    needles = [os.fsencode(str(s)) for s in scripts]
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
            with open(f"/proc/{entry}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
        except OSError:
            continue
        if state != b"Z" and any(n in argv for n in needles):
            found.append(int(entry))
    return found


def browser_processes(browser: StandInBrowser) -> list[int]:
    """Live processes running the stand-in browser's script."""
    return script_processes(browser.script)


def settle_handlers(*scripts, timeout: float = 60):
    """Waits until every handler script started so far has finished."""
    wait_until(lambda: not script_processes(*scripts), timeout,
               "the handler processes to finish")


def settle_browser(browser: StandInBrowser, timeout: float = 60):
    """Waits until every stand-in browser started so far has finished, so
    that browser.urls() holds everything it was given."""
    settle_handlers(browser.script, timeout=timeout)


# --------------------------------------------------------------------------
# Real clicks


def click_with(app, x: int, y: int, modifiers: tuple[str, ...] = ()):
    """A real main-button click at (x, y) of the content area, with the given
    modifier keys (xdotool names: "shift", "ctrl") held down."""
    app.activate()
    g = app.geometry()
    desktop = app.desktop
    target = (g.x + x, g.y + y)
    # `mousemove --sync` to where the pointer already is waits for a motion that
    # never comes (about 15 s), so move only when it is elsewhere.
    if pointer(desktop) != target:
        desktop.run(["xdotool", "mousemove", "--sync", str(target[0]), str(target[1])])
    argv = ["xdotool"]
    for m in modifiers:
        argv += ["keydown", m]
    argv += ["click", "1"]
    for m in reversed(modifiers):
        argv += ["keyup", m]
    try:
        desktop.run(argv)
    finally:
        if modifiers:
            desktop.run(["xdotool", "keyup", *modifiers], check=False)


def pointer(desktop) -> tuple[int, int]:
    out = desktop.run(["xdotool", "getmouselocation", "--shell"]).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"])


def app_windows(app) -> list[str]:
    """Visible top-level windows of the application's process, whatever their title."""
    return app.desktop.find_windows(".*", pid=app.pid)


# --------------------------------------------------------------------------
# Fixtures and pages of the navigation tests (import them into the test module)


@pytest.fixture
def proxy():
    p = RecordingProxy()
    yield p
    p.stop()


@pytest.fixture
def gates(standin):
    g = Gates(standin)
    yield g
    g.open_all()  # let no page hold a server thread


@pytest.fixture
def start(launch, proxy):
    """Starts the application with everything outside loopback sent to the proxy."""
    def run(*args, **kw):
        return launch(*args, env=proxy.env(), **kw)
    return run


def page(name: str, script: str, body: str = "") -> str:
    """A stand-in page with the gate helpers; ``script`` runs once the page
    has reported itself, with ``nonce`` naming this document."""
    return flag_page(name, head=Gates.GATE_SCRIPT, body=body + f"""
<script>
var nonce = String(Math.random()).slice(2) + String(Date.now());
window.__reported.then(function () {{
{script}
}});
</script>""")
