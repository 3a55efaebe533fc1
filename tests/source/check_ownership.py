#!/usr/bin/env python3
"""Fails when code outside shell/glib releases GLib resources by hand.

References, strings, signal handlers and main-loop sources are held by the owning
types of shell/glib (and shell/gtk/webkit_ptr.hpp for WebKit's boxed types), so that
no teardown is written by hand and the order of members does not matter. A deleter
named without a call (`GlibPtr<T, webkit_user_script_unref>`) is not a release by
hand and is allowed.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
SCANNED = ["shell", "src", "config"]
EXEMPT = {ROOT / "shell" / "glib"}
PATTERNS = [
    (re.compile(r"\b\w+_unref\s*\("), "a reference released by hand"),
    (re.compile(r"\bg_free\s*\("), "memory freed by hand"),
    (re.compile(r"\bg_signal_handlers?_disconnect\w*\s*\("), "a signal handler disconnected by hand"),
    (re.compile(r"\bg_source_remove\s*\("), "a main-loop source removed by hand"),
    (re.compile(r"\bg_object_(add|remove)_weak_pointer\s*\("), "a weak pointer kept by hand"),
]
COMMENT = re.compile(r"//.*$")


def scanned_files():
    for top in SCANNED:
        for path in sorted((ROOT / top).rglob("*")):
            if path.suffix not in {".cpp", ".hpp", ".h", ".c"}:
                continue
            if any(exempt in path.parents for exempt in EXEMPT):
                continue
            yield path


def main():
    found = []
    for path in scanned_files():
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            code = COMMENT.sub("", line)
            for pattern, what in PATTERNS:
                if pattern.search(code):
                    found.append(f"{path.relative_to(ROOT)}:{number}: {what}: {line.strip()}")
    for line in found:
        print(line)
    if found:
        print(f"hold these with the owning types of shell/glib instead ({len(found)} places)")
        return 1
    print("no GLib resource is released by hand outside shell/glib")
    return 0


if __name__ == "__main__":
    sys.exit(main())
