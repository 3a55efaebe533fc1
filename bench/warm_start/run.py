#!/usr/bin/python3
"""Cold and warm starts of the application against a plain WebKitGTK window
with the default cache model, on a realistic stand-in web application
(webapp.py: an index page to revalidate, a 3 MB script, a 400 KB style sheet,
a font and ten images marked immutable, each response delayed, about 2 MB/s).

Under one Xvfb + openbox + D-Bus session, for each delay, several rounds; in
each round the two programs take turns (which goes first alternates), and
each makes a cold start (its website data and cache removed) then warm
starts. Measured for every start:

  - time from exec to the first request, and to the index page's load event
    reaching the stand-in, and the time between the two: the page's own
    loading, apart from the start of the processes, whose spread is largest;
  - requests and bytes the stand-in served up to then;
  - the PSS of the process tree once loaded;
on the first warm start of each round (with two warm starts or more), a reload
the page asks for as soon as it has loaded, the first thing a user does after
the load: how long it took in the page (from asking to the load event); and on
the last warm start of each round, Back from a second page: whether the page
came from the back/forward cache (pageshow persisted), how long it took in the
page, and how many requests it made.

Prints medians and the ratios application / plain window, with a 95 %
bootstrap interval for the ratios of times and memory: the run-to-run spread
of a start is several per cent, and the interval says whether a ratio is
told apart from 1. Runs by hand:

  bench/warm_start/run.py --app build/default/src/brivane-e2e \\
                          --baseline build/default/bench/startup/bench_startup_baseline

With --against-app OTHER, another build of the application (of an earlier
commit, say) takes the plain window's place, and the ratios read application /
other build: a change to the application is then measured against the same
program without it, in the same rounds. --baseline is then not needed.
"""

import json
import random
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = Path(__file__).resolve().parent
sys.path[:0] = [str(HERE.parent), str(HERE)]
from starts import Starts, argument_parser, harness  # noqa: E402
import webapp  # noqa: E402


class Runner:
    def __init__(self, starts, app, home, pristine):
        self.starts, self.app, self.home = starts, app, home
        self.pristine = pristine

    def forget_everything(self):
        """A cold start: both programs' website data and caches removed."""
        for folder in (self.home.data, self.home.cache):
            for entry in folder.iterdir():
                if entry not in self.pristine:
                    shutil.rmtree(entry, ignore_errors=True)

    def once(self, argv, title, back=False, reload=False):
        self.app.clear()
        if reload:
            self.app.reload_at_once()

        def measure(started):
            loaded, _ = self.app.wait_report(
                lambda d: d["page"] == "index" and d["event"] == "load", 120, after=started)
            served = [s for s in self.app.served() if s.time <= loaded]
            first = min(s.time for s in served)
            return {"load_ms": (loaded - started) * 1000, "requests": len(served),
                    "first_ms": (first - started) * 1000,
                    "page_ms": (loaded - first) * 1000,
                    "bytes": sum(s.bytes for s in served),
                    "revalidated": sum(1 for s in served if s.status == 304)}
        then = self.back if back else self.reloaded if reload else None
        return self.starts.once(argv, title, measure, then=then)

    def reloaded(self):
        """The reload the index page made as soon as it had loaded."""
        _, data = self.app.wait_report(
            lambda d: d["page"] == "index" and d["event"] == "load" and
            d.get("reload_ms") is not None, 60)
        return {"reload_ms": data["reload_ms"]}

    def back(self):
        """Second page, then Back (the second page goes back by itself)."""
        asked = time.monotonic()
        self.app.go_second()
        second, data = self.app.wait_report(
            lambda d: d["page"] == "second" and d["event"] == "load", 60, after=asked)
        second_requests = [s for s in self.app.served() if asked <= s.time <= second]
        _, shown = self.app.wait_report(
            lambda d: d["page"] == "index" and d["event"] == "pageshow" and
            d.get("back_ms") is not None, 60, after=second)
        back_requests = [s for s in self.app.served() if s.time > second]
        return {"second_ms": data["since_origin"], "second_requests": len(second_requests),
                "back_ms": shown["back_ms"], "back_persisted": shown["persisted"],
                "back_requests": len(back_requests)}


def ratio_interval(base, app, resamples=4000):
    """A 95 % bootstrap interval for median(app) / median(base). The two lists are
    paired: their i-th starts ran in the same round, one after the other, so a
    resample keeps pairs together and the machine's drift from round to round
    stays out of the ratio. None with fewer than five pairs."""
    pairs = list(zip(base, app))
    if len(pairs) < 5:
        return None
    draw = random.Random(len(pairs))  # the same figures give the same interval
    ratios = []
    for _ in range(resamples):
        sample = [pairs[draw.randrange(len(pairs))] for _ in pairs]
        b = statistics.median(p[0] for p in sample)
        if b:
            ratios.append(statistics.median(p[1] for p in sample) / b)
    ratios.sort()
    return ratios[int(0.025 * len(ratios))], ratios[int(0.975 * len(ratios)) - 1]


def summarise(results, kinds, delay):
    rows = [("cold: first request (ms)", "cold", "first_ms"),
            ("cold: load event (ms)", "cold", "load_ms"),
            ("cold: request to load (ms)", "cold", "page_ms"),
            ("cold: requests", "cold", "requests"),
            ("cold: bytes (KiB)", "cold", "bytes"),
            ("warm: first request (ms)", "warm", "first_ms"),
            ("warm: load event (ms)", "warm", "load_ms"),
            ("warm: request to load (ms)", "warm", "page_ms"),
            ("warm: requests", "warm", "requests"),
            ("warm: bytes (KiB)", "warm", "bytes"),
            ("warm: PSS (MiB)", "warm", "pss_kib"),
            ("reload at once (ms, in page)", "reload", "reload_ms"),
            ("second page (ms, in page)", "back", "second_ms"),
            ("second page: requests", "back", "second_requests"),
            ("Back (ms, in page)", "back", "back_ms"),
            ("Back: requests", "back", "back_requests")]
    scale = {"bytes": 1 / 1024, "pss_kib": 1 / 1024}
    with_interval = {"first_ms", "load_ms", "page_ms", "second_ms", "back_ms", "pss_kib",
                     "reload_ms"}
    base, app = kinds
    print(f"\n{delay * 1000:.0f} ms per response, medians (95 % interval of the ratio):")
    print(f"  {'':<28}{base:>12}{app:>14}{'ratio':>8}")
    summary = {}
    for label, phase, key in rows:
        values = {k: [r[key] for r in results[k][phase] if key in r] for k in kinds}
        if not all(values.values()):
            continue
        med = {k: statistics.median(v) for k, v in values.items()}
        ratio = med[app] / med[base] if med[base] else float("nan")
        summary[f"{phase}.{key}"] = dict(med, ratio=ratio)
        s = scale.get(key, 1)
        line = f"  {label:<28}{med[base] * s:>12.1f}{med[app] * s:>14.1f}{ratio:>8.3f}"
        if key in with_interval:
            interval = ratio_interval(values[base], values[app])
            if interval:
                summary[f"{phase}.{key}"]["interval"] = interval
                line += f"  [{interval[0]:.3f}, {interval[1]:.3f}]"
        print(line)
    for k in kinds:
        persisted = [r["back_persisted"] for r in results[k]["back"]]
        print(f"  Back from the back/forward cache, {k}: {sum(persisted)} of {len(persisted)}")
    return summary


def main():
    parser = argument_parser(__doc__, baseline_required=False)
    parser.add_argument("--rounds", type=int, default=5, help="rounds per delay (5)")
    parser.add_argument("--warm", type=int, default=2, help="warm starts per round (2)")
    parser.add_argument("--delays", default="50,150", help="ms before each response (50,150)")
    parser.add_argument("--rate", type=float, default=2_000_000, help="bytes per second (2e6)")
    parser.add_argument("--language", help="the desktop's language list, e.g. fr_FR (none: C)")
    parser.add_argument("--against-app", metavar="OTHER",
                        help="another build of the application in the plain window's place")
    args = parser.parse_args()
    if args.against_app is None and args.baseline is None:
        parser.error("--baseline is needed unless --against-app names the other program")

    logs = args.logs or Path(tempfile.mkdtemp(prefix="brivane-bench-logs-"))
    logs.mkdir(parents=True, exist_ok=True)
    home = harness.Home()
    procs = harness.Processes(home.root)
    kinds = {
        "plain": ([args.baseline, harness.ORIGIN + "/"], "Baseline"),
        "application": ([args.app], harness.WINDOW_TITLE),
    }
    if args.against_app:
        kinds = {"other build": ([args.against_app], harness.WINDOW_TITLE),
                 "application": kinds["application"]}
    figures = {}
    app = None
    try:
        desktop = harness.Desktop(home, procs, logs).start()
        # What is in the XDG data and cache folders before either program ran.
        pristine = {p for d in (home.data, home.cache) for p in d.iterdir()}
        for delay_ms in (float(d) for d in args.delays.split(",")):
            delay = delay_ms / 1000
            app = webapp.WebApp(harness.STANDIN_HOST, harness.STANDIN_PORT,
                                delay=(delay, delay), rate=args.rate).start()
            env = dict(desktop.env, **({"LANGUAGE": args.language} if args.language else {}))
            runner = Runner(Starts(desktop, procs, logs, args.settle, env), app, home, pristine)
            results = {k: {"cold": [], "warm": [], "back": [], "reload": []} for k in kinds}
            for i in range(args.rounds):
                order = list(kinds) if i % 2 == 0 else list(reversed(kinds))
                for kind in order:
                    argv, title = kinds[kind]
                    runner.forget_everything()
                    cold = runner.once(argv, title)
                    results[kind]["cold"].append(cold)
                    line = [f"cold {cold['load_ms']:7.0f} ms {cold['requests']:2d} req"]
                    for w in range(args.warm):
                        last = w == args.warm - 1
                        reload = w == 0 and not last
                        warm = runner.once(argv, title, back=last, reload=reload)
                        results[kind]["warm"].append(warm)
                        if last:
                            results[kind]["back"].append(warm)
                        if reload:
                            results[kind]["reload"].append(warm)
                        line.append(f"warm {warm['load_ms']:6.0f} ms {warm['requests']:2d} req "
                                    f"{warm['bytes'] / 1024:6.1f} KiB")
                        if reload:
                            line.append(f"reload {warm['reload_ms']:5.0f} ms")
                    line.append(f"back {warm['back_ms']:5.0f} ms persisted "
                                f"{warm['back_persisted']} {warm['back_requests']} req")
                    print(f"  {delay_ms:.0f} ms round {i + 1} {kind:<11} " + ", ".join(line),
                          flush=True)
            figures[f"{delay_ms:.0f}"] = {"summary": summarise(results, list(kinds), delay),
                                          "results": results}
            app.stop()
            app = None
    finally:
        if app:
            app.stop()
        procs.stop_all()
        home.remove()
    if args.json:
        args.json.parent.mkdir(parents=True, exist_ok=True)
        args.json.write_text(json.dumps(figures, indent=2))
        print(f"figures: {args.json}")
    print(f"program output: {logs}")


if __name__ == "__main__":
    main()
