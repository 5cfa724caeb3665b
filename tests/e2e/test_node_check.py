"""splash --check on a table of broken nodes and one good one: each problem named, the exit
status the session would end with, and the board folder byte for byte as it was."""
import os
import pty
import shutil
import stat
import subprocess
import unittest

import harness
from harness import Board, crlf, door_sys

NOBODY = 65534


def snapshot(top):
    """Every name below top with its type, mode, owner and bytes (or link target)."""
    seen = {}
    for root, dirs, names in os.walk(top):
        for name in sorted(dirs + names):
            path = os.path.join(root, name)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                body = os.readlink(path)
            elif stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    body = f.read()
            else:
                body = None
            seen[os.path.relpath(path, top)] = (st.st_mode, st.st_uid, st.st_size, body)
    return seen


def as_nobody():
    os.setgid(NOBODY)
    os.setuid(NOBODY)


class NodeCheck(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.master, self.slave = pty.openpty()
        self.line = os.ttyname(self.slave)
        self.board.write("DOOR.SYS", door_sys())
        self.board.config("DOOR.SYS")

    def tearDown(self):
        os.close(self.master)
        os.close(self.slave)
        self.board.close()

    def check(self, *options, env=None, user=None):
        full = dict(os.environ, SPLASH_COM1=self.line)
        full.pop("SPLASH_LOG", None)
        full.pop("SPLASH_ATTACH_DIR", None)
        full.update(env or {})
        before = snapshot(self.board.dir)
        run = subprocess.run([harness.SPLASH, "--check", "DOOR.CFG", *options], cwd=self.board.dir, env=full,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=30, preexec_fn=user)
        self.assertEqual(snapshot(self.board.dir), before, "the check changed the board folder")
        return run.returncode, run.stdout.decode("utf-8", "replace")

    def test_a_good_node_would_run(self):
        status, out = self.check()
        self.assertEqual(status, 0, out)
        self.assertNotIn("PROBLEM", out)
        self.assertIn("A session would run.", out)
        for item in ("configuration file", "drop file", "caller's line", "SYSOP.DAT", "display files",
                     "saving scores", "drop file write-back", "log", "attach folder"):
            self.assertIn(item + ":", out)

    def test_each_broken_node_is_named_with_the_status_a_session_gives(self):
        def no_config(b):
            os.remove(b.path("DOOR.CFG"))

        def short_config(b):
            b.write("DOOR.CFG", crlf("DOOR.SYS", "The Wet Spot BBS"))

        def no_drop_file(b):
            os.remove(b.path("DOOR.SYS"))

        def short_drop_file(b):
            b.write("DOOR.SYS", crlf("COM1:", "38400"))

        def fifo_drop_file(b):
            os.remove(b.path("DOOR.SYS"))
            os.mkfifo(b.path("DOOR.SYS"))

        def nothing(b):
            pass

        cases = [
            # name, change to the board, extra environment, what the report names, status
            ("configuration file missing", no_config, {}, "( DOOR.CFG ) not found", 2),
            ("configuration file too short", short_config, {}, "it needs four", 2),
            ("drop file missing", no_drop_file, {}, "Could not find ( DOOR.SYS )", 3),
            ("drop file too short", short_drop_file, {}, "Drop file ( DOOR.SYS )", 3),
            ("drop file a FIFO", fifo_drop_file, {}, "Could not read ( DOOR.SYS )", 3),
            ("no such device", nothing, {"SPLASH_COM1": "/dev/splash-no-such-line"}, "no such device", 4),
            ("a plain file for a line", nothing, {"SPLASH_COM1": "SYSOP.INS"}, "a plain file, not a terminal", 4),
            ("a device that is no terminal", nothing, {"SPLASH_COM1": "/dev/null"}, "not a terminal", 4),
        ]
        for name, change, env, named, status in cases:
            with self.subTest(name):
                self.board.close()
                self.board = Board()
                self.board.write("DOOR.SYS", door_sys())
                self.board.config("DOOR.SYS")
                change(self.board)
                got, out = self.check(env=env)
                self.assertEqual(got, status, out)
                self.assertIn("PROBLEM", out)
                self.assertIn(named, out)
                self.assertIn("A session would end with status %d." % status, out)

    def test_a_port_the_board_opens_for_the_door(self):
        # Nothing listens there while the check runs: the board opens it for the door's own run.
        for port_line in ("COM1:", "COM0:"):
            with self.subTest(drop=port_line):
                self.board.write("DOOR.SYS", door_sys(port=port_line))
                status, out = self.check(env={"SPLASH_COM1": "tcp:127.0.0.1:4000"})
                self.assertEqual(status, 0, out)
                self.assertIn("port 1: connects to 127.0.0.1 port 4000 (SPLASH_COM1)", out)
        status, out = self.check(env={"SPLASH_COM1": "tcp:::1:4000"})
        self.assertEqual(status, 4, out)
        self.assertIn("fix: tcp:HOST:PORT", out)

    @unittest.skipUnless(os.geteuid() == 0, "acting as another user needs root")
    def test_folders_the_doors_user_cannot_write(self):
        # The door's user (nobody) may read the board but not write it: scores (7) and the drop
        # file (5) could not go back; 5 wins, as at closing.
        os.chmod(self.board.dir, 0o755)
        os.chmod(self.line, 0o666)
        for name in os.listdir(self.board.dir):
            os.chmod(self.board.path(name), 0o644)
        status, out = self.check(user=as_nobody)
        self.assertEqual(status, 5, out)
        self.assertIn("PROBLEM saving scores", out)
        self.assertIn("PROBLEM drop file write-back", out)

        # The drop file in a folder of its own that nobody may write: the scores can be saved.
        node = os.path.join(self.board.dir, "node1")
        os.mkdir(node, 0o755)
        shutil.move(self.board.path("DOOR.SYS"), os.path.join(node, "DOOR.SYS"))
        os.chown(self.board.dir, NOBODY, NOBODY)
        status, out = self.check("DROPFILE=" + os.path.join(node, "DOOR.SYS"), user=as_nobody)
        self.assertEqual(status, 5, out)
        self.assertNotIn("PROBLEM saving scores", out)

        # A line the door's user may not open names the group to join.
        os.chmod(self.line, 0o600)
        shutil.move(os.path.join(node, "DOOR.SYS"), self.board.path("DOOR.SYS"))
        status, out = self.check(user=as_nobody)
        self.assertEqual(status, 4, out)
        self.assertIn("permission denied; add", out)

    def test_warnings_leave_the_status_alone(self):
        self.board.write("SYSOP.DAT", b"")
        self.board.write("PCBOARD.SYS", b"x" * 128)
        os.remove(self.board.path("HIT"))
        fifo = self.board.path("splash.log")
        os.mkfifo(fifo)
        os.chmod(self.board.dir, 0o777)
        status, out = self.check(env={"SPLASH_LOG": fifo})
        self.assertEqual(status, 0, out)
        for named in ("lists nobody", "PCBOARD.SYS is a drop file in the game folder", "HIT not found",
                      "is not a plain file", "every user may write it"):
            self.assertIn(named, out)


if __name__ == "__main__":
    unittest.main()
