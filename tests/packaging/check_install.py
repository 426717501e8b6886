#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks what a user gets there.

usage: check_install.py BUILD_DIR PROJECT_VERSION
"""
import gzip
import os
import shutil
import struct
import sys
import tempfile
import unittest

from support import APP_ID, ICON_SIZES, PROGRAMS, headless_env, run, version_pattern

BUILD_DIR, PROJECT_VERSION = sys.argv[1], sys.argv[2]

# An option of each program that its man page must describe, as help2man writes it.
MAN_OPTIONS = {
    "cd-probar": "\\fB\\-\\-version\\fR",
    "qlink-sim": "\\fB\\-\\-pty\\fR",
    "qlink-flash": "\\fB\\-\\-firmware\\fR",
    "qlink-capture": "\\fB\\-\\-duration\\fR",
}
SAMPLE_FIRMWARE = ["K10-A.a90", "K11-B.a90", "K12-C.a90", "K31-A.a90", "K40-D.a90"]


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is no PNG" % path
    return struct.unpack(">II", head[16:24])


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="probar-install.")
        result = run(["cmake", "--install", BUILD_DIR, "--prefix", cls.prefix])
        if result.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + result.stdout + result.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_bin_holds_the_programs_and_nothing_else(self):
        self.assertEqual(sorted(os.listdir(self.path("bin"))), sorted(PROGRAMS))
        for program in PROGRAMS:
            self.assertTrue(os.access(self.path("bin", program), os.X_OK), program)

    def test_desktop_entry_is_valid_and_starts_the_program(self):
        entry = self.path("share", "applications", APP_ID + ".desktop")
        result = run(["desktop-file-validate", entry])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        keys = dict(line.split("=", 1) for line in read_text(entry).splitlines() if "=" in line)
        self.assertEqual(keys.get("Type"), "Application")
        self.assertEqual(keys.get("Exec"), "cd-probar")
        self.assertEqual(keys.get("Icon"), APP_ID)
        # The validator lets an entry without categories pass, but menus file it nowhere.
        self.assertIn("Development", keys.get("Categories", "").split(";"))

    def test_icon_in_every_size(self):
        self.assertTrue(os.path.isfile(self.path("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg")))
        for size in ICON_SIZES:
            with self.subTest(size=size):
                png = self.path("share", "icons", "hicolor", "%dx%d" % (size, size), "apps", APP_ID + ".png")
                self.assertEqual(png_size(png), (size, size))

    def test_metainfo_is_valid(self):
        metainfo = self.path("share", "metainfo", APP_ID + ".metainfo.xml")
        result = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        text = read_text(metainfo)
        self.assertIn("<id>%s</id>" % APP_ID, text)
        self.assertIn('<launchable type="desktop-id">%s.desktop</launchable>' % APP_ID, text)

    def test_man_page_for_every_program(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                with gzip.open(self.path("share", "man", "man1", program + ".1.gz"), "rt", encoding="utf-8") as f:
                    page = f.read()
                self.assertIn('.TH %s "1"' % program.upper(), page)
                self.assertIn("\n%s \\- " % program, page)  # the NAME line
                self.assertIn(".SH SYNOPSIS\n.B %s\n" % program, page)  # from the help's "Usage:" line
                self.assertIn(MAN_OPTIONS[program], page)

    def test_wireshark_dissector_and_sample_firmware(self):
        self.assertTrue(os.path.isfile(self.path("share", "cd-probar", "wireshark", "qlink.lua")))
        self.assertEqual(sorted(os.listdir(self.path("share", "cd-probar", "sample-firmware"))), SAMPLE_FIRMWARE)

    def test_every_program_tells_its_version_without_a_display(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                result = run([self.path("bin", program), "--version"], env=headless_env())
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout, version_pattern(program, PROJECT_VERSION))

    def test_help_without_a_display(self):
        result = run([self.path("bin", "cd-probar"), "--help"], env=headless_env())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("Usage: cd-probar [options]\n"), result.stdout)
        self.assertIn("--version", result.stdout)

    def test_unknown_option_is_an_error_after_qt_took_its_own(self):
        # Without a display the program gets as far as QApplication only when -platform reaches it.
        result = run([self.path("bin", "cd-probar"), "-platform", "offscreen", "--bogus"], env=headless_env())
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("cd-probar: Unknown option 'bogus'.", result.stderr)
        self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
