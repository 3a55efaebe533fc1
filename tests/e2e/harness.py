"""Real peers for the end-to-end tests: a throw-away home, an X server with a
window manager and a D-Bus session, the stand-in web application, the stand-in
default browser and the application under test.

Everything here is plain standard library so the tests run on Debian's own
Python. Every process started is tracked and killed at the end, and everything
worth looking at after a failure is written to the artefact folder.
"""

from __future__ import annotations

import http.server
import json
import os
import re
import resource
import shutil
import signal
import socket
import socketserver
import subprocess
import tempfile
import textwrap
import threading
import time
import urllib.parse
from dataclasses import dataclass, field
from http.cookies import SimpleCookie
from pathlib import Path
from typing import Callable, Iterable

# The stand-in web application's address is compiled into the test build of the
# application, so it cannot move.
STANDIN_HOST = "127.0.0.1"
STANDIN_PORT = 47380
ORIGIN = f"http://{STANDIN_HOST}:{STANDIN_PORT}"
# Same server, other origin: "localhost" and "127.0.0.1" are different hosts to a
# browser even though they reach the same socket.
OTHER_ORIGIN = f"http://localhost:{STANDIN_PORT}"

WINDOW_TITLE = "Brivane"
APP_ID = "com.talvent.brivane.desktop"

CHROMIUM_FLAGS = [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
]


class HarnessError(RuntimeError):
    pass


# Every wait below is for an event; its timeout only says when to give up. A machine
# busy with other work may take several times longer than an idle one for the same
# event, so each timeout is stretched by this factor (BRIVANE_E2E_PATIENCE, 3 unless
# set): a slow machine gets slower failures, never false ones.
PATIENCE = float(os.environ.get("BRIVANE_E2E_PATIENCE", "3"))


def wait_until(predicate: Callable[[], object], timeout: float, what: str,
               interval: float = 0.05):
    """Polls until predicate() is truthy and returns its value."""
    timeout *= PATIENCE
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout:g}s waiting for {what}")
        time.sleep(interval)


# --------------------------------------------------------------------------
# Processes


class Processes:
    """Every process a test starts, each in its own process group, so that
    teardown can take down whole trees. Processes that left their group (for
    example those launched through D-Bus or GIO) are found by the test's
    unique HOME in their environment."""

    def __init__(self, home: Path | None = None):
        self._procs: list[subprocess.Popen] = []
        self._lock = threading.Lock()
        self.home = home

    def spawn(self, argv: list[str], env: dict[str, str], *, stdout=None, stderr=None,
              stdin=subprocess.DEVNULL, pass_fds=(), cwd=None,
              no_core: bool = False) -> subprocess.Popen:
        out = open(stdout, "ab") if isinstance(stdout, (str, Path)) else stdout
        err = open(stderr, "ab") if isinstance(stderr, (str, Path)) else stderr
        try:
            proc = subprocess.Popen(argv, env=env, stdin=stdin, stdout=out, stderr=err,
                                    pass_fds=pass_fds, cwd=cwd, start_new_session=True,
                                    preexec_fn=_no_core_dump if no_core else None)
        finally:
            for f, given in ((out, stdout), (err, stderr)):
                if isinstance(given, (str, Path)):
                    f.close()
        with self._lock:
            self._procs.append(proc)
        return proc

    @staticmethod
    def _signal_group(proc: subprocess.Popen, sig: int):
        try:
            os.killpg(proc.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass

    def stop(self, proc: subprocess.Popen, timeout: float = 5.0):
        """Ends one process and its group: TERM, then KILL."""
        if proc.poll() is None:
            self._signal_group(proc, signal.SIGTERM)
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                pass
        self._signal_group(proc, signal.SIGKILL)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            pass

    def stop_all(self):
        with self._lock:
            procs = list(reversed(self._procs))
            self._procs.clear()
        for proc in procs:
            self.stop(proc)
        if self.home is not None:
            for pid in pids_with_home(self.home):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            try:
                wait_until(lambda: not pids_with_home(self.home), 5, "stray processes to end")
            except TimeoutError:
                pass


def _no_core_dump():
    # Aborts are expected in some tests; a core of a web engine is large.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def pids_with_home(home: Path) -> list[int]:
    """Processes whose environment has HOME set to this test's home."""
    needle = b"HOME=" + os.fsencode(str(home)) + b"\0"
    found = []
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == me:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                env = b"\0" + f.read()
        except OSError:
            continue
        if b"\0" + needle in env:
            found.append(int(entry))
    return found


def alive(pid: int) -> bool:
    """Whether pid is a process that has not ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def process_tree(root: int) -> list[int]:
    """root and all its descendants that are alive now."""
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses; the fields after
        # the last ')' are fixed.
        rest = stat[stat.rindex(b")") + 2:].split()
        children.setdefault(int(rest[1]), []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        if os.path.exists(f"/proc/{pid}"):
            tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def memory_kib(pid: int) -> dict[str, int]:
    """From /proc/<pid>/smaps_rollup, in KiB: "pss" (proportional set size)
    and "uss" (pages no other process maps); zeros if the process is gone."""
    fields = {"Pss": 0, "Private_Clean": 0, "Private_Dirty": 0}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key = line.split(":", 1)[0]
                if key in fields:
                    fields[key] = int(line.split()[1])
    except OSError:
        pass
    return {"pss": fields["Pss"], "uss": fields["Private_Clean"] + fields["Private_Dirty"]}


def pss_kib(pid: int) -> int:
    """Proportional set size of one process, in KiB (0 if it is gone)."""
    return memory_kib(pid)["pss"]


# --------------------------------------------------------------------------
# Home


class Home:
    """A temporary HOME with its XDG directories, and the environment the
    application gets: built from nothing so the session running the tests
    cannot leak into it."""

    def __init__(self, root: Path | None = None):
        self.root = Path(root) if root else Path(tempfile.mkdtemp(prefix="brivane-e2e-"))
        self.config = self.root / ".config"
        self.data = self.root / ".local" / "share"
        self.cache = self.root / ".cache"
        self.runtime = self.root / "run"
        for d in (self.config, self.data, self.cache, self.data / "applications"):
            d.mkdir(parents=True, exist_ok=True)
        self.runtime.mkdir(mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.mimeapps = self.config / "mimeapps.list"
        self._defaults: dict[str, str] = {}

    def env(self) -> dict[str, str]:
        return {
            "PATH": os.environ.get("PATH", "/usr/local/bin:/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "HOME": str(self.root),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_DATA_HOME": str(self.data),
            "XDG_CACHE_HOME": str(self.cache),
            "XDG_RUNTIME_DIR": str(self.runtime),
            # System directories: GSettings schemas, icons and desktop entries
            # live there.
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_CONFIG_DIRS": "/etc/xdg",
        }

    @property
    def app_data(self) -> Path:
        return self.data / APP_ID

    @property
    def app_cache(self) -> Path:
        return self.cache / APP_ID

    def set_default_handler(self, mime_types: Iterable[str], desktop_file: str):
        """Makes desktop_file the default application for each MIME type."""
        for mime in mime_types:
            self._defaults[mime] = desktop_file
        lines = ["[Default Applications]"]
        lines += [f"{m}={d}" for m, d in sorted(self._defaults.items())]
        lines += ["", "[Added Associations]"]
        lines += [f"{m}={d};" for m, d in sorted(self._defaults.items())]
        self.mimeapps.write_text("\n".join(lines) + "\n")

    def add_desktop_entry(self, name: str, exec_line: str, mime_types: Iterable[str],
                          label: str) -> str:
        file_name = f"{name}.desktop"
        mimes = "".join(f"{m};" for m in mime_types)
        (self.data / "applications" / file_name).write_text(textwrap.dedent(f"""\
            [Desktop Entry]
            Type=Application
            Name={label}
            Exec={exec_line}
            MimeType={mimes}
            NoDisplay=true
            Terminal=false
            """))
        return file_name

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


# --------------------------------------------------------------------------
# Desktop: X server, window manager, D-Bus session

OPENBOX_RC = """\
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <margins><top>{top}</top><bottom>{bottom}</bottom><left>{left}</left><right>{right}</right></margins>
  <desktops><number>1</number></desktops>
  <applications/>
</openbox_config>
"""


@dataclass
class Rect:
    x: int
    y: int
    width: int
    height: int


DISPLAY_SERVERS = ("x11", "wayland")


class Desktop:
    """Xvfb on a free display, openbox, and a private D-Bus session bus; or,
    with server="wayland", a headless weston compositor instead of the X
    server and the window manager.

    margins (top, bottom, left, right) are kept free by the window manager, so
    the work area differs from the screen as it does under a real panel.
    wm=False leaves the window manager out: the X server then places and
    sizes windows exactly as asked, and there is no published work area.

    Under Wayland no client can list or move another's windows (xdotool,
    wmctrl and xprop have nothing to talk to): tests there observe what the
    application does through its peers."""

    def __init__(self, home: Home, procs: Processes, logs: Path, *,
                 screen: str = "1920x1080x24", margins=(0, 0, 0, 0), wm: bool = True,
                 server: str = "x11"):
        if server not in DISPLAY_SERVERS:
            raise HarnessError(f"unknown display server {server!r}")
        self.home = home
        self.procs = procs
        self.logs = logs
        self.screen = screen
        self.margins = margins
        self.wm_enabled = wm
        self.server = server
        self.display = None
        self.bus_address = None
        self.env: dict[str, str] = {}

    @property
    def wayland(self) -> bool:
        return self.server == "wayland"

    def start(self):
        if self.wayland:
            self._start_weston()
        else:
            self._start_x()
        self._start_bus()
        if self.wm_enabled and not self.wayland:
            self._start_wm()
        return self

    def _start_weston(self):
        width, height = self.screen.split("x")[:2]
        socket_name = "wayland-brivane"
        socket_path = self.home.runtime / socket_name
        # Rendering (pixman) only so that screenshots show something.
        self.weston = self.procs.spawn(
            ["weston", "--backend=headless-backend.so", f"--socket={socket_name}",
             f"--width={width}", f"--height={height}", "--use-pixman", "--idle-time=0",
             "--no-config", "--debug"],
            self.home.env(), stdout=self.logs / "weston.log", stderr=self.logs / "weston.log")
        wait_until(lambda: socket_path.exists() or self.weston.poll() is not None, 20,
                   "weston to open its socket")
        if self.weston.poll() is not None:
            raise HarnessError("weston did not start (see weston.log)")
        self.display = socket_name
        # GTK would fall back to X11 without a word; no DISPLAY leaves it nowhere else.
        self.env = dict(self.home.env(), WAYLAND_DISPLAY=socket_name, GDK_BACKEND="wayland")

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        try:
            self.xvfb = self.procs.spawn(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen,
                 "-nolisten", "tcp", "-noreset"],
                self.home.env(), stdout=self.logs / "xvfb.log", stderr=self.logs / "xvfb.log",
                pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        with os.fdopen(read_fd, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            raise HarnessError("Xvfb did not report a display number (see xvfb.log)")
        self.display = f":{int(number)}"
        self.env = dict(self.home.env(), DISPLAY=self.display)
        wait_until(lambda: self.run(["xdpyinfo"], check=False).returncode == 0, 20,
                   "the X server to accept connections")

    def _start_bus(self):
        socket_path = self.home.runtime / "bus"
        self.dbus = self.procs.spawn(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             f"--address=unix:path={socket_path}", "--print-address=1"],
            self.env, stdout=subprocess.PIPE, stderr=self.logs / "dbus.log")
        line = self.dbus.stdout.readline().decode().strip()
        self.dbus.stdout.close()
        if not line:
            raise HarnessError("dbus-daemon did not print its address (see dbus.log)")
        self.bus_address = line
        self.env["DBUS_SESSION_BUS_ADDRESS"] = line

    def _start_wm(self):
        top, bottom, left, right = self.margins
        rc = self.home.root / "openbox-rc.xml"
        rc.write_text(OPENBOX_RC.format(top=top, bottom=bottom, left=left, right=right))
        self.wm = self.procs.spawn(["openbox", "--config-file", str(rc)], self.env,
                                   stdout=self.logs / "openbox.log",
                                   stderr=self.logs / "openbox.log")
        wait_until(lambda: self.run(["wmctrl", "-m"], check=False).returncode == 0, 20,
                   "the window manager to start")
        screen_w, screen_h = (int(v) for v in self.screen.split("x")[:2])
        expected = Rect(left, top, screen_w - left - right, screen_h - top - bottom)
        wait_until(lambda: self.workarea() == expected, 10,
                   f"the work area to become {expected}")

    def run(self, argv: list[str], *, check=True, timeout=30, env=None,
            **kw) -> subprocess.CompletedProcess:
        """Runs a short-lived tool on this display and returns its result."""
        proc = subprocess.run(argv, env=env or self.env, capture_output=True, text=True,
                              timeout=timeout, stdin=subprocess.DEVNULL, **kw)
        if check and proc.returncode != 0:
            raise HarnessError(f"{argv} failed with {proc.returncode}: {proc.stderr.strip()}")
        return proc

    def screen_size(self) -> tuple[int, int]:
        out = self.run(["xdpyinfo"]).stdout
        m = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", out)
        return int(m.group(1)), int(m.group(2))

    def workarea(self) -> Rect | None:
        """The first desktop's work area as the window manager publishes it."""
        out = self.run(["xprop", "-root", "_NET_WORKAREA"], check=False).stdout
        nums = re.findall(r"-?\d+", out.split("=", 1)[-1]) if "=" in out else []
        if len(nums) < 4:
            return None
        return Rect(*(int(n) for n in nums[:4]))

    def find_windows(self, name_regex: str = f"^{WINDOW_TITLE}$", *,
                     visible=True, pid: int | None = None) -> list[str]:
        """Windows present now (no waiting)."""
        if self.wayland:
            raise HarnessError("Wayland clients cannot list other clients' windows")
        argv = ["xdotool", "search", "--all"]
        if visible:
            argv.append("--onlyvisible")
        if pid is not None:
            argv += ["--pid", str(pid)]
        argv += ["--name", name_regex]
        for _ in range(20):
            proc = self.run(argv, check=False)
            # 1 is "nothing found"; anything else, or an X error from a window
            # vanishing under the search, means ask again.
            if proc.returncode in (0, 1) and "error" not in proc.stderr.lower():
                return proc.stdout.split()
            time.sleep(0.05)
        raise HarnessError(f"{argv} keeps failing: {proc.stderr.strip()}")

    def screenshot(self, path: Path, window: str = "root") -> Path:
        if self.wayland:
            # weston-screenshooter writes the whole output into its working folder.
            shots = self.home.root / "screenshots"
            shots.mkdir(exist_ok=True)
            for old in shots.glob("*.png"):
                old.unlink()
            self.run(["weston-screenshooter"], cwd=str(shots), timeout=60)
            taken = wait_until(lambda: sorted(shots.glob("*.png")), 10, "the screenshot")
            shutil.move(str(taken[-1]), str(path))
            return path
        self.run(["import", "-window", window, str(path)], timeout=60)
        return path


# --------------------------------------------------------------------------
# Stand-in web application


@dataclass
class Request:
    method: str
    target: str                 # path with query, as sent
    path: str                   # path only
    query: dict[str, list[str]]
    headers: dict[str, str]     # names in lower case
    body: bytes
    time: float                 # time.monotonic() on arrival
    wall_time: float
    client: tuple

    @property
    def host(self) -> str:
        return self.headers.get("host", "")

    @property
    def cookies(self) -> dict[str, str]:
        jar = SimpleCookie()
        try:
            jar.load(self.headers.get("cookie", ""))
        except Exception:
            return {}
        return {k: v.value for k, v in jar.items()}

    def param(self, name: str, default=None):
        values = self.query.get(name)
        return values[0] if values else default

    def to_json(self) -> dict:
        return {"method": self.method, "target": self.target, "host": self.host,
                "headers": self.headers, "time": self.wall_time,
                "body": self.body.decode("utf-8", "replace")}


@dataclass
class Response:
    status: int = 200
    body: bytes | str = b""
    content_type: str = "text/html; charset=utf-8"
    headers: list[tuple[str, str]] = field(default_factory=list)
    # Send only this many bytes of the body (its whole length announced), then
    # close the connection: a transfer that breaks off.
    cut_after: int | None = None
    # Instead of the body: its pieces, written as the generator gives them (it may
    # wait for the test between pieces), after announcing `length` bytes.
    stream: Callable[[], Iterable[bytes]] | None = None
    length: int = 0

    def set_cookie(self, name: str, value: str, *, max_age: int | None = None,
                   path: str = "/", http_only=False, same_site: str | None = None):
        parts = [f"{name}={value}", f"Path={path}"]
        if max_age is not None:
            parts.append(f"Max-Age={max_age}")
        if http_only:
            parts.append("HttpOnly")
        if same_site:
            parts.append(f"SameSite={same_site}")
        self.headers.append(("Set-Cookie", "; ".join(parts)))
        return self

    @staticmethod
    def redirect(location: str, status: int = 302) -> "Response":
        return Response(status, b"", headers=[("Location", location)])


Handler = Callable[[Request], "Response | str | bytes | None"]


def flag_page(name: str, *, head: str = "", body: str = "", title: str | None = None) -> str:
    """A page whose first script reports what it sees of the desktop flag to
    /report?page=<name>&flag=<true|false>&type=<typeof>. The report is sent
    before anything else of the page runs; ``body`` may wait for it through
    the promise ``window.__reported``."""
    title = title or f"Stand-in: {name}"
    return f"""<!DOCTYPE html>
<html><head>
<script>
window.__reported = new Promise(function (done) {{
  var flag = window.__BRIVANE_DESKTOP__;
  var img = new Image();
  img.onload = img.onerror = function () {{ done(); }};
  img.src = "/report?page={urllib.parse.quote(name)}&flag=" + (flag === true) +
            "&type=" + encodeURIComponent(typeof flag) + "&href=" +
            encodeURIComponent(location.href) + "&t=" + Date.now();
}});
</script>
<meta charset="utf-8"><title>{title}</title>
<style>
body {{ font-family: sans-serif; margin: 40px; background: #f4f1ea; color: #222; }}
h1 {{ color: #2a5d8f; }}
#flag {{ font-weight: bold; }}
</style>
{head}
</head><body>
<h1>Brivane stand-in web application</h1>
<p>Page: <code>{name}</code></p>
<p>Desktop flag: <span id="flag"></span></p>
<script>
document.getElementById("flag").textContent =
  window.__BRIVANE_DESKTOP__ === true ? "present (true)" : "absent";
</script>
{body}
</body></html>
"""


def _report_handler(req: Request) -> Response:
    return Response(204, b"", content_type="text/plain")


class _ThreadingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    block_on_close = False


class StandIn:
    """The stand-in web application: a threaded HTTP/1.1 server that records
    every request and answers from a table of routes.

    routes maps a path (without query) to a handler: a str (an HTML page), a
    bytes body, a Response, or a callable taking the Request and returning any
    of these. Unknown paths get 404. The default "/" is a page that reports
    the desktop flag to "/report"."""

    def __init__(self, host: str = STANDIN_HOST, port: int = STANDIN_PORT):
        self.host = host
        self.port = port
        self.routes: dict[str, Handler | Response | str | bytes] = {
            "/": flag_page("root"),
            "/report": _report_handler,
        }
        self._requests: list[Request] = []
        self._cond = threading.Condition()
        self._server = None
        self._thread = None
        self.on_request: Callable[[Request], None] | None = None

    @property
    def origin(self) -> str:
        return f"http://{self.host}:{self.port}"

    def route(self, path: str, handler):
        self.routes[path] = handler
        return handler

    def start(self):
        standin = self

        class RequestHandler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _handle(self):
                arrived, wall = time.monotonic(), time.time()
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                split = urllib.parse.urlsplit(self.path)
                req = Request(self.command, self.path, split.path,
                              urllib.parse.parse_qs(split.query, keep_blank_values=True),
                              {k.lower(): v for k, v in self.headers.items()},
                              body, arrived, wall, self.client_address)
                standin._record(req)
                resp = standin._respond(req)
                data = resp.body.encode() if isinstance(resp.body, str) else resp.body
                self.send_response(resp.status)
                if resp.status not in (204, 304):
                    self.send_header("Content-Type", resp.content_type)
                    length = resp.length if resp.stream is not None else len(data)
                    self.send_header("Content-Length", str(length))
                # Nothing is cached unless the route says how.
                if not any(n.lower() == "cache-control" for n, _ in resp.headers):
                    self.send_header("Cache-Control", "no-store")
                for name, value in resp.headers:
                    self.send_header(name, value)
                self.end_headers()
                if self.command != "HEAD" and resp.status not in (204, 304):
                    if resp.stream is not None:
                        try:
                            for piece in resp.stream():
                                self.wfile.write(piece)
                                self.wfile.flush()
                        except (BrokenPipeError, ConnectionResetError):
                            self.close_connection = True  # the client stopped it
                        return
                    if resp.cut_after is not None:
                        self.wfile.write(data[:resp.cut_after])
                        self.wfile.flush()
                        self.close_connection = True
                        self.connection.shutdown(socket.SHUT_RDWR)
                        return
                    self.wfile.write(data)

            do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = do_OPTIONS = _handle

        deadline = time.monotonic() + 30
        while True:
            try:
                self._server = _ThreadingServer((self.host, self.port), RequestHandler)
                break
            except OSError as exc:
                # The previous test's server or application may still be
                # releasing the port.
                if time.monotonic() > deadline:
                    raise HarnessError(f"cannot listen on {self.host}:{self.port} for the "
                                       f"stand-in web application: {exc}") from exc
                time.sleep(0.2)
        self._thread = threading.Thread(target=self._server.serve_forever,
                                        kwargs={"poll_interval": 0.1}, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def _record(self, req: Request):
        with self._cond:
            self._requests.append(req)
            self._cond.notify_all()
        if self.on_request:
            self.on_request(req)

    def _respond(self, req: Request) -> Response:
        handler = self.routes.get(req.path)
        if handler is None:
            return Response(404, "not found", content_type="text/plain")
        try:
            result = handler(req) if callable(handler) else handler
        except Exception as exc:  # a broken handler should show, not hang
            return Response(500, f"handler failed: {exc!r}", content_type="text/plain")
        if result is None:
            return Response(204, b"")
        if isinstance(result, Response):
            return result
        return Response(200, result)

    # Observing

    @property
    def requests(self) -> list[Request]:
        with self._cond:
            return list(self._requests)

    def clear(self):
        with self._cond:
            self._requests.clear()

    def matching(self, predicate: Callable[[Request], bool] | str | None = None) -> list[Request]:
        pred = _as_predicate(predicate)
        return [r for r in self.requests if pred(r)]

    def count(self, predicate=None) -> int:
        return len(self.matching(predicate))

    def wait_for(self, predicate=None, timeout: float = 30, *, after: float | None = None,
                 what: str | None = None) -> Request:
        """The first request matching predicate (a callable, or a path to match
        without query), received after the monotonic time ``after`` if given."""
        pred = _as_predicate(predicate)
        timeout *= PATIENCE
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for r in self._requests:
                    if (after is None or r.time >= after) and pred(r):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = ", ".join(f"{r.method} {r.host}{r.target}" for r in self._requests)
                    raise TimeoutError(f"timed out after {timeout:g}s waiting for "
                                       f"{what or predicate!r}; seen: [{seen}]")
                self._cond.wait(left)

    def reports(self, page: str | None = None) -> list[Request]:
        return self.matching(lambda r: r.path == "/report" and
                             (page is None or r.param("page") == page))

    def wait_report(self, page: str, timeout: float = 30, **kw) -> Request:
        """Waits for the flag report of flag_page(page)."""
        return self.wait_for(lambda r: r.path == "/report" and r.param("page") == page,
                             timeout, what=f"the report of page {page!r}", **kw)

    def wait_page_at(self, target: str, timeout: float = 30, *,
                     after: float | None = None) -> tuple[Request, Request]:
        """The request for target (received after ``after`` if given) and then the
        report of the flag page it loaded, the one whose address is exactly
        ORIGIN + target: a page loaded just before may report after that request.
        The web engine's network layer writes escapes in upper case whatever the
        URL had, so the request target alone does not say what the window shows."""
        load = self.wait_for(lambda r: r.target == target, timeout, after=after,
                             what=f"a load of {target}")
        report = self.wait_for(lambda r: r.path == "/report" and
                               r.param("href") == ORIGIN + target,
                               timeout, after=load.time, what=f"the page at {target} to report")
        return load, report

    def dump(self, path: Path):
        with open(path, "w") as f:
            for r in self.requests:
                f.write(json.dumps(r.to_json()) + "\n")


def _as_predicate(predicate) -> Callable[[Request], bool]:
    if predicate is None:
        return lambda r: True
    if isinstance(predicate, str):
        return lambda r: r.path == predicate
    return predicate


# --------------------------------------------------------------------------
# Stand-in default browser

BROWSER_SCRIPT = """\
#!/usr/bin/python3
# Stand-in default browser: logs each URL it is given and, in chromium mode,
# loads it in headless Chromium and keeps the document it ended on.
import os, subprocess, sys, tempfile, time
DIR = {dir!r}
FLAGS = {flags!r}
for url in sys.argv[1:]:
    with open(os.path.join(DIR, "urls.log"), "a") as log:
        log.write(url + "\\n")
    if not os.path.exists(os.path.join(DIR, "chromium-mode")):
        continue
    stamp = "%d-%d" % (time.time_ns(), os.getpid())
    profile = tempfile.mkdtemp(prefix="chromium-profile-", dir=DIR)
    with open(os.path.join(DIR, "visit-%s.url" % stamp), "w") as f:
        f.write(url)
    with open(os.path.join(DIR, "visit-%s.html.part" % stamp), "wb") as out, \\
         open(os.path.join(DIR, "visit-%s.log" % stamp), "wb") as err:
        try:
            subprocess.run(["chromium"] + FLAGS + ["--user-data-dir=" + profile,
                           "--dump-dom", url], stdout=out, stderr=err, timeout=90,
                           stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            err.write(b"stand-in browser: chromium timed out\\n")
    os.rename(os.path.join(DIR, "visit-%s.html.part" % stamp),
              os.path.join(DIR, "visit-%s.html" % stamp))
"""

BROWSER_SCHEMES = ("http", "https", "mailto", "tel")


@dataclass
class Visit:
    url: str
    dom: str
    log: str


class StandInBrowser:
    """A desktop entry and a script made the user's default browser (and
    mail and phone handler) through mimeapps.list."""

    def __init__(self, home: Home, directory: Path):
        self.home = home
        self.dir = directory
        self.dir.mkdir(parents=True, exist_ok=True)
        self.log = self.dir / "urls.log"
        self.script = self.dir / "browser"
        self.script.write_text(BROWSER_SCRIPT.format(dir=str(self.dir), flags=CHROMIUM_FLAGS))
        self.script.chmod(0o755)
        mimes = [f"x-scheme-handler/{s}" for s in BROWSER_SCHEMES]
        self.desktop_file = home.add_desktop_entry("standin-browser", f"{self.script} %u",
                                                   mimes, "Stand-in browser")
        home.set_default_handler(mimes, self.desktop_file)

    def use_chromium(self, on: bool = True):
        """From now on, also open each URL in headless Chromium."""
        flag = self.dir / "chromium-mode"
        if on:
            flag.touch()
        elif flag.exists():
            flag.unlink()

    def urls(self) -> list[str]:
        if not self.log.exists():
            return []
        return [line for line in self.log.read_text().split("\n") if line]

    def wait_for_url(self, predicate: Callable[[str], bool] | str | None = None,
                     timeout: float = 30) -> str:
        if isinstance(predicate, str):
            wanted = predicate
            predicate = lambda u: u == wanted  # noqa: E731
        pred = predicate or (lambda u: True)
        return wait_until(lambda: next((u for u in self.urls() if pred(u)), None), timeout,
                          "the stand-in browser to be given a matching URL")

    def visits(self) -> list[Visit]:
        """Finished Chromium visits, oldest first."""
        out = []
        for html in sorted(self.dir.glob("visit-*.html"),
                           key=lambda p: tuple(int(n) for n in p.stem[6:].split("-"))):
            stem = html.with_suffix("")
            out.append(Visit(stem.with_suffix(".url").read_text(), html.read_text(errors="replace"),
                             stem.with_suffix(".log").read_text(errors="replace")))
        return out

    def wait_for_visit(self, count: int = 1, timeout: float = 120) -> Visit:
        visits = wait_until(lambda: (v := self.visits()) and len(v) >= count and v, timeout,
                            f"{count} finished Chromium visit(s)", interval=0.2)
        return visits[count - 1]


def register_scheme_handler(home: Home, binary: str | Path, scheme: str = "brivane") -> str:
    """Makes a desktop entry for binary the default handler of scheme:, the
    way the installed package does, so that `gio open brivane:…` reaches it."""
    mime = f"x-scheme-handler/{scheme}"
    name = home.add_desktop_entry(f"{scheme}-handler", f"{binary} %u", [mime], "Brivane")
    home.set_default_handler([mime], name)
    return name


# --------------------------------------------------------------------------
# Desktop services: recording stand-ins on the test's session bus

SERVICES_SCRIPT = Path(__file__).resolve().parent / "desktop_services.py"


class DesktopServices:
    """The notification server (which holds its answer to GetCapabilities until
    answer_capabilities() with hold_capabilities), the settings portal if color_scheme
    is given, the file manager if file_manager is set and the session manager if
    session_manager is, as recording stand-ins
    (desktop_services.py) on the desktop's session bus. Start it before the
    application, which looks for them as it starts."""

    def __init__(self, desktop: Desktop, procs: Processes, logs: Path, *,
                 notifications: bool = True, color_scheme: int | None = None,
                 file_manager: bool = False, session_manager: bool = False,
                 hold_capabilities: bool = False):
        self.desktop = desktop
        self.log = logs / "desktop-services.jsonl"
        argv = ["/usr/bin/python3", str(SERVICES_SCRIPT), "--log", str(self.log)]
        if notifications:
            argv.append("--notifications")
        if hold_capabilities:
            argv.append("--hold-capabilities")
        if color_scheme is not None:
            argv += ["--portal", str(color_scheme)]
        if file_manager:
            argv.append("--file-manager")
        if session_manager:
            argv.append("--session-manager")
        self.proc = procs.spawn(argv, desktop.env, stdout=subprocess.PIPE,
                                stderr=logs / "desktop-services.stderr")
        line = self.proc.stdout.readline().decode().strip()
        self.proc.stdout.close()
        if line != "ready":
            raise HarnessError("the desktop service stand-ins did not start "
                               "(see desktop-services.stderr)")

    def calls(self, service: str | None = None, method: str | None = None) -> list[dict]:
        if not self.log.exists():
            return []
        out = []
        for line in self.log.read_text().splitlines():
            call = json.loads(line)
            if (service is None or call["service"] == service) and \
                    (method is None or call["method"] == method):
                out.append(call)
        return out

    def notifications(self) -> list[dict]:
        """Every Notify the notification server was sent, in order."""
        return self.calls("notifications", "Notify")

    def wait_notifications(self, count: int, timeout: float = 60) -> list[dict]:
        return wait_until(lambda: (n := self.notifications()) and len(n) >= count and n,
                          timeout, f"{count} desktop notification(s)")

    def logout_holds(self) -> list[dict]:
        """Every Inhibit and Uninhibit the session manager was sent, in order."""
        return self.calls("session-manager")

    def launcher_updates(self) -> list[dict]:
        """Every launcher-entry Update signal seen on the bus, in order."""
        return self.calls("launcher", "Update")

    def invoke(self, notification_id: int, action: str = "default"):
        """The user clicks the notification (action "default") or one of its buttons."""
        self._control("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                      "Invoke", str(notification_id), action)

    def answer_capabilities(self):
        """The notification server answers the questions for its capabilities it held
        (hold_capabilities)."""
        self._control("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                      "AnswerCapabilities")

    def set_color_scheme(self, value: int):
        """The desktop's dark preference changes (0 none, 1 dark, 2 light)."""
        self._control("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Desktop",
                      "Change", "org.freedesktop.appearance", "color-scheme",
                      f"<uint32 {value}>")

    def _control(self, path: str, name: str, method: str, *args: str):
        self.desktop.run(["gdbus", "call", "--session", "--dest", name, "--object-path", path,
                          "--method", f"org.brivane.Recorder.{method}", *args])


# --------------------------------------------------------------------------
# The application


class App:
    """One run of the application under test."""

    def __init__(self, desktop: Desktop, procs: Processes, binary: str | Path,
                 args: list[str], logs: Path, name: str, env: dict[str, str] | None = None):
        self.desktop = desktop
        self.procs = procs
        # Absolute, since the application runs with its home as working folder.
        self.binary = os.path.abspath(binary) if os.sep in str(binary) else str(binary)
        self.args = list(args)
        self.stdout_path = logs / f"{name}.stdout"
        self.stderr_path = logs / f"{name}.stderr"
        self.logs = logs
        self.name = name
        self.env = dict(desktop.env, **(env or {}))
        self.window: str | None = None
        self.started_at = time.monotonic()
        self.proc = procs.spawn([self.binary, *self.args], self.env,
                                stdout=self.stdout_path, stderr=self.stderr_path,
                                cwd=str(desktop.home.root), no_core=True)

    @property
    def pid(self) -> int:
        return self.proc.pid

    @property
    def returncode(self) -> int | None:
        return self.proc.poll()

    def stdout(self) -> str:
        return self.stdout_path.read_text(errors="replace")

    def stderr(self) -> str:
        return self.stderr_path.read_text(errors="replace")

    # Window

    def wait_window(self, timeout: float = 60, title: str = WINDOW_TITLE) -> str:
        """Waits for a visible window titled exactly ``title`` and returns its id.
        Under Wayland, where no window can be seen from outside, waits for the
        web view's web process instead, which the window starts as it is shown;
        the id is then a name and no window tool accepts it."""
        if self.desktop.wayland:
            return self._wait_web_process(timeout)
        # Polled rather than `xdotool search --sync`: a search that meets a
        # window being destroyed fails with an X error and returns nothing.
        pattern = f"^{re.escape(title)}$"

        def found():
            return self.desktop.find_windows(pattern)
        try:
            ids = wait_until(found, timeout, f"a visible window titled {title!r}", interval=0.1)
        except TimeoutError:
            state = ("exited with " + str(self.returncode) if self.returncode is not None
                     else "still running")
            raise TimeoutError(f"no visible window titled {title!r} within {timeout:g}s "
                               f"(application {state}; stderr: {self.stderr()[-2000:]!r})"
                               ) from None
        self.window = ids[0]
        return self.window

    def _wait_web_process(self, timeout: float) -> str:
        def web_process():
            if self.returncode is not None:
                raise HarnessError(f"{self.name} exited with {self.returncode}; stderr: "
                                   f"{self.stderr()[-2000:]!r}")
            for pid in self.tree():
                try:
                    if Path(f"/proc/{pid}/comm").read_text().strip() == "WebKitWebProces":
                        return pid
                except OSError:
                    continue
            return None
        wait_until(web_process, timeout, "the application's web process", interval=0.1)
        self.window = "wayland"
        return self.window

    def _win(self) -> str:
        return self.window or self.wait_window()

    def geometry(self) -> Rect:
        """The client (content) area in root coordinates."""
        out = self.desktop.run(["xwininfo", "-id", self._win()]).stdout
        values = {k: int(v) for k, v in re.findall(
            r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)",
            out, re.M)}
        return Rect(values["Absolute upper-left X"], values["Absolute upper-left Y"],
                    values["Width"], values["Height"])

    def frame_extents(self) -> tuple[int, int, int, int]:
        """The window manager's decorations (left, right, top, bottom)."""
        out = self.desktop.run(["xprop", "-id", self._win(), "_NET_FRAME_EXTENTS"],
                               check=False).stdout
        nums = re.findall(r"\d+", out.split("=", 1)[1]) if "=" in out else []
        return tuple(int(n) for n in nums[:4]) if len(nums) >= 4 else (0, 0, 0, 0)

    def outer_geometry(self) -> Rect:
        """The whole window, decorations included, in root coordinates."""
        g = self.geometry()
        left, right, top, bottom = self.frame_extents()
        return Rect(g.x - left, g.y - top, g.width + left + right, g.height + top + bottom)

    def wait_geometry(self, predicate: Callable[[Rect], bool], timeout: float = 10,
                      what="the window geometry") -> Rect:
        def check():
            g = self.geometry()
            return g if predicate(g) else None
        return wait_until(check, timeout, what)

    def window_property(self, name: str) -> str:
        return self.desktop.run(["xprop", "-id", self._win(), name], check=False).stdout

    def resize(self, width: int, height: int):
        """Asks for a new client size, as a user dragging the border would."""
        self.desktop.run(["xdotool", "windowsize", self._win(), str(width), str(height)])

    def activate(self):
        self.desktop.run(["xdotool", "windowactivate", "--sync", self._win()])

    def key(self, *keys: str):
        """Real key presses (XTEST) into the focused application window."""
        self.activate()
        self.desktop.run(["xdotool", "key", "--clearmodifiers", *keys])

    def type_text(self, text: str):
        self.activate()
        self.desktop.run(["xdotool", "type", "--delay", "20", text])

    def click(self, x: int, y: int, button: int = 1):
        """A real click at (x, y) relative to the content area."""
        self.activate()
        g = self.geometry()
        self.desktop.run(["xdotool", "mousemove", "--sync", str(g.x + x), str(g.y + y)])
        self.desktop.run(["xdotool", "click", str(button)])

    def close(self):
        """Closes the window through the window manager (as the close button)."""
        self.desktop.run(["wmctrl", "-i", "-c", self._win()])

    def screenshot(self, name: str = "screen", window_only: bool = False) -> Path:
        path = self.logs / f"{name}.png"
        return self.desktop.screenshot(path, self._win() if window_only else "root")

    def shown_text(self, native: bool = False) -> list[tuple[str, str, str]]:
        """What the application shows, read through the accessibility bus as a
        screen reader would: (window name, role, text) for each element on
        screen, the web page's text included unless native is true. A page
        waiting on a question of the application (before it is left) answers
        nothing, so the question is read with native=True."""
        script = Path(__file__).with_name("accessible_text.py")
        argv = ["/usr/bin/python3", str(script), str(self.pid)] + (["--native"] if native else [])
        out = self.desktop.run(argv, timeout=60).stdout
        return [tuple(line.split("\t", 2)) for line in out.splitlines() if line.count("\t") >= 2]

    # Process

    def wait_exit(self, timeout: float = 30) -> int:
        timeout *= PATIENCE
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.name} did not exit within {timeout:g}s") from None

    def tree(self) -> list[int]:
        return process_tree(self.pid)

    def processes_of(self, program: str) -> list[int]:
        """The processes of its tree that run `program` (the file name of their first
        argument): the web engine's WebKitWebProcess and WebKitNetworkProcess."""
        found = []
        for pid in self.tree():
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    argv0 = f.read().split(b"\0", 1)[0]
            except OSError:
                continue
            if os.path.basename(argv0) == os.fsencode(program):
                found.append(pid)
        return found

    def stop(self):
        self.procs.stop(self.proc)


class Launcher:
    """Starts the application binary (or another) in the test's desktop."""

    def __init__(self, desktop: Desktop, procs: Processes, logs: Path, binary: str | Path):
        self.desktop = desktop
        self.procs = procs
        self.logs = logs
        self.binary = binary
        self.runs: list[App] = []

    def __call__(self, *args: str, binary: str | Path | None = None,
                 env: dict[str, str] | None = None, wait_window: bool = True,
                 timeout: float = 60) -> App:
        name = f"app-{len(self.runs) + 1}"
        app = App(self.desktop, self.procs, binary or self.binary, list(args), self.logs,
                  name, env)
        self.runs.append(app)
        if wait_window:
            app.wait_window(timeout)
        return app


def free_port(port: int, host: str = "127.0.0.1") -> bool:
    """Whether port can be bound on host now."""
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind((host, port))
        except OSError:
            return False
    return True
