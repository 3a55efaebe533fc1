"""The web engine's caches with the sign-in token kept off the disk: after a
hand-back through the loopback receiver no file under the application's data
and cache folders holds the token, in any encoding, while the application
runs (watched for 20 s) or after it exits; a restart revalidates the index page and fetches nothing else; cookies and local
storage survive; Back restores the previous page from the back/forward cache.

The stand-in here is a small web application as a browser sees one: an index
page that asks to be revalidated (no-cache, ETag) and assets that do not
change (a year of lifetime, immutable, ETags)."""

from __future__ import annotations

import hashlib
import os
import socket
import time
import uuid
from pathlib import Path

import sign_in_support
from harness import ORIGIN, Response, flag_page

# How long the folders are watched after the hand-back: the speculative-load
# record the web engine writes under a page's address lands 6-12 s after the
# page loaded.
WATCH = 20.0
ASSET_CACHE = "public, max-age=31536000, immutable"

PAGE_SCRIPT = """
<link rel="stylesheet" href="/assets/app.css">
<script src="/assets/app.js"></script>
"""

BODY = f"""
<a id="next" href="/second" style="{sign_in_support.BIG_LINK_STYLE}">Second page</a>
<img src="/assets/a.png" width="8" height="8"><img src="/assets/b.png" width="8" height="8">
<script>
function ping(page, values) {{
  var q = Object.keys(values).map(function (k) {{
    return k + "=" + encodeURIComponent(values[k]);
  }}).join("&");
  new Image().src = "/report?page=" + page + "&" + q + "&t=" + Date.now();
}}
addEventListener("load", function () {{
  var first = localStorage.getItem("kept") === null;
  if (first) {{
    localStorage.setItem("kept", "local-" + Date.now());
    document.cookie = "kept=cookie; max-age=31536000; path=/";
  }}
  ping("loaded", {{local: localStorage.getItem("kept") || "", cookie: document.cookie,
                  href: location.href, assets: typeof window.__asset}});
}});
addEventListener("pageshow", function (e) {{
  ping("shown", {{persisted: e.persisted, href: location.href}});
}});
</script>
"""

# Back only once the report is answered: a navigation cancels the page's loads, and
# a report still on its way would be lost with them.
SECOND_BODY = """
<script>
addEventListener("load", function () {
  var report = new Image();
  report.onload = report.onerror = function () { history.back(); };
  report.src = "/report?page=second-loaded&t=" + Date.now();
});
</script>
"""

PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360f8cfc0f01f0005ff02fed1e95d"
                    "9f0000000049454e44ae426082")


def tag(body: bytes) -> str:
    return '"' + hashlib.sha256(body).hexdigest()[:16] + '"'


def validated(body: bytes, content_type: str, cache: str):
    """A route answering 304 to a request that names the body's entity tag."""
    etag = tag(body)

    def handle(req):
        headers = [("Cache-Control", cache), ("ETag", etag)]
        if req.headers.get("if-none-match") == etag:
            return Response(304, b"", headers=headers)
        return Response(200, body, content_type=content_type, headers=headers)
    return handle


def install(standin):
    index = flag_page("root", head=PAGE_SCRIPT, body=BODY).encode()
    second = flag_page("second", head=PAGE_SCRIPT, body=SECOND_BODY).encode()
    standin.route("/", validated(index, "text/html; charset=utf-8", "no-cache"))
    standin.route("/second", validated(second, "text/html; charset=utf-8", "no-cache"))
    standin.route("/assets/app.js", validated(b"window.__asset = 1;\n" + b"//" * 40000 + b"\n",
                                              "text/javascript", ASSET_CACHE))
    standin.route("/assets/app.css", validated(b"body { color: #123; }\n" * 2000, "text/css",
                                               ASSET_CACHE))
    for name in ("a", "b"):
        standin.route(f"/assets/{name}.png", validated(PNG, "image/png", ASSET_CACHE))
    return tag(index)


def page_loads(standin) -> list:
    """Every request but the pages' own reports."""
    return [r for r in standin.requests if r.path != "/report"]


def hand_back(token: str):
    """A sign-in through the loopback receiver, answered in full."""
    target = "/?token=" + token_encoded(token)
    deadline = time.monotonic() + 30
    while True:
        try:
            sock = socket.create_connection((sign_in_support.RECEIVER_HOST,
                                             sign_in_support.RECEIVER_PORT), timeout=5)
            break
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)
    with sock:
        sock.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:47291\r\n\r\n".encode())
        sock.settimeout(30)
        while sock.recv(65536):
            pass


def token_encoded(token: str) -> str:
    unreserved = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")
    return "".join(chr(b) if b in unreserved else f"%{b:02X}" for b in token.encode("utf-8"))


def token_forms(token: str, core: str) -> list[bytes]:
    """The token as text, percent-encoded as the hand-back writes it (and with
    escapes in lower case, or spaces as '+', as other writers do), and its
    unique part alone, which every encoding leaves as it is."""
    encoded = token_encoded(token)
    lower = "".join(part if i == 0 else part[:2].lower() + part[2:]
                    for i, part in enumerate(encoded.split("%")))
    return sorted({token.encode(), encoded.encode(), lower.encode(),
                   encoded.replace("%20", "+").encode(), core.encode()})


def holders(folders: list[Path], forms: list[bytes]) -> list[str]:
    """Files under the folders that hold any of the forms."""
    found = []
    for folder in folders:
        for root, _dirs, files in os.walk(folder):
            for name in files:
                path = Path(root) / name
                try:
                    data = path.read_bytes()
                except OSError:  # written or removed as we look
                    continue
                found += [f"{path.relative_to(folder.parent)}: {form!r}"
                          for form in forms if form in data]
    return found


def sign_in_and_watch(standin, launch, home, core: str, token: str):
    """Starts the application, hands the token back through the receiver and
    watches the data and cache folders for WATCH seconds after the hand-back
    page loaded. Returns the running application, what the first load saw and
    the files found holding the token while watching (with the time)."""
    forms = token_forms(token, core)
    folders = [home.app_data, home.app_cache]
    app = launch()
    first = standin.wait_report("loaded", 60)
    assert first.param("assets") == "number"
    assert first.param("local").startswith("local-")

    sent = time.monotonic()
    hand_back(token)
    load = standin.wait_for(lambda r: r.target == "/?desktopToken=" + token_encoded(token),
                            60, after=sent, what="the hand-back load")
    shown = standin.wait_report("loaded", 60, after=load.time)
    assert core in shown.param("href")
    assert "no-store" in load.headers.get("cache-control", "")

    found = []
    while time.monotonic() - shown.time < WATCH:
        found += [f"{time.monotonic() - shown.time:.1f}s: {hit}" for hit in holders(folders, forms)]
        time.sleep(0.25)
    # The caches were on all along: the disk cache holds the assets.
    assert list(home.app_cache.rglob("Records/*/Resource/*")), "no disk cache records"
    # All of them in the one partition the application made, refused, before WebKit
    # stored anything: the one named after the cache's salt.
    versions = list(home.app_cache.glob("WebKitCache/Version */"))
    assert len(versions) == 1
    salt = (versions[0] / "salt").read_bytes()
    assert [p.name for p in (versions[0] / "Records").iterdir()] == \
        [hashlib.sha1(salt).hexdigest().upper()]
    return app, first, found


def test_the_token_stays_off_the_disk_after_exit_and_a_restart_revalidates_only_the_index(
        standin, launch, home, artifacts):
    index_tag = install(standin)
    core = uuid.uuid4().hex
    token = f"{core} sign+in/é"
    forms = token_forms(token, core)
    folders = [home.app_data, home.app_cache]
    app, first, while_running = sign_in_and_watch(standin, launch, home, core, token)
    (artifacts / "token-while-running.txt").write_text("".join(f"{f}\n" for f in while_running))

    app.close()
    assert app.wait_exit(30) == 0
    assert holders(folders, forms) == []

    standin.clear()
    again = launch()
    restarted = standin.wait_report("loaded", 60)
    assert restarted.param("local") == first.param("local")
    assert "kept=cookie" in restarted.param("cookie")
    loads = page_loads(standin)
    (artifacts / "restart-requests.txt").write_text(
        "".join(f"{r.method} {r.target} {r.headers.get('if-none-match')}\n" for r in loads))
    assert [(r.method, r.target, r.headers.get("if-none-match")) for r in loads] == \
        [("GET", "/", index_tag)]
    assert "kept=cookie" in loads[0].headers.get("cookie", "")

    again.close()
    assert again.wait_exit(30) == 0
    assert holders(folders, forms) == []
    for folder in folders:
        assert folder.stat().st_mode & 0o777 == 0o700


def test_the_token_stays_off_the_disk_while_the_application_runs(standin, launch, home):
    install(standin)
    core = uuid.uuid4().hex
    _app, _first, while_running = sign_in_and_watch(standin, launch, home, core,
                                                    f"{core} sign+in/é")
    assert while_running == []


def test_back_restores_the_previous_page_from_the_back_forward_cache(standin, launch):
    install(standin)
    app = launch()
    loaded = standin.wait_report("loaded", 60)
    standin.wait_report("shown", 60, after=loaded.time - 5)
    # A click on the link to the second page, whose load sends the window Back.
    g = app.geometry()
    clicked = time.monotonic()
    app.click(g.width // 2, g.height // 2)
    second = standin.wait_report("second-loaded", 60, after=clicked)
    shown = standin.wait_report("shown", 60, after=second.time)
    assert shown.param("persisted") == "true"
    assert shown.param("href") == ORIGIN + "/"
    # Restored, not loaded again: the index page was not asked for after the click.
    assert [r.target for r in page_loads(standin) if r.time >= clicked and r.path == "/"] == []
