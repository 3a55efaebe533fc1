#!/usr/bin/python3
"""Marks copies of a probe executable and checks what the copies report.

    mark_package_kind_test.py <mark_package_kind.py> <probe executable>
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

MARK = None
PROBE = None
UNMARKED = b"SHELL_PACKAGE_KIND_MARK_UNK"


def run_probe(path):
    return subprocess.run([path], check=True, capture_output=True, text=True).stdout.strip()


def mark(path, kind):
    return subprocess.run([sys.executable, MARK, path, kind], capture_output=True, text=True)


class MarkPackageKindTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def copy_probe(self):
        path = os.path.join(self.dir, "probe")
        shutil.copy2(PROBE, path)
        return path

    def test_unmarked_probe_reports_unknown(self):
        self.assertEqual(run_probe(PROBE), "unknown")

    def test_exports_the_marker_symbol(self):
        symbols = subprocess.run(
            ["nm", "-D", "--defined-only", PROBE], check=True, capture_output=True, text=True
        ).stdout
        self.assertIn(" shell_package_kind_marker\n", symbols)

    def test_marked_copy_reports_its_kind(self):
        for kind, name in [("DEB", "deb"), ("RPM", "rpm"), ("APP", "app"), ("MSI", "msi"), ("NSS", "nsis")]:
            with self.subTest(kind=kind):
                path = self.copy_probe()
                result = mark(path, kind)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(run_probe(path), name)
                # Executable still, and only the three letters changed.
                with open(PROBE, "rb") as f:
                    before = f.read()
                with open(path, "rb") as f:
                    after = f.read()
                self.assertEqual(len(before), len(after))
                self.assertEqual(sum(a != b for a, b in zip(before, after)), 3)
        self.assertEqual(run_probe(PROBE), "unknown")

    def test_refuses_files_without_exactly_one_marker(self):
        for name, content in [
            ("none", b"\x7fELF no marker here"),
            ("twice", b"x" + UNMARKED + b"y" + UNMARKED),
            ("already marked", b"SHELL_PACKAGE_KIND_MARK_DEB"),
        ]:
            with self.subTest(name):
                path = os.path.join(self.dir, "file")
                with open(path, "wb") as f:
                    f.write(content)
                result = mark(path, "DEB")
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("marker", result.stderr)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), content)

    def test_refuses_unknown_kinds(self):
        for kind in ["deb", "UNK", "NSIS", "XYZ"]:
            with self.subTest(kind):
                path = self.copy_probe()
                self.assertNotEqual(mark(path, kind).returncode, 0)
                self.assertEqual(run_probe(path), "unknown")


if __name__ == "__main__":
    MARK, PROBE = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    unittest.main()
