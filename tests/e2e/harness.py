"""Runs the real splash binary with a caller on the far end of a pseudo-terminal pair.

The caller's screen is rendered by pyte, an independent terminal emulator, so a wrong escape
sequence shows as a wrong screen. Every wait is bounded in time.
"""

import atexit
import codecs
import itertools
import os
import pty
import select
import shutil
import socket
import signal
import subprocess
import tempfile
import termios
import threading
import time
import unittest
import tty

import pyte

SPLASH = os.environ.get("SPLASH_BIN", "splash")
# A build with AddressSanitizer (the CI pass that runs the suite a second time).
SANITIZED = os.environ.get("SPLASH_SANITIZED") == "1"
SOURCE = os.environ.get("SPLASH_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
SAMPLE = os.path.join(SOURCE, "sample")


_boards = []


def installed_boards():
    """boards/ as cmake --install leaves it, for this build: copies whose /usr/local paths name
    the build's programs and the copies themselves. Made once per test process."""
    if not _boards:
        top = tempfile.mkdtemp(prefix="splash-boards-")
        atexit.register(shutil.rmtree, top, True)
        build = os.path.dirname(os.path.abspath(SPLASH))
        os.mkdir(os.path.join(top, "boards"))
        for name in os.listdir(os.path.join(SOURCE, "boards")):
            src, dst = os.path.join(SOURCE, "boards", name), os.path.join(top, "boards", name)
            with open(src, encoding="utf-8") as f:
                text = f.read()
            text = text.replace("/usr/local/bin/", build + "/").replace("/usr/local/share/splashtank/", top + "/")
            with open(dst, "w", encoding="utf-8") as f:
                f.write(text)
            shutil.copymode(src, dst)
        _boards.append(os.path.join(top, "boards"))
    return _boards[0]


def crlf(*lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def door_sys(minutes=60, graphics="GR", name="JOHN SMITH", port="COM1:", speed=38400,
             node=1, extra=()):
    """A 31-line DOOR.SYS as a board writes it (plus any extra board lines)."""
    lines = [port, str(speed), "8", str(node), "N", "Y", "Y", "Y", "Y", name, "Springfield, IL",
             "555-123-4567", "555-765-4321", "SECRET", "30", "12", "12/01/26", str(minutes * 60),
             str(minutes), graphics, "24", "N", "1,2,3", "1", "12/31/27", "42", "Z", "3", "7",
             "123456", "999999"]
    return crlf(*(lines + list(extra)))


class Board:
    """A temporary board folder: the sample's game files plus the fixtures a test writes."""

    def __init__(self, display_files=True):
        self.dir = tempfile.mkdtemp(prefix="splash-e2e-")
        for name in ("SYSOP.INS", "SYSOP.DNK", "SYSOP.DAT"):
            src = os.path.join(SAMPLE, name)
            if os.path.exists(src):
                shutil.copy(src, self.dir)
        if display_files:
            # Markers the tests count: one line each, no escape sequences.
            for name, text in (("TITLE", "TITLE SCREEN"), ("DUNK", "THE TANK"),
                               ("HIT", "SPLASH-HIT"), ("MISS", "WHIFF-MISS")):
                self.write(name, crlf(text))

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("cp437"))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def config(self, drop_name, cfg_name="DOOR.CFG"):
        self.write(cfg_name, crlf(drop_name, "The Wet Spot BBS", "Bob", "Jones"))
        return cfg_name

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def tcp_pair():
    """A telnet caller's connection on 127.0.0.1: (the caller's end, the end a board hands the door)."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        client = socket.create_connection(listener.getsockname(), timeout=5)
        conn, _ = listener.accept()
    finally:
        listener.close()
    return client, conn


class Caller:
    """The caller's end of the line: a pty master, rendered by pyte."""

    def __init__(self, render=True, terminal="cp437", answers=False):
        """terminal: how the caller's terminal turns bytes into characters, "cp437" (a glyph a
        byte) or "utf-8". answers: it answers cursor position requests (ESC [6n), as real
        terminals do; the door then asks which character set it speaks."""
        self.render = render  # pyte is slow; benchmarks read the bytes only
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.slave_name = os.ttyname(self.slave)
        self.screen = pyte.Screen(80, 25)
        self.decoder = codecs.getincrementaldecoder(terminal)(errors="replace")
        if answers:
            self.screen.write_process_input = lambda reply: self.send(reply.encode("ascii"))
        self.stream = pyte.Stream(self.screen)
        self.raw = bytearray()
        self.lock = threading.Lock()
        self.closed = False
        self.first_byte_at = None  # monotonic time the first byte arrived
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while not self.closed:
            try:
                r, _, _ = select.select([self.master], [], [], 0.05)
                if not r:
                    continue
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                if self.first_byte_at is None:
                    self.first_byte_at = time.monotonic()
                self.raw += data
                if not self.render:
                    continue
                text = self.decoder.decode(data)
                # Old ANSI terminals cleared on FF and knew ESC[s / ESC[u; pyte does not.
                text = text.replace("\x0c", "\x1b[2J\x1b[H").replace("\x1b[s", "\x1b7").replace("\x1b[u", "\x1b8")
                self.stream.feed(text)

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("cp437")
        os.write(self.master, data)

    def text(self):
        with self.lock:
            return bytes(self.raw).decode("cp437")

    def mark(self):
        with self.lock:
            return len(self.raw)

    def wait_for(self, needle, timeout=10.0, since=0):
        """Waits until needle appears in the bytes received after position since."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                pos = bytes(self.raw).find(needle.encode("cp437"), since)
            if pos >= 0:
                return pos + len(needle)
            time.sleep(0.02)
        raise AssertionError("timed out waiting for %r; last bytes: %r" % (needle, self.text()[-400:]))

    def display(self):
        with self.lock:
            return list(self.screen.display)

    def hangup(self):
        """The caller drops the line: close the master side."""
        self.closed = True
        # The reader lets go of the descriptor first: a pty opened next may get the same
        # number, and a reader still selecting on it would take that line's bytes.
        if self.reader is not threading.current_thread():
            self.reader.join(timeout=5)
        try:
            os.close(self.master)
        except OSError:
            pass

    def close(self):
        self.hangup()
        try:
            os.close(self.slave)
        except OSError:
            pass


class Door:
    """The splash process serving one caller."""

    def __init__(self, board, args, caller=None, port=1, env=None, faketime=None):
        self.board = board
        self.caller = caller
        e = dict(os.environ)
        e["SPLASH_HEADLESS"] = "1"
        e.setdefault("TZ", "UTC")
        if caller is not None:
            e["SPLASH_COM%d" % port] = caller.slave_name
        if env:
            e.update(env)
        cmd = [SPLASH] + list(args)
        if faketime:
            if SANITIZED:
                # libfaketime's first clock call comes from inside the sanitizer's allocator,
                # looks its symbols up, allocates again and waits on the allocator's own lock
                # forever. The plain build runs these tests.
                raise unittest.SkipTest("faketime deadlocks in a sanitizer build")
            cmd = ["faketime", "-f", faketime] + cmd
        self.proc = subprocess.Popen(cmd, cwd=board.dir, env=e, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     start_new_session=True)
        self.stdout = b""
        self.stderr = b""

    def wait(self, timeout=20.0):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
            raise AssertionError("splash did not end within %.0f s; stderr: %r" % (timeout, err))
        self.stdout, self.stderr = out, err
        return self.proc.returncode

    def signal(self, sig):
        os.kill(self.proc.pid, sig)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


_tmux_servers = itertools.count(1)


def tmux_socket(prefix):
    """A tmux server name no other test uses: a server started on the name of one just killed
    can meet it still shutting down."""
    return "%s-%d-%d" % (prefix, os.getpid(), next(_tmux_servers))


class TmuxServer:
    """A private tmux server (named by self.tmux_socket) whose 80x25 sessions are the sysop's
    terminals: keys go in with send-keys, the screen comes back with capture-pane."""

    def tmux(self, *args, env=None):
        run = subprocess.run(["tmux", "-L", self.tmux_socket, "-f", "/dev/null", *args], env=env,
                             capture_output=True, text=True)
        if run.returncode != 0:
            raise AssertionError("tmux %s failed (%d): %s" % (args[0], run.returncode, run.stderr.strip()))
        return run.stdout

    def pane(self, target=None):
        return self.tmux("capture-pane", "-p", *(["-t", target] if target else []))

    def wait_pane(self, text, timeout=15.0, target=None):
        """The screen once text is on it; fails the test with the screen when it never is."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            shown = self.pane(target)
            if text in shown:
                return shown
            time.sleep(0.05)
        self.fail("%r never on the sysop's screen:\n%s" % (text, self.pane(target)))

    def kill_tmux(self):
        subprocess.run(["tmux", "-L", self.tmux_socket, "kill-server"], capture_output=True)


def sysop_terminal_env(**settings):
    """The environment of a door run in a tmux session: not headless, not inside the test's tmux."""
    env = dict(os.environ)
    env.pop("TMUX", None)
    env.pop("SPLASH_HEADLESS", None)
    env.update(settings)
    return env


def to_menu(caller):
    """From the door's start past the two title screens to the main menu's highlight bar;
    returns the position after its hint."""
    pos = caller.wait_for("ANY KEY", timeout=15)
    caller.send(" ")
    pos = caller.wait_for("ANY KEY", since=pos)
    caller.send(" ")
    return caller.wait_for("Use + and - keys", since=pos)


def to_sysop_prompt(caller):
    """From the door's start to the sysop-number question (line input waiting); returns the
    position after it."""
    pos = to_menu(caller)
    caller.send("\r")
    pos = caller.wait_for("ANY KEY", since=pos)
    caller.send(" ")
    return caller.wait_for("Sysop you want to Dunk", since=pos)


def play_game(caller, ansi=True, sysop="1"):
    """Plays from the title to the end of the dunk game; returns the number of hits seen."""
    pos = caller.wait_for("ANY KEY", timeout=15)
    caller.send(" ")
    pos = caller.wait_for("TITLE SCREEN", since=pos)
    pos = caller.wait_for("ANY KEY", since=pos)
    caller.send(" ")
    pos = caller.wait_for("SPLASHTANK", since=pos)
    hint = "Use + and - keys" if ansi else "Type the number of your selection"
    pos = caller.wait_for(hint, since=pos)
    caller.send("\r" if ansi else "1\r")
    pos = caller.wait_for("DUNKING A SYSOP", since=pos)
    pos = caller.wait_for("ANY KEY", since=pos)
    caller.send(" ")
    pos = caller.wait_for("Sysop you want to Dunk", since=pos)
    caller.send(sysop + "\r")
    hits = 0
    for _ in range(5):
        pos = caller.wait_for("Press <ENTER> to throw a ball", since=pos)
        before = caller.mark()
        caller.send("\r")
        pos = caller.wait_for("ANY KEY", since=before)
        hits += caller.text()[before:pos].count("SPLASH-HIT")
        caller.send(" ")
    pos = caller.wait_for("You have used your Five Balls", since=pos)
    pos = caller.wait_for("ANY KEY", since=pos)
    caller.send(" ")
    caller.wait_for("Thank You for Playing Splashtank", since=pos)
    return hits


def line_settings(fd):
    """The termios of the caller's line as the door left it."""
    return termios.tcgetattr(fd)
