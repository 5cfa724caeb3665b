"""Start-up failures of the real SPLASH: one clear line on standard error, a distinct status,
and the sysop's terminal given back in its ordinary mode before the line is printed."""
import os
import pty
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import time
import tty
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(__file__))
from harness import tcp_pair  # noqa: E402

SPLASH = os.environ.get("SPLASH_BIN", "build/splash")
EXAMPLES = ("Example: DOOR DOORCONF.CFG        (for local or remote use)\n"
            "         DOOR DOORCONF.CFG LOCAL  (for local mode use)\n"
            "         (DOOR is splash; splash --help lists every option)\n")
CONFIG = b"DOOR.SYS\r\nThe Wet Spot BBS\r\nBob\r\nJones\r\n"


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class HeadlessStartUp(unittest.TestCase):
    """No controlling terminal, as when a board runs the door from a script."""

    def run_door(self, folder, *args):
        done = subprocess.run([SPLASH, *args], cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              start_new_session=True, timeout=20)
        return done.returncode, done.stderr.decode("cp437")

    def test_failures(self):
        cases = [
            ("empty command line", [], 1, "No configuration file given!\n" + EXAMPLES),
            ("LOCAL alone", ["local"], 1, "Must still include a configuration file for local mode use!\n" + EXAMPLES),
            ("LOCAL taken as the name", ["LOCAL", "DOORCONF.CFG"], 2, "Configuration file ( LOCAL  ) not found!\n"),
            ("three lines", ["SHORT.CFG"], 2, "Configuration file ( SHORT.CFG ) has 3 lines; it needs four: "
             "drop file, board name, sysop first and last name!\n"),
            ("a folder", ["SUB", "LOCAL"], 2, "Configuration file ( SUB  ) is a folder, not a file!\n"),
            ("drop file missing", ["DOORSYS.CFG"], 3, "Could not find ( DOOR.SYS )!\n"),
            ("lower-case names on disk", ["board/doorsys.cfg", "doorsys"], 3,
             "Could not find ( door.sys )!\n"),
            ("local mode without a terminal", ["DOORSYS.CFG", "LOCAL"], 1,
             "Local mode needs the sysop's terminal to ask for the player's name!\n"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            write(folder, "SHORT.CFG", b"DOOR.SYS\r\nBoard\r\nBob\r\n")
            write(folder, "DOORSYS.CFG", CONFIG)
            write(folder, "board/doorsys.cfg", CONFIG.replace(b"DOOR.SYS", b"door.sys"))
            os.mkdir(os.path.join(folder, "SUB"))
            for name, args, status, message in cases:
                with self.subTest(name):
                    got_status, got_message = self.run_door(folder, *args)
                    self.assertEqual(got_status, status, got_message)
                    self.assertEqual(got_message, message)

    def test_a_line_that_does_not_open_is_named_with_its_reason(self):
        sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sample", "DOOR.SYS")
        with open(sample, "rb") as f:
            door_sys = f.read().replace(b"COM0:", b"COM1:", 1)
        with tempfile.TemporaryDirectory() as folder:
            write(folder, "DOORSYS.CFG", CONFIG)
            write(folder, "DOOR.SYS", door_sys)
            write(folder, "plain", b"x")
            cases = [
                ("missing device", os.path.join(folder, "ttyS9"), "no such device"),
                ("a plain file", os.path.join(folder, "plain"), "a plain file, not a terminal"),
            ]
            for name, device, reason in cases:
                with self.subTest(name):
                    done = subprocess.run([SPLASH, "DOORSYS.CFG"], cwd=folder, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                          start_new_session=True, timeout=20,
                                          env=dict(os.environ, SPLASH_COM1=device))
                    self.assertEqual(done.returncode, 4, done.stderr)
                    self.assertEqual(done.stderr.decode("cp437"),
                                     "Error -9 opening comm port\nCOM1 is %s: %s\n" % (device, reason))


class StartUpOnATerminal(unittest.TestCase):
    """The sysop's terminal is in curses mode when start-up fails; it comes back first."""

    def test_terminal_restored_before_the_message(self):
        with tempfile.TemporaryDirectory() as folder:
            write(folder, "SHORT.CFG", b"DOOR.SYS\r\nBoard\r\nBob\r\n")
            door = pexpect.spawn(SPLASH, ["SHORT.CFG", "LOCAL"], cwd=folder, timeout=20,
                                 env=dict(os.environ, TERM="xterm"), dimensions=(25, 80))
            door.expect_exact("needs four")
            before = door.before
            door.expect(pexpect.EOF)
            attrs = termios.tcgetattr(door.child_fd)
            door.close()
            self.assertEqual(door.exitstatus, 2)
            lflag = attrs[3]
            self.assertTrue(lflag & termios.ICANON and lflag & termios.ECHO, "line discipline restored")
            # The alternate screen was left (or never entered) before the message was written.
            entered = before.rfind(b"\x1b[?1049h")
            self.assertLess(entered, before.rfind(b"\x1b[?1049l") if entered >= 0 else 0)
            # On a terminal the message is light red (a board's log gets it plain, as above).
            self.assertTrue(before.endswith(b"\x1b[1;31mConfiguration file ( SHORT.CFG  ) has 3 lines; it "), before[-80:])

    def test_usage_in_colour_on_a_terminal(self):
        with tempfile.TemporaryDirectory() as folder:
            door = pexpect.spawn(SPLASH, [], cwd=folder, timeout=20, env=dict(os.environ, TERM="xterm"),
                                 dimensions=(25, 80))
            door.expect(pexpect.EOF)
            door.close()
            self.assertEqual(door.exitstatus, 1)
            lines = EXAMPLES.splitlines()
            want = ("\x1b[1;31mNo configuration file given!\x1b[0m\r\n" +
                    "".join("\x1b[1;33m%s\x1b[0m\r\n" % line for line in lines)).encode()
            self.assertTrue(door.before.endswith(want), door.before[-300:])


TOLD = "The door could not start; the sysop has been told."


class CallerToldOfAFailedStart(unittest.TestCase):
    """A start that fails while the door has a line to the caller: one plain line for the caller
    there, the reason in the log (and not on the caller's screen)."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="splash-failed-start-")
        self.log = os.path.join(self.folder, "splash.log")
        write(self.folder, "DOOR.CFG", CONFIG)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def env(self, **more):
        e = dict(os.environ, TZ="UTC", SPLASH_LOG=self.log)
        for name in ("SPLASH_COM1", "SPLASH_HEADLESS", "SPLASH_SYSOP_SCREEN"):
            e.pop(name, None)
        e.update(more)
        return e

    def logged(self):
        with open(self.log, encoding="cp437") as f:
            return f.read()

    def test_stdio_door(self):
        # The board's pty as standard input and output, the line named "-": a configuration file
        # that is not there, and a drop file that is not there.
        cases = [(["MISSING.CFG"], 2, "Configuration file ( MISSING.CFG ) not found!"),
                 (["DOOR.CFG"], 3, "Could not find ( DOOR.SYS )!")]
        for args, status, reason in cases:
            with self.subTest(args=args):
                master, slave = pty.openpty()
                try:
                    tty.setraw(slave)
                    done = subprocess.run([SPLASH, *args], cwd=self.folder, env=self.env(SPLASH_COM1="-"),
                                          stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                                          timeout=20)
                    self.assertEqual(done.returncode, status)
                    seen = read_all(master)
                finally:
                    os.close(master)
                    os.close(slave)
                self.assertEqual(seen, (TOLD + "\r\n").encode(), "one plain line, nothing else")
                self.assertIn(reason, self.logged())

    def test_socket_on_standard_output(self):
        # What inetd hands a door: the connection as standard input and output.
        client, conn = tcp_pair()
        try:
            done = subprocess.run([SPLASH, "DOOR.CFG"], cwd=self.folder, env=self.env(), stdin=conn, stdout=conn,
                                  stderr=subprocess.PIPE, start_new_session=True, timeout=20)
            conn.close()
            self.assertEqual(done.returncode, 3)
            client.settimeout(5)
            self.assertEqual(client.recv(4096), (TOLD + "\r\n").encode())
        finally:
            client.close()
            conn.close()

    def test_port_the_board_opened(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(10)
        line = "tcp:127.0.0.1:%d" % listener.getsockname()[1]
        door = subprocess.Popen([SPLASH, "DOOR.CFG"], cwd=self.folder, env=self.env(SPLASH_COM1=line),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)
        try:
            conn, _ = listener.accept()
            conn.settimeout(5)
            got = b""
            while True:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                got += chunk
            conn.close()
            self.assertEqual(got, (TOLD + "\r\n").encode())
            _, err = door.communicate(timeout=20)
            self.assertEqual(door.returncode, 3)
            self.assertIn(b"Could not find ( DOOR.SYS )!", err)
        finally:
            listener.close()
            if door.poll() is None:
                door.kill()
                door.communicate()

    def test_nothing_without_a_line(self):
        # A terminal nobody named a line: the sysop may be there, and reads the message itself.
        door = pexpect.spawn(SPLASH, ["MISSING.CFG"], cwd=self.folder, timeout=20, env=self.env(TERM="xterm"),
                             dimensions=(25, 80))
        door.expect(pexpect.EOF)
        door.close()
        self.assertEqual(door.exitstatus, 2)
        self.assertNotIn(TOLD.encode(), door.before)


def read_all(fd, quiet=0.3, limit=5.0):
    """What the door wrote on the far end of its line, until it has been quiet a moment."""
    got = b""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            break
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        got += chunk
    return got


if __name__ == "__main__":
    unittest.main()
