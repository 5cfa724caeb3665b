"""The sysop attaches to a headless door from another terminal: splash-attach under tmux.

The door runs as a board runs it today: a child in a session of its own, no terminal for the
sysop, the caller's pty as its standard input and output. The sysop's screen is splash-attach in
a private tmux server. A door with a screen of its own may be attached to as well. Every wait
is bounded.
"""
import fcntl
import os
import pwd
import shlex
import shutil
import signal
import socket
import stat
import subprocess
import struct
import sys
import tempfile
import termios
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import Board, Caller, TmuxServer, door_sys, sysop_terminal_env, tmux_socket  # noqa: E402

SPLASH = os.path.abspath(os.environ.get("SPLASH_BIN", "build/splash"))
ATTACH = os.path.join(os.path.dirname(SPLASH), "splash-attach")


class StdioDoor:
    """SPLASH started with the caller's line as standard input and output (SPLASH_COM1=-)."""

    def __init__(self, board, args, caller, shell="on", env=None):
        env = dict(os.environ, SPLASH_COM1="-", TZ="UTC", SPLASH_SHELL=shell, **(env or {}))
        env.pop("SPLASH_HEADLESS", None)  # headless because it has no terminal, not by request
        self.proc = subprocess.Popen([SPLASH] + list(args), cwd=board.dir, env=env,
                                     stdin=caller.slave, stdout=caller.slave,
                                     stderr=subprocess.PIPE, start_new_session=True)

    def wait(self, timeout=20.0):
        try:
            _, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("splash did not end within %.0f s" % timeout)
        self.stderr = err
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


def drop_line(board, number):
    return board.read("DOOR.SYS").decode("cp437").split("\r\n")[number - 1]


class Tmux(TmuxServer):
    """Sessions on a private tmux server, each a sysop's terminal attached to a door."""

    def attach(self, folder):
        """splash-attach to node 1 in folder, in a fresh session; returns the session's name."""
        return self.session("cd %s && %s 1; echo ATTACH-EXIT=$?; sleep 60"
                            % (shlex.quote(folder), shlex.quote(ATTACH)))

    def session(self, script):
        self.sessions = getattr(self, "sessions", 0) + 1
        name = "sysop%d" % self.sessions
        env = sysop_terminal_env(SHELL="/bin/sh", PS1="attached-shell> ", TERM="xterm-256color")
        # No SPLASH_SHELL here: the door's own setting decides whether F5 gives a shell.
        env.pop("SPLASH_SHELL", None)
        self.tmux("new-session", "-d", "-s", name, "-x", "80", "-y", "25", "sh", "-c", script, env=env)
        return name

    def screen(self, session):
        return self.pane(session)

    def wait_screen(self, session, check, what, timeout=15.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            shown = self.screen(session)
            if check(shown):
                return shown
            time.sleep(0.05)
        self.fail("%s never shown; screen:\n%s" % (what, self.screen(session)))

    def wait_text(self, session, text, timeout=15.0):
        return self.wait_screen(session, lambda s: text in s, repr(text), timeout)

    def keys(self, session, *keys):
        self.tmux("send-keys", "-t", session, *keys)



@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class Attach(Tmux, unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.board.write("DOOR.SYS", door_sys(node=1))
        cfg = self.board.config("DOOR.SYS")
        self.caller = Caller()
        self.door = StdioDoor(self.board, [cfg], self.caller)
        self.sock = self.board.path("splash-node1.sock")
        self.tmux_socket = tmux_socket("splash-attach-e2e")

    def tearDown(self):
        self.kill_tmux()
        self.door.kill()
        self.caller.close()
        self.board.close()

    def wait_socket(self, timeout=15.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end and not os.path.exists(self.sock):
            time.sleep(0.05)
        self.assertTrue(os.path.exists(self.sock), "the door never offered its screen")

    def wait_caller_sees(self, text, timeout=15.0):
        """Text on the caller's rendered screen (colour sequences between its letters)."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if any(text in row for row in self.caller.display()):
                return
            time.sleep(0.05)
        self.fail("the caller never saw %r; screen:\n%s" % (text, "\n".join(self.caller.display())))

    @staticmethod
    def status_rows(shown):
        rows = shown.split("\n")
        return rows[23], rows[24]

    def flags(self, shown):
        row24 = self.status_rows(shown)[0]
        return row24[row24.index("(", 30):row24.index(")", 30) + 1]

    def test_sysop_watches_toggles_chats_detaches_and_comes_back(self):
        self.wait_socket()
        mode = os.lstat(self.sock).st_mode
        self.assertTrue(stat.S_ISSOCK(mode))
        self.assertEqual(stat.S_IMODE(mode), 0o600)
        self.caller.wait_for("ANY KEY", timeout=15)

        first = self.attach(self.board.dir)
        shown = self.wait_text(first, "Hatchway 4.0")
        row24, row25 = self.status_rows(shown)
        self.assertIn("(38400) JOHN SMITH", row24)
        self.assertIn("Timeleft", row24)
        self.assertIn("Hatchway 4.0", row25)
        self.assertNotIn("P", self.flags(shown))

        # F3 from the attached terminal is the door's F3.
        self.keys(first, "F3")
        shown = self.wait_screen(first, lambda s: "P" in self.flags(s), "printer flag on")

        # A second sysop is turned away with a reason; the first stays attached.
        second = subprocess.run([ATTACH, self.sock], capture_output=True, text=True, timeout=20)
        self.assertEqual(second.returncode, 1)
        self.assertIn("Another sysop is already attached to node 1.", second.stderr)

        # Chat: the sysop's text reaches the caller; ESC ends it.
        self.caller.send(" ")  # past the title pause to an answer the caller is typing
        self.caller.wait_for("TITLE SCREEN")
        mark = self.caller.mark()
        self.keys(first, "F10")
        self.caller.wait_for("Hello", since=mark)
        self.keys(first, "-l", "hi from the sysop")
        self.wait_caller_sees("hi from the sysop")
        # The caller's escapes are only glyphs on the sysop's screen: nothing cleared or moved.
        self.caller.send(b" \x1b[2J\x1b[1;1HPWNED")
        shown = self.wait_text(first, "\u2190[2J\u2190[1;1HPWNED")
        self.assertIn("hi from the sysop", shown)
        self.assertIn("Hatchway 4.0", self.status_rows(shown)[1])
        self.assertIn("(38400) JOHN SMITH", self.status_rows(shown)[0])
        self.keys(first, "Escape")
        time.sleep(0.3)

        # Ctrl-] detaches; the door goes on serving the caller.
        self.keys(first, "C-]")
        self.wait_text(first, "ATTACH-EXIT=0")
        self.assertIsNone(self.door.proc.poll())

        again = self.attach(self.board.dir)
        shown = self.wait_text(again, "Hatchway 4.0")
        self.assertIn("P", self.flags(shown))
        self.assertIn("hi from the sysop", shown)

        # F8 sends the caller back; the drop file carries the printer flag the sysop set.
        self.keys(again, "F8")
        self.assertEqual(self.door.wait(), 0)
        self.assertEqual(drop_line(self.board, 7).strip(), "-1")
        self.assertFalse(os.path.exists(self.sock), "the socket goes with the door")
        self.wait_text(again, "ATTACH-EXIT=0")

    def attached(self):
        """A sysop attached once the door shows its title pause; returns the tmux session."""
        self.wait_socket()
        self.caller.wait_for("ANY KEY", timeout=15)
        term = self.attach(self.board.dir)
        self.wait_text(term, "Hatchway 4.0")
        return term

    def shell_from(self, term):
        """F5 in the attached terminal until its shell prompts; returns the caller's mark."""
        mark = self.caller.mark()
        self.keys(term, "F5")
        self.wait_text(term, "attached-shell>")
        return mark

    def test_shell_runs_in_the_attached_terminal(self):
        term = self.attached()
        mark = self.shell_from(term)
        self.caller.wait_for("Sysop has exited to DOS", since=mark)
        self.assertTrue(os.path.exists(self.board.path("HW40.BSV")))
        self.keys(term, "-l", "echo shell-was-here")
        self.keys(term, "Enter")
        self.wait_text(term, "shell-was-here")
        self.keys(term, "-l", "exit")
        self.keys(term, "Enter")
        self.caller.wait_for("Thank you for waiting!", since=mark)
        self.wait_text(term, "Hatchway 4.0")
        self.assertFalse(os.path.exists(self.board.path("HW40.BSV")))

    def test_f5_with_the_doors_shell_off_shows_the_doors_line(self):
        self.door.kill()
        self.caller.close()
        self.caller = Caller()
        self.door = StdioDoor(self.board, ["DOOR.CFG"], self.caller, shell="off")
        term = self.attached()
        mark = self.caller.mark()
        self.keys(term, "F5")
        self.wait_text(term, "The sysop's shell is off (SPLASH_SHELL=on turns it on).")
        time.sleep(0.5)
        self.assertNotIn("attached-shell>", self.screen(term))
        self.assertNotIn("No shell could be started", self.screen(term))
        self.assertEqual(self.caller.text()[mark:], "", "the caller is told nothing")
        self.assertFalse(os.path.exists(self.board.path("HW40.BSV")))

    def test_client_that_vanishes_in_the_shell_lets_the_door_resume(self):
        term = self.attached()
        mark = self.shell_from(term)
        self.tmux("kill-session", "-t", term)
        self.caller.wait_for("Thank you for waiting!", since=mark)
        # The door still answers: a new sysop can attach once the old client has noticed its
        # window is gone and left (that takes it a moment of its own).
        for _ in range(50):
            term = self.attach(self.board.dir)
            shown = self.wait_screen(term, lambda s: "Hatchway 4.0" in s or "ATTACH-EXIT" in s,
                                     "the screen or a refusal")
            if "Hatchway 4.0" in shown:
                break
            self.assertIn("Another sysop is already attached", shown)
            time.sleep(0.1)
        self.assertIn("Hatchway 4.0", shown)

    def test_socket_goes_on_a_signal_and_a_crashed_doors_is_replaced(self):
        self.wait_socket()
        self.caller.wait_for("ANY KEY", timeout=15)
        self.door.kill()  # a crash: nothing is cleaned up
        self.assertTrue(stat.S_ISSOCK(os.lstat(self.sock).st_mode), "a crashed door leaves its socket")
        self.caller.close()

        self.caller = Caller()
        self.door = StdioDoor(self.board, ["DOOR.CFG"], self.caller)
        self.caller.wait_for("ANY KEY", timeout=15)
        term = self.attach(self.board.dir)
        self.wait_text(term, "Hatchway 4.0")
        self.door.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.door.wait(), 0)
        self.assertFalse(os.path.exists(self.sock), "the socket goes with the door")
        self.wait_text(term, "ATTACH-EXIT=0")

    def test_attach_says_why_it_cannot(self):
        self.board.write("splash-node8.sock", "a plain file")
        for args, says in ((["7"], "no door answers on ./splash-node7.sock"),
                           # Node numbers past 65535 are nodes too; past an int, a socket's name.
                           (["70000"], "no door answers on ./splash-node70000.sock"),
                           (["2147483647"], "no door answers on ./splash-node2147483647.sock"),
                           (["2147483648"], "2147483648"),
                           (["8"], "is no door's socket"),
                           (["1", "2"], "usage: splash-attach")):
            r = subprocess.run([ATTACH] + args, cwd=self.board.dir, capture_output=True, text=True,
                               timeout=20, env=dict(os.environ, SPLASH_ATTACH_DIR=""))
            self.assertEqual(r.returncode, 1, args)
            self.assertIn(says, r.stderr)

    def test_garbage_from_a_client_never_reaches_the_caller(self):
        self.wait_socket()
        # The whole prompt, up to the answer's colour that ends it, before the mark.
        self.caller.wait_for("to continue:\x1b[1;33;40m\x1b[1;36;40m\x1b[1;36;40m", timeout=15)
        mark = self.caller.mark()
        garbage = (b"K\x01\x00\x00"              # NUL alone: half a function key
                   + b"K\x02\x00ab"               # two characters are no key
                   + b"K\x00\x00"                 # no key at all
                   + b"Z\x05\x00hello"            # a message nobody knows
                   + b"Q\xff\xff" + b"x" * 65535  # longer than any message: skipped
                   + bytes(200000))                # a flood of empty unknown messages
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(10)
            s.connect(self.sock)
            s.recv(65536)  # the screen
            s.sendall(garbage + b"K\x01\x00")  # ends in half a header
            s.shutdown(socket.SHUT_WR)
            # The door hangs up once it has read everything up to our end.
            while s.recv(65536):
                pass
        term = self.attach(self.board.dir)
        self.wait_text(term, "Hatchway 4.0")
        self.assertIsNone(self.door.proc.poll())
        self.assertEqual(self.caller.text()[mark:], "")

    def test_another_user_is_refused(self):
        if os.geteuid() != 0 or not shutil.which("setpriv"):
            self.skipTest("needs root and setpriv to run the client as another user")
        try:
            nobody = pwd.getpwnam("nobody")
        except KeyError:
            self.skipTest("no user nobody on this machine")
        self.wait_socket()
        self.caller.wait_for("ANY KEY", timeout=15)
        as_nobody = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                     "--clear-groups", ATTACH, self.sock]
        os.chmod(self.board.dir, 0o755)
        # The file's mode keeps the other user out ...
        r = subprocess.run(as_nobody, capture_output=True, text=True, timeout=20)
        self.assertEqual(r.returncode, 1)
        self.assertIn("Permission denied", r.stderr)
        # ... and with the mode loosened the door itself still refuses, sending nothing.
        os.chmod(self.sock, 0o666)
        r = subprocess.run(as_nobody, capture_output=True, text=True, timeout=20)
        self.assertEqual(r.returncode, 1)
        self.assertIn("refused", r.stderr)
        # The door's own user still gets in.
        term = self.attach(self.board.dir)
        self.wait_text(term, "Hatchway 4.0")


# What a hostile listener sends: a title, a clipboard write, a screen clear and a raw C1 CSI.
HOSTILE = b"\x1b]0;owned\x07\x1b]52;c;cm0gLXJmIH4=\x07\x1b[2J\x1b[1;1HPWNED\x9b2J"


def message(kind, payload):
    return kind + struct.pack("<H", len(payload)) + payload


def frame_with(row1, row2):
    """A whole-screen message: cursor at 1,1, the two texts on rows 1 and 2, grey on black."""
    cells = bytearray(b" \x07" * 2000)
    for row, text in ((0, row1), (1, row2)):
        for i, b in enumerate(text):
            cells[(row * 80 + i) * 2] = b
    return message(b"F", bytes([1, 1, 1]) + bytes(cells))


PLANTED_LISTENER = """
import socket, sys
path, log, said = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(path)
s.listen(4)
print("ready", flush=True)
c, _ = s.accept()
c.settimeout(5)
got = b""
try:
    c.sendall(said)
    while True:
        d = c.recv(4096)
        if not d:
            break
        got += d
except OSError:
    pass
with open(log, "wb") as f:
    f.write(got)
"""


class NotTheDoor(unittest.TestCase):
    """Whatever listens at a door's socket name is asked who it is before it gets a key, and
    nothing it sends reaches the sysop's terminal as a control."""

    def setUp(self):
        self.board = Board()
        self.addCleanup(self.board.close)

    def run_attach(self, args, env=None, timeout=20):
        e = dict(os.environ, **(env or {}))
        e.pop("SPLASH_HEADLESS", None)
        return subprocess.run([ATTACH] + args, cwd=self.board.dir, capture_output=True, timeout=timeout, env=e)

    def test_a_socket_planted_by_another_user_is_refused_and_kept_by_the_door(self):
        if os.geteuid() != 0 or not shutil.which("setpriv"):
            self.skipTest("needs root and setpriv to act as another user")
        nobody = pwd.getpwnam("nobody")
        # A folder every user may write, as a carelessly made attach folder is.
        folder = tempfile.mkdtemp(prefix="splash-attach-open-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.chmod(folder, 0o1777)
        script = os.path.join(folder, "listener.py")
        with open(script, "w") as f:
            f.write(PLANTED_LISTENER)
        os.chmod(script, 0o644)
        sock, log = os.path.join(folder, "splash-node1.sock"), os.path.join(folder, "got")
        planted = subprocess.Popen(
            ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid, "--clear-groups",
             sys.executable, script, sock, log, message(b"R", HOSTILE).hex()],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd="/")
        self.addCleanup(lambda: planted.poll() is None and (planted.kill(), planted.communicate()))
        self.assertEqual(planted.stdout.readline(), b"ready\n")

        r = self.run_attach(["1"], env={"SPLASH_ATTACH_DIR": folder})
        self.assertEqual(r.returncode, 1)
        said = r.stderr.decode("utf-8")
        self.assertIn("runs as nobody (%d), neither you nor root" % nobody.pw_uid, said)
        self.assertIn("not trusted, nothing was sent to it", said)
        self.assertNotIn("PWNED", said)
        planted.communicate(timeout=10)
        with open(log, "rb") as f:
            self.assertEqual(f.read(), b"", "the planted listener got bytes from the sysop")

        # A door given that folder leaves her socket where it is, offers none, and logs why.
        before = os.lstat(sock)
        self.board.write("DOOR.SYS", door_sys(node=1))
        caller = Caller()
        self.addCleanup(caller.close)
        door_log = self.board.path("splash.log")
        door = StdioDoor(self.board, [self.board.config("DOOR.SYS")], caller,
                         env={"SPLASH_ATTACH_DIR": folder, "SPLASH_LOG": door_log})
        self.addCleanup(door.kill)
        caller.wait_for("ANY KEY", timeout=15)
        with open(door_log, encoding="utf-8", errors="replace") as f:
            logged = f.read()
        self.assertIn("splash-attach cannot reach this door: %s: taken by a socket of nobody (%d)"
                      % (sock, nobody.pw_uid), logged)
        after = os.lstat(sock)
        self.assertEqual((after.st_ino, after.st_uid), (before.st_ino, nobody.pw_uid))

    def test_nothing_a_door_sends_reaches_the_terminal_raw(self):
        # Root's own listener (the tests run as root, or as the attaching user): trusted, and
        # still only glyphs reach the terminal.
        sock = self.board.path("splash-node1.sock")
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(server.close)
        server.bind(sock)
        server.listen(1)
        got = []

        def door():
            conn, _ = server.accept()
            with conn:
                conn.sendall(frame_with(b"MARK " + HOSTILE, b"second row stays"))
                time.sleep(1.0)
                conn.sendall(message(b"R", b"go away " + HOSTILE))
                conn.settimeout(5)
                try:
                    while True:
                        d = conn.recv(4096)
                        if not d:
                            break
                        got.append(d)
                except OSError:
                    pass

        serving = threading.Thread(target=door, daemon=True)
        serving.start()
        term = Caller()
        self.addCleanup(term.close)
        fcntl.ioctl(term.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm", SPLASH_ATTACH_DIR="")
        env.pop("SPLASH_HEADLESS", None)
        proc = subprocess.Popen([ATTACH, "1"], cwd=self.board.dir, env=env, stdin=term.slave,
                                stdout=term.slave, stderr=subprocess.PIPE, start_new_session=True,
                                preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        try:
            _, err = proc.communicate(timeout=20)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
        serving.join(timeout=10)
        self.assertEqual(proc.returncode, 1)
        time.sleep(0.2)  # the last of the terminal's bytes
        shown = bytes(term.raw)
        for raw in (b"\x1b]0;", b"\x1b]52", b"\x1b[1;1HPWNED", b"owned\x07"):
            self.assertNotIn(raw, shown)
        text = shown.decode("utf-8", errors="surrogateescape")
        self.assertNotIn("\udc9b", text, "a raw C1 CSI on the terminal")
        self.assertNotIn("\x9b", text)
        # The cells were drawn, as glyphs: ESC shows as an arrow, BEL as a bullet.
        self.assertIn("MARK \u2190]0;owned\u2022\u2190]52;c;", text)
        self.assertIn("\u2190[2J\u2190[1;1HPWNED\u00a22J", text)
        # The refusal on standard error, as glyphs too.
        said = err.decode("utf-8")
        self.assertIn("splash-attach: go away \u2190]0;owned\u2022", said)
        for control in ("\x1b", "\x07", "\x9b"):
            self.assertNotIn(control, said)
        self.assertEqual(b"".join(got), b"", "no key was typed")


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class LongDisplayNobodyWatched(Tmux, unittest.TestCase):
    """A headless door shows a long title with nobody attached; a sysop attaching afterwards sees
    its last lines, in order, above the pause, and the status line."""

    LINES = 3000

    def setUp(self):
        self.board = Board()
        art = b"".join(b"\x1b[1;3%dmLINE %04d \xdb\xb2\xb1\xb0\x1b[0m\r\n" % (n % 8, n)
                       for n in range(1, self.LINES + 1))
        self.board.write("TITLEG", art)
        self.board.write("DOOR.SYS", door_sys(node=1))
        self.caller = Caller(render=False)
        self.door = StdioDoor(self.board, [self.board.config("DOOR.SYS")], self.caller)
        self.tmux_socket = tmux_socket("splash-attach-long")

    def tearDown(self):
        self.kill_tmux()
        self.door.kill()
        self.caller.close()
        self.board.close()

    def test_a_sysop_attaching_after_it_sees_its_last_screen(self):
        pos = self.caller.wait_for("ANY KEY", timeout=30)  # the door's own first screen
        self.caller.send(" ")
        self.caller.wait_for("ANY KEY", since=pos, timeout=30)  # after the title
        term = self.attach(self.board.dir)
        rows = self.wait_text(term, "LINE %04d" % self.LINES).split("\n")
        pause = next(i for i, row in enumerate(rows) if "ANY KEY" in row)
        self.assertEqual(pause, 22, "the pause on the main window's last row:\n" + "\n".join(rows))
        for i in range(pause):
            self.assertTrue(rows[i].startswith("LINE %04d " % (self.LINES - pause + 1 + i)),
                            "row %d: %r" % (i + 1, rows[i]))
        self.assertIn("JOHN SMITH", rows[23])
        self.keys(term, "F8")
        self.assertEqual(self.door.wait(), 0)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class OwnScreenToo(Tmux, unittest.TestCase):
    """A door with its own sysop screen (local mode under tmux) attached to from another one."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="splash-attach-own-")
        sample = os.path.join(os.environ.get("SPLASH_SOURCE", "."), "sample")
        for name in os.listdir(sample):
            shutil.copy(os.path.join(sample, name), self.folder)
        self.tmux_socket = tmux_socket("splash-attach-own")
        self.door = self.session("cd %s && %s DOORCONF.CFG LOCAL; echo EXIT=$?; sleep 60"
                                 % (shlex.quote(self.folder), shlex.quote(SPLASH)))

    def tearDown(self):
        self.kill_tmux()
        shutil.rmtree(self.folder, ignore_errors=True)

    def status(self, session):
        return self.screen(session).split("\n")[23:25]

    def test_both_screens_show_the_same_cells_and_both_keyboards_work(self):
        self.wait_text(self.door, "Please enter your full complete name?")
        self.keys(self.door, "Bob Jones", "Enter")
        self.wait_text(self.door, "ANSI graphics")
        self.keys(self.door, "Y")
        time.sleep(0.2)
        self.keys(self.door, "Enter")
        self.wait_text(self.door, "ANY KEY")
        sysop = self.attach(self.folder)
        self.wait_text(sysop, "BOB JONES")
        self.wait_screen(sysop, lambda s: self.status(sysop) == self.status(self.door), "the same status")
        self.keys(sysop, "F3")
        self.wait_screen(self.door, lambda s: "(PBA)" in s, "F3 from the attached terminal")
        self.wait_screen(sysop, lambda s: self.status(sysop) == self.status(self.door), "the same status")
        self.keys(self.door, "F8")
        self.assertIn("EXIT=0", self.wait_text(self.door, "EXIT="))
        self.wait_text(sysop, "ATTACH-EXIT=0")


if __name__ == "__main__":
    unittest.main()
