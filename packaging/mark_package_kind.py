#!/usr/bin/python3
"""Writes the package kind into a packaged copy of an executable.

    mark_package_kind.py <executable> <KIND>

The executable carries the marker text PREFIX + "UNK" exactly once; this replaces
those three letters with KIND in place. Anything other than exactly one occurrence
means the file is not the executable we think it is, so it fails without writing.
"""

import sys

PREFIX = b"SHELL_PACKAGE_KIND_MARK_"
UNMARKED = PREFIX + b"UNK"
KINDS = (b"DEB", b"RPM", b"APP", b"MSI", b"NSS")


def mark(path, kind):
    if kind not in KINDS:
        raise SystemExit(f"mark_package_kind: unknown kind {kind.decode(errors='replace')!r}")
    with open(path, "r+b") as f:
        data = f.read()
        count = data.count(UNMARKED)
        if count != 1:
            raise SystemExit(
                f"mark_package_kind: {path}: expected the marker once, found it {count} times"
            )
        f.seek(data.index(UNMARKED) + len(PREFIX))
        f.write(kind)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit("usage: mark_package_kind.py <executable> <KIND>")
    mark(sys.argv[1], sys.argv[2].encode())
