#!/usr/bin/python3
"""Start-up time and memory of the application against a minimal GTK +
WebKitGTK program showing the same page.

Under one Xvfb + openbox + D-Bus session, runs the baseline and the
application alternately, N times each, and measures for every run:

  - time from exec to the stand-in web application receiving the start page's
    first request, and to the page's own report from the top of its <head>;
  - the proportional set size (PSS) of the whole process tree (UI process and
    the web engine's helpers) once the page has loaded.

Both confine their web process with WebKit's sandbox; --without-sandbox runs
both without it. It prints medians and the ratios application / baseline. Runs
by hand:

  bench/startup/run.py --app build/default/src/brivane-e2e \\
                       --baseline build/default/bench/startup/bench_startup_baseline
"""

import json
import statistics
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from starts import Starts, argument_parser, harness  # noqa: E402

GOAL = 1.05


def once(starts, standin, argv, title):
    standin.clear()

    def measure(started):
        first = standin.wait_for(lambda r: r.path == "/", 60, after=started)
        report = standin.wait_report("root", 60, after=started)
        return {"first_request_ms": (first.time - started) * 1000,
                "report_ms": (report.time - started) * 1000}
    return starts.once(argv, title, measure)


def main():
    parser = argument_parser(__doc__)
    parser.add_argument("--runs", type=int, default=15, help="measured runs of each (15)")
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured runs of each first (1)")
    parser.add_argument("--without-sandbox", action="store_true",
                        help="run both with WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1")
    args = parser.parse_args()

    logs = args.logs or Path(tempfile.mkdtemp(prefix="brivane-bench-logs-"))
    logs.mkdir(parents=True, exist_ok=True)
    home = harness.Home()
    procs = harness.Processes(home.root)
    standin = harness.StandIn()
    kinds = {
        "baseline": ([args.baseline, harness.ORIGIN + "/"], "Baseline"),
        "application": ([args.app], harness.WINDOW_TITLE),
    }
    results = {k: [] for k in kinds}
    try:
        desktop = harness.Desktop(home, procs, logs).start()
        if args.without_sandbox:
            desktop.env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
        standin.start()
        starts = Starts(desktop, procs, logs, args.settle)
        for _ in range(args.warmup):
            for kind, (argv, title) in kinds.items():
                once(starts, standin, argv, title)
        for i in range(args.runs):
            # Alternate which goes first so neither always runs on a cooler cache.
            order = list(kinds) if i % 2 == 0 else list(reversed(kinds))
            for kind in order:
                argv, title = kinds[kind]
                results[kind].append(once(starts, standin, argv, title))
                print(f"  {kind:<11} run {i + 1:>2}: first request "
                      f"{results[kind][-1]['first_request_ms']:7.1f} ms, report "
                      f"{results[kind][-1]['report_ms']:7.1f} ms, PSS "
                      f"{results[kind][-1]['pss_kib'] / 1024:6.1f} MiB, USS "
                      f"{results[kind][-1]['uss_kib'] / 1024:6.1f} MiB "
                      f"({results[kind][-1]['processes']} processes)", flush=True)
    finally:
        standin.stop()
        procs.stop_all()
        home.remove()

    rows = [("first request (ms)", "first_request_ms", 1),
            ("page report (ms)", "report_ms", 1),
            ("PSS of tree (MiB)", "pss_kib", 1 / 1024),
            ("USS of tree (MiB)", "uss_kib", 1 / 1024)]
    summary = {}
    print(f"\nstart-up, {args.runs} runs each, medians:")
    print(f"  {'':<20}{'baseline':>12}{'application':>14}{'ratio':>8}"
          f"   spread (min-max) baseline | application")
    for label, key, scale in rows:
        base = statistics.median(r[key] for r in results["baseline"])
        app = statistics.median(r[key] for r in results["application"])
        ratio = app / base if base else float("inf")
        summary[key] = {"baseline": base, "application": app, "ratio": ratio}
        spread = " | ".join(
            f"{min(r[key] for r in results[k]) * scale:.1f}-"
            f"{max(r[key] for r in results[k]) * scale:.1f}" for k in ("baseline", "application"))
        print(f"  {label:<20}{base * scale:>12.1f}{app * scale:>14.1f}{ratio:>8.3f}   {spread}")
    # USS is shown for reading PSS on a busy machine (other processes mapping
    # the same libraries lower everyone's PSS); the goal is on the first three.
    ratios = {k: v["ratio"] for k, v in summary.items() if k != "uss_kib"}
    met = all(r <= GOAL for r in ratios.values())
    print(f"goal (every ratio at most {GOAL}): {'met' if met else 'not met'}")
    if args.json:
        args.json.parent.mkdir(parents=True, exist_ok=True)
        args.json.write_text(json.dumps({"runs": args.runs, "summary": summary,
                                         "results": results, "goal": GOAL, "met": met},
                                        indent=2))
        print(f"figures: {args.json}")
    print(f"program output: {logs}")


if __name__ == "__main__":
    main()
