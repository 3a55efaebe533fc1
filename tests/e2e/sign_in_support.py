"""The stand-in web application's side of a desktop sign-in, shared by the
sign-in tests and the demo: a start page that sends the window to
/desktop-login, and a /desktop-login that, asked by the browser, ends the
sign-in by redirecting to the application's loopback receiver with a token.

    install(standin, session="s1", token="t1")            # the page goes by itself
    install(standin, session="s1", token="t1", automatic=False)  # a link to click
"""

from __future__ import annotations

import html
import json
import urllib.parse

from harness import Response, StandIn, flag_page

RECEIVER_HOST = "127.0.0.1"
RECEIVER_PORT = 47291
RECEIVER_URL = f"http://{RECEIVER_HOST}:{RECEIVER_PORT}/"

# Covers the whole content area of the window, so a click anywhere in it is a
# click on the link.
BIG_LINK_STYLE = ("position:fixed;left:0;top:0;width:100%;height:100%;display:flex;"
                  "align-items:center;justify-content:center;background:#dde6f0;"
                  "color:#102F48;font-size:48px;text-decoration:none")


def desktop_login_path(session: str) -> str:
    return "/desktop-login?session=" + urllib.parse.quote(session, safe="")


def receiver_redirect(token: str) -> str:
    """Where /desktop-login sends the browser: the receiver, with the token
    percent-encoded in its query."""
    return RECEIVER_URL + "?token=" + urllib.parse.quote(token, safe="")


def is_browser(req) -> bool:
    """Chromium, told apart from the window's WebKit by its User-Agent."""
    return "Chrome/" in req.headers.get("user-agent", "")


def start_page(session: str, *, automatic: bool) -> str:
    """The web application's page: without a desktopToken it leads to
    /desktop-login (by itself, or by a link covering the window); with one it
    shows that the sign-in came back."""
    target = desktop_login_path(session)
    link = "" if automatic else (
        f'<a id="sign-in" href="{html.escape(target)}" style="{BIG_LINK_STYLE}">'
        "Sign in with the browser</a>")
    return flag_page("root", body=f"""
<div id="signed-in" style="display:none;font-size:40px;color:#1d6b3a">
  Signed in: the desktop token came back.
</div>
{link}
<script>
var token = new URLSearchParams(location.search).get("desktopToken");
if (token !== null) {{
  document.getElementById("signed-in").style.display = "block";
  var a = document.getElementById("sign-in");
  if (a) a.remove();
}} else if ({json.dumps(automatic)}) {{
  window.__reported.then(function () {{ location.href = {json.dumps(target)}; }});
}}
</script>""")


def desktop_login(token: str):
    """/desktop-login: the browser is sent on to the receiver with the token.
    Were the window itself to ask (it must not), it would get a page of its own
    and no token."""
    def handle(req):
        if is_browser(req):
            return Response.redirect(receiver_redirect(token))
        return flag_page("desktop-login-in-window")
    return handle


def install(standin: StandIn, *, session: str, token: str, automatic: bool = True):
    standin.route("/", start_page(session, automatic=automatic))
    standin.route("/desktop-login", desktop_login(token))
