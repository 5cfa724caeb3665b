"""A telnet caller on 127.0.0.1 who floods the door with option requests: one answer per option
at most, and a caller who never reads what the door owes is ended as a lost carrier."""

import os
import select
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SPLASH, Board, door_sys, tcp_pair  # noqa: E402

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, TTYPE, NAWS, TSPEED, NEW_ENVIRON = 1, 3, 24, 31, 32, 39


def commands(wire):
    """The option commands (verb, option) on the wire, in order; data and subnegotiations skipped."""
    out, i = [], 0
    while i < len(wire):
        if wire[i] != IAC or i + 1 >= len(wire):
            i += 1
        elif wire[i + 1] in (WILL, WONT, DO, DONT) and i + 2 < len(wire):
            out.append((wire[i + 1], wire[i + 2]))
            i += 3
        else:
            i += 2  # IAC IAC (a data byte) or a two-byte command
    return out


class TelnetFloodTest(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.board.write("DOOR.SYS", door_sys())
        self.drop_before = self.board.read("DOOR.SYS")
        self.log = self.board.path("splash.log")
        cfg = self.board.config("DOOR.SYS")
        self.client, conn = tcp_pair()
        env = dict(os.environ, SPLASH_HEADLESS="1", TZ="UTC", SPLASH_COM1="fd:%d" % conn.fileno(),
                   SPLASH_LOG=self.log)
        self.proc = subprocess.Popen([SPLASH, cfg], cwd=self.board.dir, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, pass_fds=(conn.fileno(),),
                                     start_new_session=True)
        conn.close()  # the door holds it now, as a board's child would
        self.wire = bytearray()

    def tearDown(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate()
        self.client.close()
        self.board.close()

    def read_until(self, needle, since=0, timeout=15.0):
        deadline = time.monotonic() + timeout
        while self.wire.find(needle, since) < 0:
            left = deadline - time.monotonic()
            self.assertGreater(left, 0, "no %r; last bytes %r" % (needle, bytes(self.wire[-200:])))
            r, _, _ = select.select([self.client], [], [], left)
            if r:
                chunk = self.client.recv(65536)
                self.assertTrue(chunk, "line closed before %r" % needle)
                self.wire += chunk
        return self.wire.find(needle, since) + len(needle)

    def test_flooding_caller_gets_at_most_one_answer_per_option(self):
        pos = self.read_until(b"ANY KEY")
        refused = (TTYPE, NAWS, TSPEED, NEW_ENVIRON)
        # Requests that change nothing after the first: the client's usual DO ECHO and DO SGA,
        # offers and requests the door refuses, and withdrawals of what is already off.
        asks = b"".join(bytes([IAC, verb, opt]) for verb in (DO, WILL) for opt in (ECHO, SGA) + refused)
        asks += b"".join(bytes([IAC, verb, opt]) for verb in (DONT, WONT) for opt in refused)
        self.client.sendall(asks * 500)
        self.client.sendall(b" ")
        self.read_until(b"ANY KEY", since=pos)
        got = commands(self.wire)
        self.assertEqual(got[:2], [(WILL, ECHO), (WILL, SGA)], "the greeting comes first")
        # Refused once each: the options the door does not have, and the client's own echo.
        want = [(WONT, o) for o in refused] + [(DONT, o) for o in refused] + [(DONT, ECHO)]
        self.assertEqual(sorted(got[2:]), sorted(want))
        self.assertIsNone(self.proc.poll(), "the door still serves the caller")

    def test_caller_who_never_reads_is_a_lost_carrier(self):
        self.read_until(b"ANY KEY")
        # Each pair owes an answer; the caller reads nothing from here on and asks on until
        # the door lets go of the line (bounded).
        self.client.setblocking(False)
        toggles = bytes([IAC, DO, ECHO, IAC, DONT, ECHO]) * 10000
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and self.proc.poll() is None:
            _, w, _ = select.select([], [self.client], [], 0.1)
            if not w:
                continue
            try:
                self.client.send(toggles)
            except BlockingIOError:
                pass
            except OSError:
                break  # the door closed the line
        try:
            _, err = self.proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("the door kept a caller who never reads")
        self.assertEqual(self.proc.returncode, 0, err)
        self.assertNotEqual(self.board.read("DOOR.SYS"), self.drop_before, "the drop file is written back")
        with open(self.log, encoding="utf-8", errors="replace") as f:
            self.assertIn("carrier lost", f.read())


if __name__ == "__main__":
    unittest.main()
