#!/usr/bin/python3
"""Installs and packages the built project and inspects the results.

    check_package.py <cmake> <cpack> <build dir> <built executable>

The installed tree and the .deb must hold the executable, the desktop entry, the
metainfo and the icons under the names the desktop entry uses. Only the packaged
executable carries the package kind; the build tree's and the installed one stay
unmarked.
"""

import configparser
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE = CPACK = BUILD = EXECUTABLE = None
HARDENED = True  # whether the build was made with the hardening flags
APP_ID = "com.talvent.brivane.desktop"
PREFIX = b"SHELL_PACKAGE_KIND_MARK_"
EXPECTED_FILES = [
    "usr/bin/brivane",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/dbus-1/services/{APP_ID}.service",
    "usr/share/locale/fr/LC_MESSAGES/brivane-desktop.mo",
    f"usr/share/icons/hicolor/32x32/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/128x128/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "usr/share/doc/brivane-desktop/copyright",
    "usr/share/doc/brivane-desktop/changelog.gz",
    "usr/share/man/man1/brivane.1.gz",
]


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def marker_letters(path):
    """The letters of every marker text in the file, one entry per occurrence."""
    with open(path, "rb") as f:
        data = f.read()
    found = []
    for letters in (b"UNK", b"DEB", b"RPM", b"APP", b"MSI", b"NSS"):
        found += [letters] * data.count(PREFIX + letters)
    return found


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


def lintian_findings(deb):
    """lintian's errors and warnings on the package, one line each ("E: ..." / "W: ...")."""
    out = subprocess.run(["lintian", "--no-cfg", "--tag-display-limit", "0", deb],
                         capture_output=True, text=True)
    if out.returncode not in (0, 1):
        raise AssertionError(f"lintian did not run: {out.stderr}")
    return [line for line in out.stdout.splitlines() if line[:2] in ("E:", "W:")]


def hardening_gaps(executable):
    """What the executable lacks of relro, bind-now, PIE, stack protector and fortify."""
    dynamic = run("readelf", "-W", "--dynamic", executable)
    headers = run("readelf", "-W", "--file-header", "--program-headers", executable)
    symbols = run("readelf", "-W", "--dyn-syms", executable)
    gaps = []
    if "GNU_RELRO" not in headers:
        gaps.append("relro")
    if not re.search(r"\(FLAGS\)\s+BIND_NOW|\(FLAGS_1\).*\bNOW\b", dynamic):
        gaps.append("bind-now")
    if "DYN (" not in headers:
        gaps.append("pie")
    if "__stack_chk_fail" not in symbols:
        gaps.append("stack protector")
    if not re.search(r"__\w+_chk\b", symbols.replace("__stack_chk_fail", "")):
        gaps.append("fortify")
    return gaps


class PackageTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def check_tree(self, root):
        for path in EXPECTED_FILES:
            self.assertTrue(os.path.isfile(os.path.join(root, path)), path)
        self.assertTrue(os.access(os.path.join(root, "usr/bin/brivane"), os.X_OK))
        for size in (32, 128, 256):
            icon = f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
            self.assertEqual(png_size(os.path.join(root, icon)), (size, size), icon)

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(root, f"usr/share/applications/{APP_ID}.desktop"))
        desktop = entry["Desktop Entry"]
        # The entry must name what was installed: its program and its icon.
        self.assertEqual(desktop["Exec"], "brivane %u")
        self.assertEqual(desktop["Icon"], APP_ID)
        self.assertIn("x-scheme-handler/brivane;", desktop["MimeType"])
        # The bus starts the installed program for the entry, which says so.
        self.assertEqual(desktop["DBusActivatable"], "true")
        service = configparser.ConfigParser(interpolation=None)
        service.optionxform = str
        service.read(os.path.join(root, f"usr/share/dbus-1/services/{APP_ID}.service"))
        self.assertEqual(dict(service["D-BUS Service"]),
                         {"Name": APP_ID, "Exec": "/usr/bin/brivane --gapplication-service"})

    def test_install(self):
        root = os.path.join(self.dir, "root")
        run(CMAKE, "--install", BUILD, "--prefix", "/usr", env=dict(os.environ, DESTDIR=root))
        self.check_tree(root)
        self.assertEqual(marker_letters(os.path.join(root, "usr/bin/brivane")), [b"UNK"])

    def test_deb(self):
        out = os.path.join(self.dir, "out")
        run(CPACK, "-G", "DEB", "-B", out, "--config", os.path.join(BUILD, "CPackConfig.cmake"))
        debs = glob.glob(os.path.join(out, "*.deb"))
        self.assertEqual([os.path.basename(d) for d in debs], ["brivane-desktop_0.1.0_amd64.deb"])
        deb = debs[0]

        fields = {}
        for line in run("dpkg-deb", "-f", deb).splitlines():
            if not line.startswith(" "):
                name, _, value = line.partition(": ")
                fields[name] = value
        self.assertEqual(fields["Package"], "brivane-desktop")
        self.assertEqual(fields["Version"], "0.1.0")
        self.assertEqual(fields["Section"], "web")
        depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
        for package in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0",
                        # the web content sandbox
                        "bubblewrap", "xdg-dbus-proxy"):
            self.assertIn(package, depends)

        root = os.path.join(self.dir, "root")
        run("dpkg-deb", "-x", deb, root)
        self.check_tree(root)
        self.assertEqual(marker_letters(os.path.join(root, "usr/bin/brivane")), [b"DEB"])
        # Packaging marks its own staged copy, never the build tree's.
        self.assertEqual(marker_letters(EXECUTABLE), [b"UNK"])

        # Sanitizer and other Debug builds go without the flags on purpose; what ships
        # is an optimised build.
        if HARDENED:
            self.assertEqual(hardening_gaps(os.path.join(root, "usr/bin/brivane")), [])
        with gzip.open(os.path.join(root, "usr/share/doc/brivane-desktop/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith("brivane-desktop (0.1.0) "))
        self.assertEqual(lintian_findings(deb), [])


if __name__ == "__main__":
    CMAKE, CPACK, BUILD, EXECUTABLE, hardened = sys.argv[1:6]
    HARDENED = hardened == "ON"
    del sys.argv[1:6]
    unittest.main()
