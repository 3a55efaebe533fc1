#!/usr/bin/python3
"""Checks the macOS bundle's property list: well formed, with the bundle's values."""

import plistlib
import sys
import unittest

PLIST_PATH = None

EXPECTED = {
    "CFBundleIdentifier": "com.talvent.brivane.desktop",
    "CFBundleName": "Brivane",
    "CFBundleDisplayName": "Brivane",
    "CFBundleShortVersionString": "0.1.0",
    "CFBundleVersion": "0.1.0",
    "CFBundleExecutable": "brivane",
    "CFBundleIconFile": "icon.icns",
    "CFBundlePackageType": "APPL",
    "LSMinimumSystemVersion": "10.13",
    "NSHighResolutionCapable": True,
}


class InfoPlistTest(unittest.TestCase):
    def setUp(self):
        with open(PLIST_PATH, "rb") as f:
            self.plist = plistlib.load(f, fmt=plistlib.FMT_XML)

    def test_values(self):
        for key, value in EXPECTED.items():
            with self.subTest(key=key):
                self.assertIn(key, self.plist)
                self.assertEqual(self.plist[key], value)
                self.assertIs(type(self.plist[key]), type(value))

    def test_declares_the_url_scheme(self):
        self.assertEqual(
            self.plist["CFBundleURLTypes"],
            [{"CFBundleURLName": "com.talvent.brivane.desktop", "CFBundleURLSchemes": ["brivane"]}],
        )


if __name__ == "__main__":
    PLIST_PATH = sys.argv.pop(1)
    unittest.main()
