"""cmake --install into a fresh prefix: the programs, manual pages, guides, sample board and the
board wrappers land where the guide says, and the installed door plays the installed sample
board through the installed stdio wrapper."""

import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SOURCE, SPLASH, Caller  # noqa: E402

BUILD = os.path.dirname(os.path.abspath(SPLASH))
PRESS = "ANY KEY"


def sample_names():
    return sorted(os.listdir(os.path.join(SOURCE, "sample")))


def play_sample_game(caller):
    """The real sample screens from the title to the farewell; returns what the caller saw."""
    pos = caller.wait_for(PRESS, timeout=15)  # after the title lines
    for answer, step in ((" ", PRESS),  # the TITLE screen
                         (" ", "3) Exit to The Wet Spot BBS"),
                         ("\r", PRESS),  # Dunk a Sysop: the list to choose from
                         (" ", "you want to Dunk ")):
        caller.send(answer)
        pos = caller.wait_for(step, since=pos)
    caller.send("1\r")
    for _ in range(5):
        pos = caller.wait_for("Press <ENTER> to throw a ball", since=pos)
        caller.send("\r")
        pos = caller.wait_for(PRESS, since=pos)
        caller.send(" ")
    pos = caller.wait_for("You have used your Five Balls", since=pos)
    pos = caller.wait_for(PRESS, since=pos)
    caller.send(" ")
    caller.wait_for("Thank You for Playing Splashtank", since=pos)
    return caller.text()


def first_count(path):
    with open(path, "rb") as f:
        return int(f.read().split(b"\r\n")[0].rsplit(b",", 1)[1])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="splash-prefix-")
        done = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                              capture_output=True, timeout=120)
        if done.returncode != 0:
            raise AssertionError("cmake --install failed: %r" % done.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def at(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_everything_lands_in_its_place(self):
        for program in ("splash", "spledit", "splash-attach"):
            self.assertTrue(os.access(self.at("bin", program), os.X_OK), program)
        for page in ("man6/splash.6", "man6/spledit.6", "man1/splash-attach.1"):
            self.assertTrue(filecmp.cmp(self.at("share/man", page), os.path.join(SOURCE, "man", os.path.basename(page)),
                                        shallow=False), page)
        docs = ["README.md"] + ["docs/" + n for n in os.listdir(os.path.join(SOURCE, "docs"))]
        for doc in docs:
            self.assertTrue(filecmp.cmp(self.at("share/doc/splashtank", os.path.basename(doc)),
                                        os.path.join(SOURCE, doc), shallow=False), doc)
        for name in sample_names():
            self.assertTrue(filecmp.cmp(self.at("share/splashtank/sample", name),
                                        os.path.join(SOURCE, "sample", name), shallow=False), name)
        for name in os.listdir(os.path.join(SOURCE, "boards")):
            installed = self.at("share/splashtank/boards", name)
            with open(os.path.join(SOURCE, "boards", name), encoding="utf-8") as f:
                source = f.read()
            with open(installed, encoding="utf-8") as f:
                text = f.read()
            # Each names the programs and the other board files where this prefix put them.
            self.assertEqual(text, source.replace("/usr/local/bin/", self.at("bin") + "/")
                             .replace("/usr/local/share/splashtank/", self.at("share/splashtank") + "/"), name)
            self.assertNotIn("/usr/local", text, name)
            executable = os.access(os.path.join(SOURCE, "boards", name), os.X_OK)
            self.assertEqual(os.access(installed, os.X_OK), executable, name)
        self.assertIn(self.at("bin", "splash") + " ", self._board("splash-stdio"))
        self.assertIn("ExecStart=" + self.at("share/splashtank/boards/splash-inetd"), self._board("splash@.service"))

    def _board(self, name):
        with open(self.at("share/splashtank/boards", name), encoding="utf-8") as f:
            return f.read()

    def test_installed_programs_and_pages_answer(self):
        for program in ("splash", "spledit", "splash-attach"):
            done = subprocess.run([self.at("bin", program), "--version"], capture_output=True, timeout=20,
                                  stdin=subprocess.DEVNULL)
            self.assertEqual(done.returncode, 0, program)
            self.assertTrue(done.stdout.startswith(program.encode() + b" (Splashtank) "), done.stdout)
        for section, page in (("6", "splash"), ("6", "spledit"), ("1", "splash-attach")):
            done = subprocess.run(["man", "--warnings", "-M", self.at("share/man"), section, page],
                                  capture_output=True, timeout=20, env=dict(os.environ, MANWIDTH="80"))
            self.assertEqual((done.returncode, done.stderr), (0, b""), page)
            self.assertRegex(done.stdout.decode(), r"^%s\(%s\)" % (re.escape(page.upper()), section))

    def test_installed_door_plays_the_installed_sample_board(self):
        work = tempfile.mkdtemp(prefix="splash-installed-")
        caller = Caller()
        door = None
        try:
            game = os.path.join(work, "game")
            shutil.copytree(self.at("share/splashtank/sample"), game)
            before = first_count(os.path.join(game, "SYSOP.DAT"))
            # The sample's DOOR.SYS is a local logon; a board's caller is on port 1.
            with open(os.path.join(game, "DOOR.SYS"), "rb") as f:
                lines = f.read().split(b"\r\n")
            lines[0], lines[1] = b"COM1:", b"38400"
            drop = os.path.join(work, "node1", "door.sys")
            os.makedirs(os.path.dirname(drop))
            with open(drop, "wb") as f:
                f.write(b"\r\n".join(lines))
            # A board that hands the door a bare environment: no PATH to the installed programs.
            env = dict(os.environ, PATH="/usr/bin:/bin", SPLASH_GAME=game, SPLASH_HEADLESS="1", TZ="UTC")
            env.pop("SPLASH_COM1", None)
            door = subprocess.Popen([self.at("share/splashtank/boards/splash-stdio"), drop], cwd=work, env=env,
                                    stdin=caller.slave, stdout=caller.slave, stderr=subprocess.PIPE,
                                    start_new_session=True)
            shown = play_sample_game(caller)
            _, err = door.communicate(timeout=30)
            self.assertEqual(door.returncode, 0, err)
            hits = shown.count("A direct hit!")
            self.assertEqual(hits + shown.count("Ha ha!"), 5)
            self.assertEqual(first_count(os.path.join(game, "SYSOP.DAT")), before + hits)
            with open(drop, "rb") as f:
                self.assertTrue(f.read().startswith(b"COM1:\r\n 38400 \r\n"), "written back for the board")
        finally:
            if door is not None and door.poll() is None:
                door.kill()
                door.communicate()
            caller.close()
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
