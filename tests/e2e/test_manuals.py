"""--help and --version of the three programs, and their manual pages: rendered without a
warning, naming every option and setting that --help names, with the same version."""

import os
import re
import shutil
import subprocess
import unittest

SPLASH = os.environ.get("SPLASH_BIN", "build/splash")
SPLEDIT = os.environ.get("SPLEDIT_BIN", "build/spledit")
ATTACH = os.path.join(os.path.dirname(SPLASH), "splash-attach")
SOURCE = os.environ.get("SPLASH_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
MAN = os.path.join(SOURCE, "man")

PROGRAMS = [  # program, binary, manual page
    ("splash", SPLASH, "splash.6"),
    ("spledit", SPLEDIT, "spledit.6"),
    ("splash-attach", ATTACH, "splash-attach.1"),
]


def run(*cmd, env=None):
    return subprocess.run(list(cmd), stdin=subprocess.DEVNULL, capture_output=True, timeout=20,
                          env=dict(os.environ, **(env or {})), start_new_session=True)


def page_text(page):
    """The page's source without roff escapes for dashes, fonts and hyphenation."""
    with open(os.path.join(MAN, page), encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"\\f[BIRP]", "", text)
    return text.replace("\\-", "-").replace("\\%", "")


def help_words(help_text):
    """Every option and setting --help lists: the first column of its indented lines."""
    words = set()
    for line in help_text.splitlines():
        if not line.startswith("  "):
            continue
        column = re.split(r"\s{2,}", line.strip())[0]
        for word in column.split():
            m = re.match(r"--[a-z]+|SPLASH_[A-Z_]*[A-Z]|[A-Z][A-Z0-9_]*(?:=&H|=)?", word)
            if m:
                words.add(m.group(0))
    return words


class Manuals(unittest.TestCase):
    def test_help_and_version(self):
        for name, binary, page in PROGRAMS:
            with self.subTest(name):
                shown = run(binary, "--help")
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertEqual(shown.stderr, b"")
                text = shown.stdout.decode()
                self.assertTrue(text.startswith("Usage: " + name), text)
                self.assertIn("--version", text)
                version = run(binary, "--version")
                self.assertEqual(version.returncode, 0, version.stderr)
                m = re.fullmatch(r"%s \(Splashtank\) (\d+\.\d+(\.\d+)?)\n" % re.escape(name),
                                 version.stdout.decode())
                self.assertIsNotNone(m, version.stdout)
                # The page's header carries the same version.
                self.assertRegex(page_text(page).splitlines()[0], r'^\.TH .*"Splashtank %s"' % re.escape(m.group(1)))

    def test_every_option_of_help_is_in_the_manual(self):
        for name, binary, page in PROGRAMS:
            with self.subTest(name):
                words = help_words(run(binary, "--help").stdout.decode())
                self.assertIn("--help", words)
                text = page_text(page)
                missing = sorted(w for w in words if w not in text)
                self.assertEqual(missing, [], "%s names them, %s does not" % (name, page))
        # The door's own words are all there, and every setting the programs read from the
        # environment (the names as the sources spell them).
        words = help_words(run(SPLASH, "--help").stdout.decode())
        for word in ("DROPFILE=", "LOCAL", "DOORSYS", "DOOR32", "PCB121", "PCB122", "RBBS", "WILDCAT",
                     "NETWORK", "IRQ=", "ADDR=&H", "PS2"):
            self.assertIn(word, words)
        settings = set()
        for top in ("platform", "serial", "console", "frame", "line", "output", "input", "door", "game",
                    "apps", "files", "text", "gamedata", "editor"):
            for folder, _, names in os.walk(os.path.join(SOURCE, top)):
                for n in names:
                    if n.endswith((".cpp", ".h")) and not n.endswith(("_test.cpp", "_fuzz.cpp")):
                        with open(os.path.join(folder, n), encoding="utf-8", errors="replace") as f:
                            settings.update(re.findall(r'"(SPLASH_[A-Z_]*[A-Z])', f.read()))
        self.assertIn("SPLASH_CHARSET", settings)
        self.assertEqual(sorted(settings - words), [], "settings splash --help does not name")

    def test_exit_statuses_and_format_words_agree_everywhere(self):
        # The door's exit statuses are typed in four places: the sources' enumeration, --help,
        # the manual page and the README. The same numbers in each.
        with open(os.path.join(SOURCE, "frame", "exit_status.h"), encoding="utf-8") as f:
            enumerated = sorted(int(n) for n in re.findall(r"\bkExit\w+ = (\d+)", f.read()))
        self.assertEqual(enumerated, list(range(8)))
        shown = run(SPLASH, "--help").stdout.decode()
        told = shown[shown.index("Exit status:"):]
        self.assertEqual(sorted(int(n) for n in re.findall(r"(?:: |, |\n)(\d+) ", told)), enumerated)
        page = page_text("splash.6")
        section = page[page.index(".SH EXIT STATUS"):]
        section = section[:section.index(".SH", 4)]
        self.assertEqual(sorted(int(n) for n in re.findall(r"^\.B (\d+)$", section, re.M)), enumerated)
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        table = readme[readme.index("## Exit statuses of SPLASH"):]
        table = table[:table.index("\n## ")]
        self.assertEqual(sorted(int(n) for n in re.findall(r"^\| (\d+) \|", table, re.M)), enumerated)
        # The words that choose a drop file's format are the option words of the format table.
        with open(os.path.join(SOURCE, "door", "drop_file_formats.cpp"), encoding="utf-8") as f:
            options = re.findall(r'\{"[A-Z0-9]+",\s*"([A-Z0-9]+)",', f.read())
        self.assertGreater(len(options), 0)
        line = next(l for l in shown.splitlines() if l.strip().startswith("DOORSYS"))
        self.assertEqual(sorted(line.split()), sorted(options))

    def test_pages_render_without_warnings(self):
        for _, _, page in PROGRAMS:
            path = os.path.join(MAN, page)
            with self.subTest(page):
                shown = run("man", "--warnings", "-l", path, env={"MANWIDTH": "80"})
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertEqual(shown.stderr, b"")
                self.assertIn(b"NAME", shown.stdout)
                checked = run("groff", "-ww", "-z", "-man", path)
                self.assertEqual((checked.returncode, checked.stderr), (0, b""))

    def test_door_words_keep_their_meaning(self):
        # Only --help and --version are new; anything else is still a configuration file name.
        done = run(SPLASH, "--HELP")
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr, b"Configuration file ( --HELP ) not found!\n")
        done = run(SPLEDIT, "LOCAL")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"spledit --help", done.stderr)


if __name__ == "__main__":
    unittest.main()
