#!/usr/bin/python3
"""What one oversized page request costs the application, against a small
request in the same run.

Under one Xvfb + openbox + D-Bus session, starts the loopback build with a
stand-in page that sends, in turn, a small request, one of --size MiB and one
nested --depth levels deep, each through the page channel, and reports how
long each took to be answered. Around each request the UI process's peak
resident size (VmHWM) is read. Runs by hand:

  bench/page_requests/run.py --app build/default/src/brivane-e2e
"""

import argparse
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
import harness  # noqa: E402

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>bench</title></head><body>
<script>
const ipc = window.__BRIVANE_IPC__;
const go = (name) => fetch("/go?name=" + name, {cache: "no-store"});
const told = (name, fields) =>
  fetch("/told?" + new URLSearchParams({name, ...fields}), {cache: "no-store"});
function raw(detail) {
  return new Promise((done, fail) => {
    document.addEventListener("brivane:reply", function answer(event) {
      const reply = JSON.parse(event.detail);
      if (reply.id !== "raw") return;
      document.removeEventListener("brivane:reply", answer);
      if (reply.ok) done(reply.value); else fail(reply.error);
    });
    document.dispatchEvent(new CustomEvent("brivane:invoke", {detail}));
  });
}
async function timed(name, send) {
  await go(name);
  const start = performance.now();
  let error = "";
  try { await send(); } catch (e) { error = String(e); }
  await told(name, {ms: String(performance.now() - start), error});
}
(async () => {
  await timed("small", () => ipc.invoke("plugin:app|name", {big: "x".repeat(1024)}));
  await timed("large", () => ipc.invoke("plugin:app|name", {big: "x".repeat(SIZE)}));
  await timed("deep", () => raw('{"id":"raw","cmd":"plugin:app|name","args":' +
                                "[".repeat(DEPTH) + "]".repeat(DEPTH) + "}"));
  await told("done", {});
})();
</script></body></html>
"""


def peak_kib(pid: int) -> int:
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="the loopback build of the application")
    parser.add_argument("--size", type=int, default=64, help="MiB of the large request (64)")
    parser.add_argument("--depth", type=int, default=30000, help="levels of the deep one")
    args = parser.parse_args()

    logs = Path(tempfile.mkdtemp(prefix="brivane-bench-logs-"))
    home = harness.Home()
    procs = harness.Processes(home.root)
    standin = harness.StandIn()
    page = PAGE.replace("SIZE", str(args.size << 20)).replace("DEPTH", str(args.depth))
    standin.route("/", page)
    peaks = {}
    app = None

    def go(req):
        peaks[req.param("name")] = peak_kib(app.pid)
        return harness.Response(200, "", "text/plain")

    standin.route("/go", go)
    standin.route("/told", lambda req: harness.Response(200, "", "text/plain"))
    try:
        desktop = harness.Desktop(home, procs, logs).start()
        standin.start()
        app = harness.App(desktop, procs, args.app, [], logs, "app")
        order = ["small", "large", "deep"]
        told = {}
        for name in order:
            try:
                told[name] = standin.wait_for(
                    lambda r: r.path == "/told" and r.param("name") == name, 120)
            except TimeoutError:
                break
        after = peak_kib(app.pid) if app.returncode is None else 0
        print(f"UI process, peak resident size before the small request: "
              f"{peaks['small'] / 1024:.1f} MiB")
        for i, name in enumerate(order):
            if name not in told:
                print(f"  {name:<6} never answered (the page's web process ended?)")
                continue
            next_peak = peaks.get(order[i + 1], after) if i + 1 < len(order) else after
            print(f"  {name:<6} answered in {float(told[name].param('ms')):9.1f} ms, "
                  f"peak grew {(next_peak - peaks[name]) / 1024:7.1f} MiB: "
                  f"{told[name].param('error') or 'no error'}", flush=True)
        print(f"application still running: {app.returncode is None}")
    finally:
        standin.stop()
        procs.stop_all()
        home.remove()
    print(f"program output: {logs}")


if __name__ == "__main__":
    main()
