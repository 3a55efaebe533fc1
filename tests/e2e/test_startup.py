"""Start-up and the main window, seen from outside: the window the window
manager gets, what the stand-in web application is asked for and what its
pages report, and how the process ends."""

import signal
import time
import uuid

import pytest

from harness import ORIGIN, OTHER_ORIGIN, Response, alive, flag_page


def centred(start: int, length: int, size: int) -> int:
    # Half the free space, rounded toward zero (it is negative when the window
    # does not fit).
    return start + int((length - size) / 2)


# A work area that differs from the screen on two sides, with odd sizes so
# that halving has to round.
MARGINS = {"screen": "1920x1080x24", "margins": (37, 23, 51, 0)}


@pytest.mark.parametrize("desktop_options", [MARGINS])
def test_window_has_title_size_and_is_centred_in_work_area(desktop, standin, launch):
    app = launch()
    area = desktop.workarea()
    assert (area.x, area.y, area.width, area.height) == (51, 37, 1869, 1020)

    assert app.window_property("WM_NAME").split("=", 1)[1].strip() == '"Brivane"'

    content = app.geometry()
    assert (content.width, content.height) == (1280, 820)
    # The window's top-left corner (its frame, where the window manager draws
    # one) is placed at the centring position computed from the content size.
    outer = app.outer_geometry()
    assert (outer.x, outer.y) == (centred(area.x, area.width, 1280),
                                  centred(area.y, area.height, 820)) == (345, 137)
    # Decorated by the window manager: a title bar above the content.
    left, right, top, bottom = app.frame_extents()
    assert top > 0

    standin.wait_report("root")
    time.sleep(1.5)  # painting lags the load
    app.screenshot("window")


def test_window_is_one_of_the_brivane_program(app):
    # Window managers and the desktop entry's StartupWMClass match on this,
    # whatever the executable is called.
    assert app.window_property("WM_CLASS").split("=", 1)[1].strip() == '"brivane", "Brivane"'


@pytest.mark.parametrize("desktop_options", [{"screen": "1023x767x24", "wm": False}])
def test_window_overhangs_a_small_screen_equally(desktop, launch):
    # Without a window manager the X server keeps the position and size the
    # application asks for, so an oversized window is seen exactly as placed.
    # Odd overhangs: rounding toward zero, not down.
    app = launch()
    content = app.geometry()
    assert (content.width, content.height) == (1280, 820)
    assert (content.x, content.y) == (centred(0, 1023, 1280), centred(0, 767, 820)) == (-128, -26)


def test_window_cannot_be_made_smaller_than_900_by_600(app):
    app.resize(400, 300)
    size = app.wait_geometry(lambda g: (g.width, g.height) != (1280, 820),
                             what="the window to react to the resize")
    assert (size.width, size.height) == (900, 600)

    # Still resizable, and the limit is per side.
    app.resize(1000, 500)
    size = app.wait_geometry(lambda g: (g.width, g.height) != (900, 600),
                             what="the window to react to the second resize")
    assert (size.width, size.height) == (1000, 600)
    app.resize(1400, 900)
    app.wait_geometry(lambda g: (g.width, g.height) == (1400, 900),
                      what="the window to grow to 1400x900")


@pytest.mark.wayland
def test_start_page_is_the_origin_root_and_sees_the_desktop_flag(standin, desktop, launch):
    app = launch()
    report = standin.wait_report("root")
    assert report.param("flag") == "true"
    assert report.param("type") == "boolean"
    assert report.param("href") == ORIGIN + "/"

    documents = [r for r in standin.requests if r.path != "/favicon.ico"]
    first = documents[0]
    assert (first.method, first.target, first.host) == ("GET", "/", "127.0.0.1:47380")
    # One window, one start page, loaded once.
    time.sleep(1)
    if not desktop.wayland:
        assert desktop.find_windows(".*", pid=app.pid) == [app.window]
    assert standin.count(lambda r: r.target == "/") == 1
    assert app.returncode is None


@pytest.mark.wayland
def test_embedded_frames_do_not_see_the_flag(standin, launch):
    standin.route("/", flag_page("top", body=f"""
        <iframe src="/frame-same" width="300" height="150"></iframe>
        <iframe src="{OTHER_ORIGIN}/frame-other" width="300" height="150"></iframe>"""))
    standin.route("/frame-same", flag_page("frame-same"))
    standin.route("/frame-other", flag_page("frame-other"))
    launch()

    assert standin.wait_report("top").param("flag") == "true"
    same = standin.wait_report("frame-same")
    other = standin.wait_report("frame-other")
    for report in (same, other):
        assert report.param("flag") == "false"
        assert report.param("type") == "undefined"
    assert same.host == "127.0.0.1:47380"
    assert other.host == "localhost:47380"


def test_every_main_frame_document_gets_the_flag_again(standin, launch):
    # "/" → script navigation to "/second" → redirect → a page of another
    # origin, and back by a link followed with a real click.
    standin.route("/", flag_page("root", body="""
        <script>window.__reported.then(function () { location.href = "/second"; });</script>"""))
    standin.route("/second", flag_page("second", body="""
        <script>window.__reported.then(function () { location.assign("/hop"); });</script>"""))
    standin.route("/hop", Response.redirect(f"{OTHER_ORIGIN}/third"))
    standin.route("/third", flag_page("third", body=f"""
        <a id="back" href="{ORIGIN}/fourth"
           style="position:fixed;left:0;top:0;width:100%;height:100%;display:block">back</a>"""))
    standin.route("/fourth", flag_page("fourth"))
    app = launch()

    for page, origin in (("root", ORIGIN), ("second", ORIGIN), ("third", OTHER_ORIGIN)):
        report = standin.wait_report(page)
        assert report.param("flag") == "true", page
        assert report.param("href").startswith(origin + "/"), page

    app.click(640, 410)
    fourth = standin.wait_report("fourth")
    assert fourth.param("flag") == "true"
    assert fourth.param("type") == "boolean"


def test_closing_the_window_ends_the_process_with_status_0(standin, desktop, app):
    standin.wait_report("root")
    tree = app.tree()
    assert len(tree) > 1, "expected the web engine's helper processes under the application"

    app.close()
    assert app.wait_exit(30) == 0
    assert desktop.find_windows() == []
    # The web engine's processes go with it.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and any(alive(p) for p in tree):
        time.sleep(0.1)
    assert [p for p in tree if alive(p)] == []


def test_cookies_and_local_storage_survive_a_restart(standin, home, launch):
    value = uuid.uuid4().hex

    def root(req):
        resp = Response(200, flag_page("root", body=f"""
            <script>
            var before = localStorage.getItem("stand-in");
            localStorage.setItem("stand-in", "{value}");
            new Image().src = "/storage?before=" + encodeURIComponent(String(before)) +
                              "&after=" + encodeURIComponent(localStorage.getItem("stand-in"));
            </script>"""))
        if "kept" not in req.cookies:
            resp.set_cookie("kept", value, max_age=86400)
            resp.set_cookie("session-only", value)
        return resp

    standin.route("/", root)
    standin.route("/storage", Response(204))

    first = launch()
    assert standin.wait_for("/storage").param("before") == "null"
    assert standin.matching("/")[0].cookies == {}
    first.close()
    assert first.wait_exit(30) == 0
    # Kept where the application's identifier says, in the user's data folder.
    assert home.app_data.is_dir() and any(home.app_data.iterdir())

    standin.clear()
    second = launch()
    storage = standin.wait_for("/storage")
    assert storage.param("before") == value
    root_request = standin.matching("/")[0]
    assert root_request.cookies == {"kept": value}
    second.close()
    assert second.wait_exit(30) == 0


def test_an_origin_that_does_not_parse_is_fatal(standin, desktop, launch, bad_origin_binary):
    app = launch(binary=bad_origin_binary, wait_window=False)
    status = app.wait_exit(60)
    assert status == -signal.SIGABRT
    # The fatal message is the last thing written, whatever the libraries said before.
    assert app.stderr().rstrip("\n").splitlines()[-1] == \
        "the web application origin is not a valid URL: https://not a host"
    assert desktop.find_windows(visible=False) == []
    assert standin.requests == []
