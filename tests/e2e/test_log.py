"""Where the sysop reads what happened: the session-end line of every way out, problems with
their reasons in SPLASH_LOG, nothing on the caller's line, a score that could not be saved,
and the drop file back at once after a hang-up on a pty, a socket and stdio."""

import os
import pwd
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SPLASH, Board, Caller, tcp_pair, Door, door_sys, play_game, to_menu  # noqa: E402
from test_modern_lines import TelnetCaller, finish  # noqa: E402

STAMP = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d splash\[\d+\]: ")


def log_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="cp437") as f:
        return f.read().splitlines()


class LogTest(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.log = self.board.path("splash.log")
        self.cleanup = []

    def tearDown(self):
        for f in reversed(self.cleanup):
            f()
        self.board.close()

    def caller(self):
        c = Caller()
        self.cleanup.append(c.close)
        return c

    def door(self, caller, minutes=60, faketime=None):
        self.board.write("DOOR.SYS", door_sys(minutes=minutes))
        d = Door(self.board, [self.board.config("DOOR.SYS")], caller, env={"SPLASH_LOG": self.log},
                 faketime=faketime)
        self.cleanup.append(d.kill)
        return d

    def session_end(self):
        ends = [l for l in log_lines(self.log) if "session end:" in l]
        self.assertEqual(len(ends), 1, log_lines(self.log))
        self.assertRegex(ends[0], STAMP)
        return ends[0]

    def test_every_way_out_leaves_its_session_end_line(self):
        def normal(caller, door):
            play_game(caller)

        def hang_up(caller, door):
            to_menu(caller)
            caller.hangup()

        def sigterm(caller, door):
            to_menu(caller)
            door.signal(signal.SIGTERM)

        def time_up(caller, door):
            caller.wait_for("Sorry, but your time is up!", timeout=30)

        # An ANSI caller whose terminal (this harness) does not answer the character-set probe.
        chars = r", characters cp437 \(no answer from the caller's terminal\)$"
        cases = [
            ("normal", normal, {}, r"normal, \d+ minutes left, \d hits? saved" + chars),
            ("carrier lost", hang_up, {}, r"carrier lost, \d+ minutes left, no game" + chars),
            ("signal", sigterm, {}, r"signal, \d+ minutes left, no game" + chars),
            ("time up", time_up, {"minutes": 2, "faketime": "+0 x60"}, r"time up, 0 minutes left, no game" + chars),
        ]
        for how, act, options, tail in cases:
            with self.subTest(how):
                self.tearDown()
                self.setUp()
                caller = self.caller()
                door = self.door(caller, **options)
                act(caller, door)
                self.assertEqual(door.wait(timeout=30), 0, door.stderr)
                line = self.session_end()
                self.assertIn("session end: node 1, caller JOHN SMITH, " + how + ", ", line)
                self.assertRegex(line, tail)
                mode = stat.S_IMODE(os.stat(self.log).st_mode)
                self.assertEqual(mode, 0o600, "a log the door creates is the owner's alone")

    def test_a_fifo_at_the_log_never_holds_the_game(self):
        # A plain open of a FIFO waits for a reader before the door greets the caller, and then
        # no signal ends it. The door takes only a plain file for its log and plays on without.
        os.mkfifo(self.log)
        caller = self.caller()
        door = self.door(caller)
        play_game(caller)
        self.assertEqual(door.wait(timeout=30), 0, door.stderr)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.log).st_mode))

    def test_a_stdio_doors_failure_never_reaches_the_caller(self):
        # Standard error is the caller's pty, as a stdio board starts doors: the message of a
        # missing drop file must go to the log, not onto the caller's screen.
        caller = self.caller()
        cfg = self.board.config("MISSING/DOOR.SYS")
        env = dict(os.environ, SPLASH_COM1="-", SPLASH_HEADLESS="1", TZ="UTC", SPLASH_LOG=self.log)
        s = caller.slave
        proc = subprocess.Popen([SPLASH, cfg], cwd=self.board.dir, env=env, stdin=s, stdout=s, stderr=s,
                                start_new_session=True)
        self.cleanup.append(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        self.assertEqual(proc.wait(timeout=20), 3)
        time.sleep(0.2)  # the reader thread's last select round
        self.assertNotIn("MISSING", caller.text())
        self.assertTrue(any("( MISSING/DOOR.SYS )" in l for l in log_lines(self.log)), log_lines(self.log))


class HangUpTest(unittest.TestCase):
    """The caller hangs up at the menu: the door skips the farewell's waits, so the drop file is
    back and the door gone at once, on every kind of line, with no signal involved."""

    def setUp(self):
        self.board = Board()
        self.log = self.board.path("splash.log")
        self.board.write("DOOR.SYS", door_sys())
        self.cfg = self.board.config("DOOR.SYS")
        self.before = self.board.read("DOOR.SYS")
        self.cleanup = []

    def tearDown(self):
        for f in reversed(self.cleanup):
            f()
        self.board.close()

    def start(self, env, **popen):
        e = dict(os.environ, SPLASH_HEADLESS="1", TZ="UTC", SPLASH_LOG=self.log)
        e.update(env)
        proc = subprocess.Popen([SPLASH, self.cfg], cwd=self.board.dir, env=e, stderr=subprocess.PIPE,
                                start_new_session=True, **popen)
        self.cleanup.append(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        return proc

    def check(self, proc, hung_up_at):
        status, err = finish(proc, timeout=10)
        took = time.monotonic() - hung_up_at
        self.assertEqual(status, 0, err)
        after = self.board.read("DOOR.SYS")
        self.assertNotEqual(after, self.before, "written back")
        self.assertEqual(after.split(b"\r\n")[9], b"JOHN SMITH")
        self.assertTrue(any("carrier lost" in l for l in log_lines(self.log)), log_lines(self.log))
        # The farewell's three one-second waits alone would take 3 s; bench/ has the figure.
        self.assertLess(took, 2.5)

    def test_pty(self):
        caller = Caller()
        self.cleanup.append(caller.close)
        proc = self.start({"SPLASH_COM1": caller.slave_name}, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        to_menu(caller)
        caller.hangup()  # the master is closed when it returns
        self.check(proc, time.monotonic())

    def test_stdio(self):
        caller = Caller()
        self.cleanup.append(caller.close)
        proc = self.start({"SPLASH_COM1": "-"}, stdin=caller.slave, stdout=caller.slave)
        to_menu(caller)
        caller.hangup()  # the master is closed when it returns
        self.check(proc, time.monotonic())

    def test_socket(self):
        client, conn = tcp_pair()
        fd = conn.fileno()
        proc = self.start({"SPLASH_COM1": "fd:%d" % fd}, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          pass_fds=(fd,))
        conn.close()
        caller = TelnetCaller(client)
        self.cleanup.append(caller.close)
        to_menu(caller)
        caller.close()
        self.check(proc, time.monotonic())


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root to run the door as nobody")
class ScoreNotSavedTest(unittest.TestCase):
    """A headless door as an ordinary user in a game folder it cannot write (root's)."""

    def test_the_caller_is_told_the_log_has_why_and_the_status_says_so(self):
        nobody = pwd.getpwnam("nobody")
        as_nobody = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid, "--clear-groups"]
        if subprocess.run(as_nobody + [SPLASH, "--version"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("nobody cannot run the build's splash (a private checkout folder)")
        board = Board()
        self.addCleanup(board.close)
        os.chmod(board.dir, 0o755)
        for name in os.listdir(board.dir):
            os.chmod(board.path(name), 0o644)
        # The node's own folder (drop file, log, attach socket) belongs to the door's user.
        node = board.path("node1")
        os.mkdir(node)
        os.chown(node, nobody.pw_uid, nobody.pw_gid)
        drop = os.path.join(node, "DOOR.SYS")
        with open(drop, "wb") as f:
            f.write(door_sys())
        os.chown(drop, nobody.pw_uid, nobody.pw_gid)
        cfg = board.config(drop)
        os.chmod(board.path(cfg), 0o644)
        log = os.path.join(node, "splash.log")
        dat_before = board.read("SYSOP.DAT")

        caller = Caller()
        self.addCleanup(caller.close)
        env = dict(os.environ, SPLASH_COM1="-", SPLASH_HEADLESS="1", TZ="UTC", SPLASH_LOG=log,
                   SPLASH_ATTACH_DIR=node)
        cmd = as_nobody + [SPLASH, cfg]
        proc = subprocess.Popen(cmd, cwd=board.dir, env=env, stdin=caller.slave, stdout=caller.slave,
                                stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.communicate()))
        play_game(caller)
        status, err = finish(proc)
        self.assertEqual(status, 7, err)
        self.assertIn("Sorry, your score could not be saved.", caller.text())
        self.assertEqual(board.read("SYSOP.DAT"), dat_before)
        lines = log_lines(log)
        problems = [l for l in lines if "SYSOP.DAT was not saved: " in l]
        self.assertEqual(len(problems), 1, lines)
        self.assertIn("Permission denied", problems[0])
        self.assertTrue(any(re.search(r"session end: .*, \d hits? NOT saved, characters .*$", l) for l in lines), lines)
        self.assertIn(b"SYSOP.DAT was not saved: ", err)


if __name__ == "__main__":
    unittest.main()
