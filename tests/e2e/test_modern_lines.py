"""Today's boards: a socket door over telnet with DOOR32.SYS, and a stdio door on a cooked pty
that is the door's controlling terminal, the caller leaving mid-game."""

import fcntl
import os
import pty
import select
import signal
import socket
import subprocess
import sys
import termios
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SPLASH, Board, Caller, tcp_pair, crlf, door_sys, play_game, to_menu  # noqa: E402

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, TTYPE = 1, 3, 24


def door32_sys(comm_type, handle, emulation=1, minutes=60):
    return crlf(str(comm_type), str(handle), "115200", "TestBBS 1.0", "7", "JOHN SMITH", "JS", "30",
                str(minutes), str(emulation), "1")


class TelnetCaller:
    """A telnet client on 127.0.0.1: answers the door's offers, takes telnet off what it reads
    and keeps the rest as text in the caller's character set."""

    def __init__(self, sock, charset="cp437"):
        self.sock = sock
        self.charset = charset
        self.wire = bytearray()   # everything received, telnet included
        self.data = bytearray()   # without telnet
        self.lock = threading.Lock()
        self.closed = False
        self._state = "data"
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while not self.closed:
            try:
                r, _, _ = select.select([self.sock], [], [], 0.05)
                if not r:
                    continue
                chunk = self.sock.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.wire += chunk
                for b in chunk:
                    self._take(b)

    def _take(self, b):
        s = self._state
        if s == "data":
            if b == IAC:
                self._state = "iac"
            else:
                self.data.append(b)
        elif s == "iac":
            if b == IAC:
                self.data.append(b)
                self._state = "data"
            elif b in (WILL, WONT, DO, DONT):
                self._state = "opt"
            elif b == SB:
                self._state = "sb"
            else:
                self._state = "data"
        elif s == "opt":
            self._state = "data"
        elif s == "sb":
            self._state = "sbiac" if b == IAC else "sb"
        elif s == "sbiac":
            self._state = "data" if b == SE else "sb"

    def send(self, data):
        if isinstance(data, str):
            data = data.encode(self.charset)
        # ENTER as a telnet client sends it.
        self.sock.sendall(data.replace(b"\r", b"\r\x00"))

    def send_raw(self, data):
        self.sock.sendall(data)

    def text(self):
        with self.lock:
            return bytes(self.data).decode(self.charset, errors="replace")

    def mark(self):
        return len(self.text())

    def wait_for(self, needle, timeout=10.0, since=0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pos = self.text().find(needle, since)
            if pos >= 0:
                return pos + len(needle)
            time.sleep(0.02)
        raise AssertionError("timed out waiting for %r; last text: %r" % (needle, self.text()[-400:]))

    def close(self):
        self.closed = True
        try:
            self.sock.close()
        except OSError:
            pass


def start_socket_door(board, cfg, env=None):
    """A board's telnet node: accept the caller on 127.0.0.1 and hand the socket to the door."""
    client, conn = tcp_pair()
    fd = conn.fileno()
    board.write("DOOR32.SYS", door32_sys(2, fd))
    e = dict(os.environ, SPLASH_HEADLESS="1", TZ="UTC")
    e.update(env or {})
    proc = subprocess.Popen([SPLASH, cfg], cwd=board.dir, env=e, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, pass_fds=(fd,),
                            start_new_session=True)
    conn.close()  # the door holds it now, as a board's child would
    return proc, client


def finish(proc, timeout=20.0):
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        raise AssertionError("splash did not end within %.0f s; stderr: %r" % (timeout, err))
    return proc.returncode, err


class SocketDoorTest(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.procs = []
        self.callers = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.communicate()
        for c in self.callers:
            c.close()
        self.board.close()

    def door(self, charset="cp437", env=None):
        cfg = self.board.config("door32.sys")
        proc, sock = start_socket_door(self.board, cfg, env)
        self.procs.append(proc)
        caller = TelnetCaller(sock, charset)
        self.callers.append(caller)
        return proc, caller

    def test_game_over_telnet_in_utf8(self):
        # Box drawing in the title, as boards ship it: it must reach a UTF-8 terminal as such.
        self.board.write("TITLE", crlf("\u2554\u2550\u2557 TITLE SCREEN \u255a\u2550\u255d"))
        dat_before = self.board.read("SYSOP.DAT")
        proc, caller = self.door("utf-8", {"SPLASH_CHARSET": "utf8"})
        drop_before = self.board.read("DOOR32.SYS")
        # The client answers the door's offers and asks for one thing the door refuses.
        caller.send_raw(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, TTYPE]))
        play_game(caller)
        status, err = finish(proc)
        self.assertEqual(status, 0, err)
        wire = bytes(caller.wire)
        self.assertTrue(wire.startswith(bytes([IAC, WILL, ECHO, IAC, WILL, SGA])), wire[:20])
        self.assertIn(bytes([IAC, DONT, TTYPE]), wire)
        self.assertIn("\u2554\u2550\u2557 TITLE SCREEN", caller.text())
        self.assertNotEqual(self.board.read("SYSOP.DAT"), dat_before)
        self.assertEqual(self.board.read("DOOR32.SYS"), drop_before, "DOOR32.SYS is never written back")

    def test_hostile_telnet_stream_then_hang_up(self):
        proc, caller = self.door()
        caller.wait_for("ANY KEY", timeout=15)
        # A subnegotiation that never ends, then a truncated command, then the caller is gone.
        caller.send_raw(bytes([IAC, SB, TTYPE]) + b"x" * 65536 + bytes([IAC]))
        time.sleep(0.3)
        self.assertIsNone(proc.poll(), "the door keeps serving through garbage")
        caller.close()
        status, err = finish(proc, timeout=15)
        self.assertEqual(status, 0, err)

    def test_door32_stdio_on_a_socket(self):
        # Comm type 0 with handle -1: the caller is on standard input/output, here a socket
        # as an inetd-style board hands it over, so telnet is spoken on it.
        cfg = self.board.config("DOOR32.SYS")
        self.board.write("DOOR32.SYS", door32_sys(0, -1, emulation=0))
        ours, theirs = socket.socketpair()
        proc = subprocess.Popen([SPLASH, cfg], cwd=self.board.dir,
                                env=dict(os.environ, SPLASH_HEADLESS="1", TZ="UTC"),
                                stdin=theirs, stdout=theirs, stderr=subprocess.PIPE,
                                start_new_session=True)
        theirs.close()
        self.procs.append(proc)
        caller = TelnetCaller(ours)
        self.callers.append(caller)
        pos = caller.wait_for("ANY KEY", timeout=15)
        caller.send(" ")
        caller.wait_for("ANY KEY", since=pos)
        self.assertTrue(bytes(caller.wire).startswith(bytes([IAC, WILL, ECHO])))
        caller.close()
        status, err = finish(proc, timeout=15)
        self.assertEqual(status, 0, err)

    def test_handle_that_is_not_open(self):
        cfg = self.board.config("DOOR32.SYS")
        self.board.write("DOOR32.SYS", door32_sys(2, 987))
        proc = subprocess.Popen([SPLASH, cfg], cwd=self.board.dir,
                                env=dict(os.environ, SPLASH_HEADLESS="1", TZ="UTC"),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs.append(proc)
        status, err = finish(proc)
        self.assertEqual(status, 3)
        self.assertIn(b"descriptor 987 is not open", err)


def own_pty_as_ctty():
    """In the door's child: the pty on standard input becomes its controlling terminal."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class StdioDoorTest(unittest.TestCase):
    """The board runs the door on the caller's pty, in cooked mode, as its controlling terminal."""

    def setUp(self):
        self.board = Board()
        self.caller = Caller()
        # Caller() leaves its pty raw; a board's pty starts cooked.
        fresh_master, fresh_slave = pty.openpty()
        self.cooked = termios.tcgetattr(fresh_slave)
        os.close(fresh_master)
        os.close(fresh_slave)
        termios.tcsetattr(self.caller.slave, termios.TCSANOW, self.cooked)
        self.proc = None

    def start(self, drop="door.sys", contents=None):
        self.board.write(drop.upper(), contents or door_sys())
        cfg = self.board.config(drop)
        env = dict(os.environ, SPLASH_COM1="-", TZ="UTC", TERM="xterm")
        env.pop("SPLASH_HEADLESS", None)
        s = self.caller.slave
        self.proc = subprocess.Popen([SPLASH, cfg], cwd=self.board.dir, env=env, stdin=s, stdout=s,
                                     stderr=subprocess.PIPE, start_new_session=True,
                                     preexec_fn=own_pty_as_ctty)

    def tearDown(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()
        self.caller.close()
        self.board.close()

    def test_game_to_the_end_restores_the_cooked_line(self):
        self.start()
        play_game(self.caller)
        status, err = finish(self.proc)
        self.assertEqual(status, 0, err)
        self.assertNotIn("Timeleft", self.caller.text(), "the sysop screen must not go to the caller")
        attrs = termios.tcgetattr(self.caller.slave)
        self.assertEqual(attrs[3], self.cooked[3])
        self.assertEqual(attrs[1], self.cooked[1])

    def test_door32_remote_on_stdio(self):
        # Comm type 0 (or 2, as some boards write for every door), handle -1 on the board's pty:
        # remote, headless, and the file left alone.
        for comm_type in (0, 2):
            with self.subTest(comm_type=comm_type):
                self.start("door32.sys", door32_sys(comm_type, -1))
                play_game(self.caller)
                status, err = finish(self.proc)
                self.assertEqual(status, 0, err)
                self.assertNotIn("Timeleft", self.caller.text())
                self.assertEqual(self.board.read("DOOR32.SYS"), door32_sys(comm_type, -1))
                self.tearDown()
                self.setUp()

    def test_caller_leaves_mid_game(self):
        self.start()
        drop_before = self.board.read("DOOR.SYS")
        pos = self.caller.wait_for("ANY KEY", timeout=15)
        self.caller.send(" ")
        pos = self.caller.wait_for("ANY KEY", since=pos)
        self.caller.send(" ")
        pos = self.caller.wait_for("Use + and - keys", since=pos)
        # Raw now: one key reaches the door without ENTER and the line echoes nothing itself.
        self.assertEqual(termios.tcgetattr(self.caller.slave)[3] & termios.ICANON, 0)
        self.caller.send("\r")
        pos = self.caller.wait_for("ANY KEY", since=pos)
        self.caller.send(" ")
        pos = self.caller.wait_for("Sysop you want to Dunk", since=pos)
        self.caller.send("1\r")
        self.caller.wait_for("Press <ENTER> to throw a ball", since=pos)
        # The board's hang-up: SIGHUP, then the pty goes away.
        started = time.monotonic()
        os.kill(self.proc.pid, signal.SIGHUP)
        self.caller.hangup()
        status, err = finish(self.proc, timeout=10)
        self.assertLess(time.monotonic() - started, 5, "done before the board's SIGKILL")
        self.assertEqual(status, 0, err)
        after = self.board.read("DOOR.SYS")
        self.assertNotEqual(after, drop_before)
        self.assertEqual(after.split(b"\r\n")[9], b"JOHN SMITH")


class RawSocketCaller(TelnetCaller):
    """The board's end of a connection the door made: the caller's bytes as the board passes
    them, no telnet."""

    def send(self, data):
        self.sock.sendall(data.encode(self.charset) if isinstance(data, str) else data)


class ConnectBackTest(unittest.TestCase):
    """A board that opens a port and waits for the door to connect (SPLASH_COM1=tcp:HOST:PORT),
    with the DOOR32.SYS such a board writes (comm type 2, handle -1)."""

    def setUp(self):
        self.board = Board()
        self.cfg = self.board.config("door32.sys")
        self.board.write("DOOR32.SYS", door32_sys(2, -1))
        self.proc = None

    def tearDown(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()
        self.board.close()

    def listen(self, family, address):
        listener = socket.socket(family, socket.SOCK_STREAM)
        listener.bind((address, 0))
        listener.listen(1)
        listener.settimeout(10)
        return listener

    def start(self, line):
        e = dict(os.environ, SPLASH_HEADLESS="1", TZ="UTC", SPLASH_COM1=line)
        self.proc = subprocess.Popen([SPLASH, self.cfg], cwd=self.board.dir, env=e, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)

    def test_raw_bytes_to_the_boards_port_and_the_boards_hang_up(self):
        cases = [(socket.AF_INET, "127.0.0.1", "127.0.0.1"), (socket.AF_INET, "127.0.0.1", "localhost"),
                 (socket.AF_INET6, "::1", "[::1]")]
        for family, address, host in cases:
            with self.subTest(host=host):
                try:
                    listener = self.listen(family, address)
                except OSError:
                    self.skipTest("no %s loopback here" % address)
                port = listener.getsockname()[1]
                self.start("tcp:%s:%d" % (host, port))
                conn, _ = listener.accept()
                listener.close()
                caller = RawSocketCaller(conn)
                try:
                    to_menu(caller)
                    self.assertNotIn(IAC, caller.wire, "no telnet on a line the board speaks telnet on")
                    caller.send("\r")
                    pos = caller.wait_for("ANY KEY")
                    caller.send(" ")
                    caller.wait_for("Sysop you want to Dunk", since=pos)
                    # The caller hangs up; the board closes the door's connection.
                    started = time.monotonic()
                    caller.close()
                    status, err = finish(self.proc, timeout=10)
                    self.assertEqual(status, 0, err)
                    self.assertLess(time.monotonic() - started, 5.0)
                finally:
                    caller.close()
                self.assertEqual(self.board.read("DOOR32.SYS"), door32_sys(2, -1))

    def test_telnet_only_when_asked(self):
        listener = self.listen(socket.AF_INET, "127.0.0.1")
        self.start("telnet:127.0.0.1:%d" % listener.getsockname()[1])
        conn, _ = listener.accept()
        listener.close()
        caller = TelnetCaller(conn)
        try:
            to_menu(caller)
            self.assertIn(bytes([IAC, WILL, ECHO]), caller.wire)
        finally:
            caller.close()
        self.assertEqual(finish(self.proc, timeout=10)[0], 0)

    def test_a_port_nobody_listens_on_is_named(self):
        listener = self.listen(socket.AF_INET, "127.0.0.1")
        port = listener.getsockname()[1]
        listener.close()
        self.start("tcp:127.0.0.1:%d" % port)
        status, err = finish(self.proc, timeout=20)
        self.assertEqual(status, 4, err)
        self.assertIn(("COM1 is tcp:127.0.0.1:%d: cannot connect to 127.0.0.1 port %d: Connection refused"
                       % (port, port)).encode(), err)


if __name__ == "__main__":
    unittest.main()
