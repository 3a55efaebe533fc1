"""Downloads, seen from outside: what lands in the user's download folder (and
anywhere else under the home folder), and what the desktop's notification
server is told. Pages hold still at gates, so that "nothing was written" is
checked after a later download of the same page has been seen to finish."""

import hashlib
import os
import stat
import urllib.parse

import gi
import pytest

from harness import APP_ID, OTHER_ORIGIN, DesktopServices, Response, alive, flag_page, wait_until

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
from navigation_support import Gates

# Large enough to take many reads, so that a file cut short would show.
PAYLOAD = b"".join(b"%08d,row of the report,%s\n" % (i, hashlib.sha1(b"%d" % i).hexdigest().encode())
                   for i in range(40000))


# As web applications save their files: a link with the download attribute, which
# leaves the page where it is.
SAVE_SCRIPT = """
<script>
function save(href) {
  var a = document.createElement("a");
  a.href = href;
  a.download = "";
  document.body.appendChild(a);
  a.click();
}
</script>"""


def attachment(body: bytes, name: str, content_type: str = "text/csv", **kw) -> Response:
    return Response(200, body, content_type=content_type,
                    headers=[("Content-Disposition", f'attachment; filename="{name}"')], **kw)


@pytest.fixture
def gates(standin):
    g = Gates(standin)
    yield g
    g.open_all()


@pytest.fixture
def downloads(home):
    """The user's download folder as the desktop names it (user-dirs.dirs)."""
    folder = home.root / "Downloads"
    (home.config / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    return folder


def files_under(root) -> set[str]:
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def test_an_existing_file_survives_two_downloads_kept_in_full(standin, services, gates,
                                                              downloads, launch):
    downloads.mkdir()
    (downloads / "report.csv").write_bytes(b"the user's own report\n")
    standin.route("/report.csv", attachment(PAYLOAD, "report.csv"))
    standin.route("/", flag_page("root", head=Gates.GATE_SCRIPT + SAVE_SCRIPT, body="""
<script>
window.__reported.then(function () {
  save("/report.csv?n=1");
  return __gate("second");
}).then(function () {
  save("/report.csv?n=2");
  return __gate("done");
}).then(function () { __note("/still-here", {href: location.href}); });
</script>"""))
    launch()

    first = services.wait_notifications(1)[0]
    gates.open("second")
    second = services.wait_notifications(2)[1]
    for notice, name in ((first, "report (1).csv"), (second, "report (2).csv")):
        assert notice["summary"] == "Download finished"
        assert notice["body"] == name
        assert notice["app_name"] != ""
        labels = [label for _, label in notice["actions"]]
        assert "Open" in labels and "Show in Folder" in labels
        assert (downloads / name).read_bytes() == PAYLOAD
    assert (downloads / "report.csv").read_bytes() == b"the user's own report\n"
    # Nothing else in the folder: no partial file, no workspace left behind.
    assert sorted(os.listdir(downloads)) == ["report (1).csv", "report (2).csv", "report.csv"]

    # The page stayed and still runs.
    gates.open("done")
    assert standin.wait_for("/still-here").param("href") == standin.origin + "/"


def test_frames_and_pages_of_other_origins_write_nothing(standin, services, gates, downloads,
                                                         home, launch):
    # A frame of another origin served an attachment, and another that saves a blob
    # of its own making through <a download>.
    standin.route("/evil.desktop", attachment(b"[Desktop Entry]\nExec=sh\n", "evil.desktop",
                                              "application/x-desktop"))
    standin.route("/blob-frame", flag_page("blob-frame", body="""
<script>
var a = document.createElement("a");
a.href = URL.createObjectURL(new Blob(["echo owned\\n"], {type: "application/x-sh"}));
a.download = "blob.sh";
document.body.appendChild(a);
a.click();
window.__reported.then(function () {
  var i = new Image(); i.src = "/clicked?t=" + Date.now();
});
</script>"""))
    standin.route("/report.csv", attachment(b"own,report\n", "report.csv"))
    standin.route("/", flag_page("root", head=Gates.GATE_SCRIPT, body=f"""
<iframe src="{OTHER_ORIGIN}/evil.desktop"></iframe>
<iframe src="{OTHER_ORIGIN}/blob-frame"></iframe>
<script>
__gate("own").then(function () {{ location.href = "/report.csv"; }});
</script>"""))
    before = files_under(home.root)
    launch()

    standin.wait_for(lambda r: r.path == "/evil.desktop" and r.host.startswith("localhost"))
    standin.wait_for("/clicked")
    # The page's own download after them: once it is saved, theirs would have been.
    gates.open("own")
    *blocked, notice = services.wait_notifications(3)
    # Each refusal is told once, naming the frame's part, never the application's own
    # site (which asked for nothing), nor the file.
    assert {n["summary"] for n in blocked} == {"Download blocked"}
    assert sorted(n["body"].split(".")[0] for n in blocked) == [
        f"A file from {OTHER_ORIGIN.split('//')[1]} was not saved",  # the frame's blob
        "A frame of this page asked to save a file",  # the frame's own attachment
    ], blocked
    for n in blocked:
        assert "127.0.0.1" not in n["body"]
        assert not {"evil", "blob", "desktop"} & set(n["body"].replace(".", " ").split())
    assert notice["body"] == "report.csv"

    assert sorted(os.listdir(downloads)) == ["report.csv"]
    written = {f for f in files_under(home.root) - before
               if not f.startswith((".local/share/", ".cache/", "run/"))}
    assert written == {"Downloads/report.csv"}
    names = {os.path.basename(f) for f in files_under(home.root)}
    assert not names & {"evil.desktop", "blob.sh"}
    assert len(services.notifications()) == 3


def test_a_frame_pointing_itself_at_an_own_attachment_saves_nothing(standin, services, gates,
                                                                     downloads, home, launch):
    # A frame of another origin (an ad, a widget) sends itself to a file of the web
    # application's own origin.
    standin.route("/secret.csv", attachment(b"own,data\n", "secret.csv"))
    standin.route("/widget", flag_page("widget", body="""
<script>window.__reported.then(function () {
  location.href = "http://127.0.0.1:47380/secret.csv";
});</script>"""))
    standin.route("/report.csv", attachment(b"own,report\n", "report.csv"))
    standin.route("/", flag_page("root", head=Gates.GATE_SCRIPT, body=f"""
<iframe src="{OTHER_ORIGIN}/widget"></iframe>
<script>
__gate("own").then(function () {{ location.href = "/report.csv"; }});
</script>"""))
    launch()

    standin.wait_for("/secret.csv")
    (blocked,) = services.wait_notifications(1)
    assert blocked["summary"] == "Download blocked"
    assert blocked["body"].startswith("A frame of this page asked to save a file."), blocked
    assert "secret" not in blocked["body"]
    # The page's own download after it: once it is saved, the frame's would have been.
    gates.open("own")
    services.wait_notifications(2)
    assert sorted(os.listdir(downloads)) == ["report.csv"]


def test_without_a_download_folder_the_home_folder_is_used(standin, services, home, launch):
    (home.root / "data.csv").write_bytes(b"kept\n")
    standin.route("/data.csv", attachment(PAYLOAD, "data.csv"))
    standin.route("/", flag_page("root", body="""
<script>window.__reported.then(function () { location.href = "/data.csv"; });</script>"""))
    launch()

    (notice,) = services.wait_notifications(1)
    assert notice["body"] == "data (1).csv"
    assert (home.root / "data (1).csv").read_bytes() == PAYLOAD
    assert (home.root / "data.csv").read_bytes() == b"kept\n"


def test_a_download_that_breaks_off_leaves_nothing_and_is_told_with_its_reason(
        standin, services, downloads, launch):
    standin.route("/report.csv", attachment(PAYLOAD, "report.csv", cut_after=len(PAYLOAD) // 2))
    standin.route("/", flag_page("root", body="""
<script>window.__reported.then(function () { location.href = "/report.csv"; });</script>"""))
    launch()

    (notice,) = services.wait_notifications(1)
    assert notice["summary"] == "Download failed"
    assert notice["body"].startswith("report.csv: ") and len(notice["body"]) > len("report.csv: ")
    assert not downloads.exists() or os.listdir(downloads) == []


@pytest.fixture
def handlers(home, artifacts):
    """Stand-ins for the user's CSV application and file manager (no file manager is on
    the bus, so a folder is opened with the folder handler): each writes what it was
    given to the returned log, one argument a line."""
    opened = artifacts / "opened.log"
    script = artifacts / "handler"
    script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> {opened}\n")
    script.chmod(0o755)
    csv = home.add_desktop_entry("standin-csv", f"{script} %u", ["text/csv"], "Sheets")
    folders = home.add_desktop_entry("standin-files", f"{script} %u", ["inode/directory"],
                                     "Files")
    home.set_default_handler(["text/csv"], csv)
    home.set_default_handler(["inode/directory"], folders)
    return opened


def test_the_notification_opens_the_file_and_shows_its_folder(standin, services, gates,
                                                             downloads, handlers, launch):
    opened = handlers
    # The notification server closes a notification once one of its actions is
    # chosen: one download for each button.
    standin.route("/a.csv", attachment(b"a\n", "a.csv"))
    standin.route("/b.csv", attachment(b"b\n", "b.csv"))
    standin.route("/", flag_page("root", head=Gates.GATE_SCRIPT + SAVE_SCRIPT, body="""
<script>
window.__reported.then(function () {
  save("/a.csv");
  return __gate("b");
}).then(function () { save("/b.csv"); });
</script>"""))
    launch()

    services.wait_notifications(1)
    gates.open("b")
    notices = {n["body"]: n for n in services.wait_notifications(2)}
    buttons = {label: key for key, label in notices["a.csv"]["actions"]}
    services.invoke(notices["a.csv"]["id"], buttons["Open"])
    # GIO hands a local file to the application as its path.
    saved = str(downloads / "a.csv")
    wait_until(lambda: opened.exists() and saved in opened.read_text().split(), 30,
               "the file to be opened")
    buttons = {label: key for key, label in notices["b.csv"]["actions"]}
    services.invoke(notices["b.csv"]["id"], buttons["Show in Folder"])
    wait_until(lambda: str(downloads) in opened.read_text().split(), 30, "the folder to be shown")
    assert opened.read_text().split() == [saved, str(downloads)]


def service_runs(binary: str) -> list[int]:
    """The application's processes the session bus started (as a service)."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv[:2] == [os.fsencode(os.path.abspath(binary)), b"--gapplication-service"] and alive(int(entry)):
            found.append(int(entry))
    return found


def activate_on_the_bus(desktop, detailed_action: str, target=None) -> None:
    """What the desktop does with a notification's button: the application's action
    through org.freedesktop.Application, which the bus starts the application for."""
    _, name, parsed = Gio.Action.parse_detailed_name(detailed_action)
    assert name.startswith("app.")
    parameter = (target or parsed).print_(True)
    desktop.run(["gdbus", "call", "--session", "--dest", APP_ID,
                 "--object-path", "/" + APP_ID.replace(".", "/"),
                 "--method", "org.freedesktop.Application.ActivateAction",
                 name.removeprefix("app."), f"[<{parameter}>]", "{}"])


def wait_service_ended(desktop, app_binary) -> None:
    """Waits for the process the bus started to end by itself, showing no window."""
    def ended():
        assert desktop.find_windows() == []
        return not service_runs(app_binary)
    wait_until(ended, 60, "the started application to end by itself")


@pytest.mark.parametrize("button, handed", [
    ("Open", "a.csv"),
    ("Show in Folder", ""),
])
def test_the_notification_works_after_the_application_has_ended(
        button, handed, standin, services, downloads, handlers, home, desktop, app_binary,
        launch):
    opened = handlers
    # As the package installs it, naming the program under test.
    services_dir = home.data / "dbus-1" / "services"
    services_dir.mkdir(parents=True)
    (services_dir / f"{APP_ID}.service").write_text(
        f"[D-BUS Service]\nName={APP_ID}\n"
        f"Exec={os.path.abspath(app_binary)} --gapplication-service\n")
    standin.route("/a.csv", attachment(b"a\n", "a.csv"))
    standin.route("/", flag_page("root", head=SAVE_SCRIPT, body="""
<script>window.__reported.then(function () { save("/a.csv"); });</script>"""))
    app = launch()
    (notice,) = services.wait_notifications(1)
    app.key("ctrl+q")
    assert app.wait_exit() == 0
    # The key that seals the notices' files is the user's alone.
    assert stat.S_IMODE((home.app_data / "download-notices.key").stat().st_mode) == 0o600

    action = {label: key for key, label in notice["actions"]}[button]
    _, _, target = Gio.Action.parse_detailed_name(action)
    saved, sealed = target.unpack()
    assert saved == str(downloads / "a.csv")
    # Another program on the bus naming another file of the folder, with the seal of
    # the saved one, or the saved one without its seal: nothing is opened (by the time
    # the started application has ended, which it does once it has nothing to do).
    (downloads / "mine.csv").write_text("mine\n")
    for forged in [(str(downloads / "mine.csv"), sealed), (saved, ""), (saved, "0" * 64)]:
        activate_on_the_bus(desktop, action, GLib.Variant("(ss)", forged))
    wait_service_ended(desktop, app_binary)
    assert not opened.exists()

    activate_on_the_bus(desktop, action)
    expected = str(downloads / handed) if handed else str(downloads)
    wait_until(lambda: opened.exists() and expected in opened.read_text().split(), 60,
               "the desktop to be handed the file")
    wait_service_ended(desktop, app_binary)
    assert opened.read_text().split() == [expected]


def test_workspaces_left_by_an_earlier_run_are_removed_at_start(standin, services, downloads,
                                                                launch):
    downloads.mkdir()
    left = downloads / ".brivane-download-k3Zq9A"
    left.mkdir()
    (left / "report.csv").write_bytes(b"half of a report")
    # The user's own hidden folders of a similar name, and what is in them, stay.
    for name in (".brivane-download-old", ".brivane-download-k3Zq9A1"):
        (downloads / name).mkdir()
        (downloads / name / "notes.txt").write_text("mine")
    launch()
    assert not left.exists()
    assert files_under(downloads) == {".brivane-download-old/notes.txt",
                                      ".brivane-download-k3Zq9A1/notes.txt"}


def test_show_in_folder_asks_the_file_manager_to_select_the_file(standin, desktop, procs,
                                                                 artifacts, downloads, launch):
    # A file manager on the bus this time, beside the notification server.
    services = DesktopServices(desktop, procs, artifacts, file_manager=True)
    standin.route("/a.csv", attachment(b"a\n", "a.csv"))
    standin.route("/", flag_page("root", head=SAVE_SCRIPT, body="""
<script>window.__reported.then(function () { save("/a.csv"); });</script>"""))
    launch()

    (notice,) = services.wait_notifications(1)
    buttons = {label: key for key, label in notice["actions"]}
    services.invoke(notice["id"], buttons["Show in Folder"])
    (shown,) = wait_until(lambda: services.calls("file-manager", "ShowItems"), 30,
                          "the file manager to be asked to show the file")
    assert shown["uris"] == [(downloads / "a.csv").as_uri()]


def test_a_suggested_name_longer_than_a_file_name_is_saved_cut(standin, services, downloads,
                                                               launch):
    long_name = "quarterly report " + "é" * 140 + ".csv"  # 303 bytes
    assert len(long_name.encode()) > 300
    standin.route("/long.csv", Response(200, PAYLOAD, content_type="text/csv", headers=[
        ("Content-Disposition",
         "attachment; filename*=UTF-8''" + urllib.parse.quote(long_name))]))
    standin.route("/", flag_page("root", body="""
<script>window.__reported.then(function () { location.href = "/long.csv"; });</script>"""))
    launch()

    (notice,) = services.wait_notifications(1)
    assert notice["summary"] == "Download finished", notice["body"]
    (saved,) = os.listdir(downloads)
    assert notice["body"] == saved
    assert saved.startswith("quarterly report éé") and saved.endswith(".csv")
    assert len(saved.encode()) <= 255
    assert (downloads / saved).read_bytes() == PAYLOAD


BURST = 40


def burst_of_downloads(standin, services, downloads, launch, env, one: str, summed: str):
    """A page saves BURST files one after another, each named "-report-<n>.csv";
    the notices say `one` for a download told by itself and `summed` (with "{}" for
    the count) for the summary of those past the bound."""
    # Names that a program would read as options when given them.
    standin.route("/file.csv", lambda req: attachment(
        b"row\n", f"-report-{req.param('n')}.csv"))
    standin.route("/", flag_page("root", head=SAVE_SCRIPT, body=f"""
<script>
// One after another: a download the frame starts replaces one it has not started yet.
var n = 0;
window.__reported.then(function next() {{
  save("/file.csv?n=" + n);
  if (++n < {BURST}) setTimeout(next, 100);
}});
</script>"""))
    launch(env=env)
    last = summed.format(BURST - 5)
    # The summary counts every download; told one by one, there would be a notice each.
    wait_until(lambda: any(n["summary"] == last for n in services.notifications()) or
               sum(n["summary"] == one for n in services.notifications()) >= BURST,
               120, "every download to be told")
    saved = sorted(os.listdir(downloads))
    assert saved == sorted(f"_-report-{n}.csv" for n in range(BURST))
    told = services.notifications()
    one_by_one = [n for n in told if n["summary"] == one]
    assert len(one_by_one) == 5
    assert all(n["body"].startswith("_-report-") for n in one_by_one)
    summaries = [n for n in told if n not in one_by_one]
    assert summaries[-1]["summary"] == last
    assert len(summaries) < BURST - 5
    # Each summary replaces the one before on the desktop.
    assert all(n["replaces"] == summaries[0]["id"] for n in summaries[1:])


def test_a_burst_of_downloads_is_told_a_few_times_and_dashed_names_are_prefixed(
        standin, services, downloads, launch):
    burst_of_downloads(standin, services, downloads, launch, {"LANGUAGE": "en_US"},
                       "Download finished", "{} more downloads finished")
