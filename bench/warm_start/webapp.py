"""A stand-in for a real web application, as a browser sees it over a slow link:
an index page that asks to be revalidated, and the assets it loads (a 3 MB
script, a 400 KB style sheet, a font and ten images) marked immutable with a
year of lifetime and an ETag. Every response waits `delay` seconds first and
is sent at `rate` bytes per second, on loopback.

Pages:
  /          the index page; reports its load event (and, on a page restored
             from the back/forward cache, its pageshow) to POST /__report, then
             asks POST /__next what to do: go on to the second page, or reload
             itself (its next load event then says how long that took)
  /second    another page of the application, with the same assets
Every request is recorded (path, status, bytes sent, time of arrival)."""

from __future__ import annotations

import hashlib
import http.server
import json
import random
import socketserver
import threading
import time
import urllib.parse
import zlib
import struct
from dataclasses import dataclass

REPORT = "/__report"
NEXT = "/__next"  # held until the benchmark says what the index page does next


def _noise(seed: str, size: int) -> bytes:
    out = bytearray()
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(f"{seed}:{counter}".encode()).digest()
        counter += 1
    return bytes(out[:size])


def _png(seed: str, side: int) -> bytes:
    """A valid PNG of noise, side x side RGB, stored without compression gain."""
    raw = b"".join(b"\x00" + _noise(f"{seed}:{y}", side * 3) for y in range(side))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 0)) + chunk(b"IEND", b""))


def _script(size: int) -> bytes:
    # Valid JavaScript of the given size: a string table the page never reads.
    line = 'window.__bundle.push("' + _noise("js", 60).hex() + '");\n'
    body = "window.__bundle = [];\n" + line * (size // len(line))
    return body.encode()[:size - 2].rsplit(b"\n", 1)[0] + b"\n"


def _stylesheet(size: int) -> bytes:
    head = ('@font-face { font-family: "Stand"; src: url("/assets/stand.woff2") '
            'format("woff2"); }\nbody { font-family: "Stand", sans-serif; }\n')
    rules = "".join(f".c{i} {{ margin: {i % 7}px; color: #{i % 4096:03x}; }}\n"
                    for i in range(size // 30))
    return (head + rules).encode()[:size]


def _page(name: str, images: list[str]) -> bytes:
    tags = "\n".join(f'<img src="{src}" width="64" height="64">' for src in images)
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in: {name}</title>
<link rel="stylesheet" href="/assets/app.css">
<script src="/assets/app.js"></script>
</head><body>
<h1>{name}</h1>
<p class="c1">A page of the stand-in web application.</p>
<a id="next" href="/second">Second page</a>
{tags}
<script>
function report(event, extra) {{
  var data = Object.assign({{page: "{name}", event: event, href: location.href,
                             now: Date.now()}}, extra || {{}});
  fetch("{REPORT}", {{method: "POST", body: JSON.stringify(data), cache: "no-store",
                     keepalive: true}});
}}
addEventListener("load", function () {{
  var reloaded = sessionStorage.getItem("reload-asked");
  sessionStorage.removeItem("reload-asked");
  report("load", {{since_origin: performance.now(),
                  reload_ms: reloaded ? Date.now() - Number(reloaded) : null}});
  if ("{name}" === "index") {{
    fetch("{NEXT}", {{method: "POST", cache: "no-store"}}).then(function (r) {{
      return r.text();
    }}).then(function (next) {{
      if (next === "reload") {{
        sessionStorage.setItem("reload-asked", String(Date.now()));
        location.reload();
      }} else {{
        location.href = "/second";
      }}
    }});
  }} else {{
    setTimeout(function () {{
      sessionStorage.setItem("back-asked", String(Date.now()));
      history.back();
    }}, 0);
  }}
}});
addEventListener("pageshow", function (e) {{
  var asked = sessionStorage.getItem("back-asked");
  sessionStorage.removeItem("back-asked");
  report("pageshow", {{persisted: e.persisted,
                      back_ms: asked ? Date.now() - Number(asked) : null}});
}});
</script>
</body></html>""".encode()


@dataclass
class Served:
    path: str
    status: int
    bytes: int
    time: float        # time.monotonic() on arrival
    headers: dict


class WebApp:
    def __init__(self, host: str, port: int, *, delay: tuple[float, float] = (0.05, 0.15),
                 rate: float = 2_000_000):
        self.host, self.port = host, port
        self.delay, self.rate = delay, rate
        self.images = [f"/assets/img-{i}.png" for i in range(10)]
        assets = {
            "/assets/app.js": (_script(3_000_000), "text/javascript"),
            "/assets/app.css": (_stylesheet(400_000), "text/css"),
            "/assets/stand.woff2": (_noise("font", 90_000), "font/woff2"),
        }
        for i, path in enumerate(self.images):
            assets[path] = (_png(f"img{i}", 76), "image/png")  # about 17 KB each
        self.assets = assets
        self.pages = {"/": _page("index", self.images), "/second": _page("second", self.images)}
        self._served: list[Served] = []
        self._reports: list[tuple[float, dict]] = []
        self._cond = threading.Condition()
        self._random = random.Random(7)
        self._next = None  # what the index page shown is to do next, not yet told
        self._run = 0  # counts clear(): one per start measured
        self._server = None

    # Observing

    def clear(self):
        with self._cond:
            self._served.clear()
            self._reports.clear()
            self._next = None
            self._run += 1
            self._cond.notify_all()

    def go_second(self):
        """Lets the index page shown now go on to the second page."""
        self._tell_next("second")

    def reload_at_once(self):
        """Has the index page reload itself as soon as it has loaded: the first thing
        a user does after the load, at once."""
        self._tell_next("reload")

    def _tell_next(self, what: str):
        with self._cond:
            self._next = what
            self._cond.notify_all()

    def served(self) -> list[Served]:
        with self._cond:
            return list(self._served)

    def wait_report(self, predicate, timeout: float, after: float = 0.0) -> tuple[float, dict]:
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for when, data in self._reports:
                    if when >= after and predicate(data):
                        return when, data
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("no such report from the stand-in's pages")
                self._cond.wait(left)

    # Serving

    def _answer(self, handler) -> None:
        arrived = time.monotonic()
        path = urllib.parse.urlsplit(handler.path).path
        headers = {k.lower(): v for k, v in handler.headers.items()}
        if path == REPORT:
            length = int(headers.get("content-length") or 0)
            data = json.loads(handler.rfile.read(length) or b"{}")
            with self._cond:
                self._reports.append((arrived, data))
                self._cond.notify_all()
            handler.send_response(204)
            handler.send_header("Content-Length", "0")
            handler.end_headers()
            return
        if path == NEXT:
            with self._cond:
                # A request left over from a closed window ends with its run.
                run = self._run
                self._cond.wait_for(lambda: self._next or self._run != run or
                                    self._server is None)
                if self._run != run or self._next is None:
                    handler.close_connection = True
                    return
                told, self._next = self._next.encode(), None
            handler.send_response(200)
            handler.send_header("Content-Type", "text/plain")
            handler.send_header("Content-Length", str(len(told)))
            handler.end_headers()
            handler.wfile.write(told)
            return
        with self._cond:
            wait = self._random.uniform(*self.delay)
        time.sleep(wait)
        if path in self.pages:
            body, kind = self.pages[path], "text/html; charset=utf-8"
            cache = "no-cache"
        elif path in self.assets:
            body, kind = self.assets[path]
            cache = "public, max-age=31536000, immutable"
        else:
            body, kind, cache = b"not found", "text/plain", "no-store"
        tag = '"' + hashlib.sha256(body).hexdigest()[:20] + '"'
        status = 404 if kind == "text/plain" else 200
        if status == 200 and tag in headers.get("if-none-match", ""):
            status = 304
        handler.send_response(status)
        handler.send_header("Cache-Control", cache)
        handler.send_header("ETag", tag)
        sent = 0
        if status != 304:
            handler.send_header("Content-Type", kind)
            handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        if status != 304:
            sent = self._send_paced(handler, body)
        with self._cond:
            self._served.append(Served(path, status, sent, arrived, headers))

    def _send_paced(self, handler, body: bytes) -> int:
        chunk = 16 * 1024
        started = time.monotonic()
        for offset in range(0, len(body), chunk):
            handler.wfile.write(body[offset:offset + chunk])
            due = started + (offset + chunk) / self.rate
            pause = due - time.monotonic()
            if pause > 0:
                time.sleep(pause)
        return len(body)

    def start(self):
        app = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                try:
                    app._answer(self)
                except (BrokenPipeError, ConnectionResetError):
                    self.close_connection = True

            do_POST = do_HEAD = do_GET

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

        self._server = Server((self.host, self.port), Handler)
        threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.1},
                         daemon=True).start()
        return self

    def stop(self):
        if self._server:
            server = self._server
            with self._cond:
                self._server = None
                self._cond.notify_all()
            server.shutdown()
            server.server_close()
