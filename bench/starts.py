"""One start of a program under a benchmark's desktop, ended as a user ends it:
what the start-up benchmarks share, on the end-to-end tests' harness (imported
from here as `harness`)."""

import argparse
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
from sign_in_support import RECEIVER_PORT  # noqa: E402


def argument_parser(doc, baseline_required=True):
    """The options every runner takes (the build's targets pass them): the two
    programs, the pause before weighing, and where the figures and output go. A
    runner that can measure against something other than the plain window says
    so with `baseline_required=False` and checks the choice itself."""
    parser = argparse.ArgumentParser(description=doc,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="the loopback build of the application")
    parser.add_argument("--baseline", required=baseline_required,
                        help="the plain GTK + WebKit window")
    parser.add_argument("--settle", type=float, default=1.5,
                        help="seconds between the page's load and weighing (1.5)")
    parser.add_argument("--json", type=Path, help="also write all figures here")
    parser.add_argument("--logs", type=Path, help="folder for the programs' output")
    return parser


class Starts:
    """Starts programs one at a time, each with its output in `logs`."""

    def __init__(self, desktop, procs, logs, settle, env=None):
        self.desktop, self.procs, self.logs = desktop, procs, logs
        self.settle = settle
        # The benchmarks' X server has no compositing manager, where the application
        # chooses WebKit's renderer without DMA-BUF (README, "Drawing"): every program
        # measured is given the same renderer, so that they are compared like with like.
        self.env = dict(env if env is not None else desktop.env,
                        WEBKIT_DISABLE_DMABUF_RENDERER="1")
        self.count = 0

    def once(self, argv, title, measure, then=None):
        """Starts `argv` and returns its figures: `measure(started)` waits for what
        the benchmark times (`started` is time.monotonic() just before exec) and
        returns those figures; then, once the window titled `title` is there and
        `settle` seconds have passed, the PSS and USS of the process tree and its
        number of processes; then what `then()` returns, if given. Last the window
        is closed and the whole tree waited for (`exit_status`)."""
        self.count += 1
        name = f"run-{self.count:03d}"
        # The application's sign-in receiver: the previous start must have let go.
        harness.wait_until(lambda: harness.free_port(RECEIVER_PORT), 30,
                           "the receiver port to be free")
        started = time.monotonic()
        proc = self.procs.spawn(argv, self.env, stdout=self.logs / f"{name}.stdout",
                                stderr=self.logs / f"{name}.stderr")
        try:
            figures = measure(started)
            windows = harness.wait_until(
                lambda: self.desktop.find_windows(f"^{title}$", pid=proc.pid), 60,
                f"the window {title!r}")
            # Let the load finish and the helpers settle before weighing.
            time.sleep(self.settle)
            tree = harness.process_tree(proc.pid)
            memory = [harness.memory_kib(p) for p in tree]
            figures.update(pss_kib=sum(m["pss"] for m in memory),
                           uss_kib=sum(m["uss"] for m in memory), processes=len(tree))
            if then:
                figures.update(then())
            self.desktop.run(["wmctrl", "-i", "-c", windows[0]])
            try:
                figures["exit_status"] = proc.wait(30)
            except Exception:
                figures["exit_status"] = None
            harness.wait_until(lambda: not [p for p in tree if harness.alive(p)], 30,
                               "the process tree to end")
        finally:
            self.procs.stop(proc)
        return figures
