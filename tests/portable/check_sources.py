#!/usr/bin/python3
"""Checks that the portable code is built with the Linux-only calls refused.

    check_sources.py --source DIR --build DIR

Every C++ source of url/, shell/core/, shell/plugins/, src/ and config/ that the
build compiles must read cmake/posix_only.hpp first (brivane_portable in
cmake/Portable.cmake), and with the same command a source that names a Linux-only
call must not compile. Reads the build's compile_commands.json."""

import argparse
import json
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

PORTABLE = ("url/", "shell/core/", "shell/plugins/", "src/", "config/")
PROBES = {
    "accept4": "#include <sys/socket.h>\nint f(int s) { return accept4(s, 0, 0, SOCK_CLOEXEC); }\n",
    "MSG_NOSIGNAL": "#include <sys/socket.h>\nint f() { return MSG_NOSIGNAL; }\n",
    "renameat2": "#include <stdio.h>\nint f() { return renameat2(0, \"a\", 0, \"b\", 0); }\n",
    "pthread_getattr_np": "#include <pthread.h>\n"
                          "int f(pthread_attr_t* a) { return pthread_getattr_np(pthread_self(), a); }\n",
}


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--build", required=True, type=Path)
    args = parser.parse_args()
    source = args.source.resolve()
    header = str(source / "cmake" / "posix_only.hpp")

    entries = json.loads((args.build / "compile_commands.json").read_text())
    portable = []
    for entry in entries:
        path = Path(entry["file"]).resolve()
        try:
            relative = path.relative_to(source).as_posix()
        except ValueError:
            continue  # generated
        if relative.startswith(PORTABLE):
            portable.append((relative, entry))
    if not portable:
        print("no portable source in the compile commands", file=sys.stderr)
        return 1

    failures = []
    for relative, entry in portable:
        words = entry.get("arguments") or shlex.split(entry["command"])
        if not any(a == "-include" and b == header for a, b in zip(words, words[1:])):
            failures.append(f"{relative}: built without {header}")

    # The check itself: with a portable source's own command, each probe is refused.
    relative, entry = portable[0]
    words = entry.get("arguments") or shlex.split(entry["command"])
    with tempfile.TemporaryDirectory() as scratch:
        for name, text in PROBES.items():
            probe = Path(scratch) / f"{name}.cpp"
            probe.write_text(text)
            command = [probe.as_posix() if w == entry["file"] else w for w in words]
            command = drop_output([w for w in command if w != "-MD"]) + ["-fsyntax-only"]
            done = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
            if done.returncode == 0 or "poisoned" not in done.stderr:
                failures.append(f"a source naming {name} compiles with the command of {relative}")

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def drop_output(words: list[str]) -> list[str]:
    """The command without what writes files: -o, -MF, -MT and their arguments."""
    out, skip = [], False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT"):
            skip = True
            continue
        out.append(word)
    return out


if __name__ == "__main__":
    sys.exit(main())
