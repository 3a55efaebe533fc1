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
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE = CPACK = BUILD = EXECUTABLE = None
APP_ID = "com.talvent.brivane.desktop"
PREFIX = b"SHELL_PACKAGE_KIND_MARK_"
EXPECTED_FILES = [
    "usr/bin/brivane",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/32x32/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/128x128/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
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
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0"):
            self.assertIn(library, fields["Depends"])

        root = os.path.join(self.dir, "root")
        run("dpkg-deb", "-x", deb, root)
        self.check_tree(root)
        self.assertEqual(marker_letters(os.path.join(root, "usr/bin/brivane")), [b"DEB"])
        # Packaging marks its own staged copy, never the build tree's.
        self.assertEqual(marker_letters(EXECUTABLE), [b"UNK"])


if __name__ == "__main__":
    CMAKE, CPACK, BUILD, EXECUTABLE = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
