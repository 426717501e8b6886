#!/usr/bin/env python3
"""Builds the Debian package with cpack into a temporary folder and checks it as dpkg sees it.

usage: check_package.py BUILD_DIR PROJECT_VERSION CPACK
"""
import glob
import os
import re
import shutil
import sys
import tempfile
import unittest

from support import APP_ID, ICON_SIZES, PROGRAMS, headless_env, run, version_pattern

BUILD_DIR, PROJECT_VERSION, CPACK = sys.argv[1], sys.argv[2], sys.argv[3]

# What dpkg-shlibdeps finds the programs linked with, and the window system plug-ins that Qt
# loads at run time.
DEPENDED_ON = ["libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libqt6serialport6",
               "libstdc++6", "libc6", "qt6-qpa-plugins"]


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="probar-deb.")
        result = run([CPACK, "-G", "DEB", "-B", cls.folder, "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake")])
        if result.returncode != 0:
            raise RuntimeError("cpack failed:\n" + result.stdout + result.stderr)
        cls.packages = glob.glob(os.path.join(cls.folder, "*.deb"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def package(self):
        self.assertEqual(len(self.packages), 1, self.packages)
        return self.packages[0]

    def test_file_name_carries_the_programs_version(self):
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        name = os.path.basename(self.package())
        self.assertRegex(name, r"^cd-probar_%s\.[0-9]+_%s\.deb$" % (re.escape(PROJECT_VERSION), arch))

    def test_control_fields(self):
        info = run(["dpkg-deb", "--info", self.package()]).stdout
        fields = dict(re.findall(r"^ ([A-Za-z-]+): (.*)$", info, re.M))
        self.assertEqual(fields.get("Package"), "cd-probar")
        self.assertEqual(fields.get("Section"), "electronics")
        self.assertRegex(fields.get("Maintainer", ""), r"^.+ <[^ >]+@[^ >]+>$")
        self.assertRegex(fields.get("Version", ""), r"^%s\.[0-9]+$" % re.escape(PROJECT_VERSION))
        self.assertNotIn("Homepage", fields)
        depends = [d.split()[0] for d in fields.get("Depends", "").split(", ")]
        for package in DEPENDED_ON:
            self.assertIn(package, depends)

    def test_contents(self):
        listing = run(["dpkg-deb", "--contents", self.package()]).stdout
        paths = {line.split()[-1] for line in listing.splitlines()}
        expected = ["./usr/bin/" + p for p in PROGRAMS]
        expected += ["./usr/share/man/man1/%s.1.gz" % p for p in PROGRAMS]
        expected += ["./usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in ICON_SIZES]
        expected += [
            "./usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
            "./usr/share/applications/%s.desktop" % APP_ID,
            "./usr/share/metainfo/%s.metainfo.xml" % APP_ID,
            "./usr/share/cd-probar/wireshark/qlink.lua",
            "./usr/share/cd-probar/sample-firmware/K31-A.a90",
        ]
        for path in expected:
            self.assertIn(path, paths)
        self.assertEqual(sorted(p for p in paths if p.startswith("./usr/bin/") and p != "./usr/bin/"),
                         sorted("./usr/bin/" + p for p in PROGRAMS))

    def test_extracted_program_runs(self):
        root = os.path.join(self.folder, "root")
        result = run(["dpkg-deb", "-x", self.package(), root])
        self.assertEqual(result.returncode, 0, result.stderr)
        result = run([os.path.join(root, "usr", "bin", "cd-probar"), "--version"], env=headless_env())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, version_pattern("cd-probar", PROJECT_VERSION))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
