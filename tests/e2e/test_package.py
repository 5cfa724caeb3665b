"""cpack -G DEB builds the Debian package from the build folder: its name, control fields and file
list, the board files naming /usr paths, and lintian's verdict (no error) when lintian is there."""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SANITIZED, SOURCE, SPLASH  # noqa: E402

BUILD = os.path.dirname(os.path.abspath(SPLASH))


def run(*command, **kw):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kw)


@unittest.skipIf(shutil.which("cpack") is None or shutil.which("dpkg-deb") is None, "cpack or dpkg-deb is missing")
@unittest.skipIf(SANITIZED, "nobody packages the sanitizer build")
class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="splash-deb-")
        done = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.out)
        if done.returncode != 0:
            raise AssertionError("cpack failed: " + done.stdout + done.stderr)
        version = run(SPLASH, "--version").stdout.split()[-1]
        arch = run("dpkg", "--print-architecture").stdout.strip()
        cls.deb = os.path.join(cls.out, "splashtank_%s_%s.deb" % (version, arch))
        cls.tree = os.path.join(cls.out, "tree")
        if os.path.exists(cls.deb):
            run("dpkg-deb", "-x", cls.deb, cls.tree)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def at(self, path):
        return os.path.join(self.tree, path.lstrip("/"))

    def text(self, path):
        with open(self.at(path), encoding="utf-8") as f:
            return f.read()

    def test_named_and_described_for_apt(self):
        self.assertTrue(os.path.exists(self.deb), os.listdir(self.out))
        fields = {}
        for line in run("dpkg-deb", "-f", self.deb).stdout.splitlines():
            if not line.startswith(" "):
                key, _, value = line.partition(": ")
                fields[key] = value
        self.assertEqual(fields["Package"], "splashtank")
        self.assertEqual(fields["Section"], "games")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@<>]+@[^@<>]+>$")
        self.assertTrue(fields["Description"])
        # Worked out from the programs' own libraries.
        for library in ("libc6", "libncursesw6", "libstdc++6"):
            self.assertIn(library + " ", fields["Depends"])

    def test_holds_everything_in_the_debian_places(self):
        files = []
        for folder, _, names in os.walk(self.tree):
            files += [os.path.relpath(os.path.join(folder, n), self.tree) for n in names]
        self.assertTrue(files)
        self.assertEqual([f for f in files if not f.startswith("usr/")], [])
        for program in ("splash", "spledit", "splash-attach"):
            self.assertTrue(os.access(self.at("/usr/bin/" + program), os.X_OK), program)
        for page in ("man6/splash.6", "man6/spledit.6", "man1/splash-attach.1"):
            with gzip.open(self.at("/usr/share/man/%s.gz" % page), "rb") as f, \
                    open(os.path.join(SOURCE, "man", os.path.basename(page)), "rb") as source:
                self.assertEqual(f.read(), source.read(), page)
            self.assertFalse(os.path.exists(self.at("/usr/share/man/" + page)), page)
        doc = "/usr/share/doc/splashtank/"
        self.assertIn("Copyright:", self.text(doc + "copyright"))
        for name in ["README.md"] + os.listdir(os.path.join(SOURCE, "docs")):
            self.assertTrue(os.path.isfile(self.at(doc + name)), name)
        for name in os.listdir(os.path.join(SOURCE, "sample")):
            self.assertTrue(os.path.isfile(self.at("/usr/share/splashtank/sample/" + name)), name)
        boards = "/usr/share/splashtank/boards/"
        for name in os.listdir(os.path.join(SOURCE, "boards")):
            self.assertNotIn("/usr/local", self.text(boards + name), name)
            self.assertEqual(os.access(self.at(boards + name), os.X_OK),
                             os.access(os.path.join(SOURCE, "boards", name), os.X_OK), name)
        self.assertIn("exec /usr/bin/splash ", self.text(boards + "splash-stdio"))
        self.assertIn("ExecStart=/usr/share/splashtank/boards/splash-inetd", self.text(boards + "splash@.service"))
        self.assertIn(" /usr/share/splashtank/boards/splash-inetd ", self.text(boards + "inetd.conf"))

    @unittest.skipIf(shutil.which("lintian") is None, "lintian is not installed")
    def test_lintian_finds_no_error(self):
        done = run("lintian", "--no-cfg", self.deb)
        errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
