#!/usr/bin/python3
"""The stand-in web application as a program, for the demo and for trying
the application by hand:

    tests/e2e/standin.py [--port 47380] [--log FILE] [--sign-in TOKEN]

It serves the same default pages as in the tests ("/" reports the desktop
flag to "/report") and prints one line per request to the log (or standard
output). With --sign-in, "/" is instead a page with one big link to
/desktop-login, which sends the browser on to the sign-in receiver with TOKEN.
It runs until interrupted or terminated."""

import argparse
import json
import signal
import sys
import threading
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
import sign_in_support  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default=harness.STANDIN_HOST)
    parser.add_argument("--port", type=int, default=harness.STANDIN_PORT)
    parser.add_argument("--log", type=Path, help="append one JSON line per request here")
    parser.add_argument("--sign-in", metavar="TOKEN",
                        help="serve a sign-in that ends with this token")
    parser.add_argument("--session", default="demo",
                        help="the session named in the /desktop-login link")
    args = parser.parse_args()

    out = open(args.log, "a", buffering=1) if args.log else sys.stdout
    lock = threading.Lock()

    def log(req):
        with lock:
            out.write(json.dumps(req.to_json()) + "\n")
            out.flush()

    server = harness.StandIn(args.host, args.port)
    server.on_request = log
    if args.sign_in is not None:
        sign_in_support.install(server, session=args.session, token=args.sign_in,
                                automatic=False)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    server.start()
    print(f"stand-in web application on {server.origin}", file=sys.stderr, flush=True)
    stop.wait()
    server.stop()


if __name__ == "__main__":
    main()
