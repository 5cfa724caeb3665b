"""A caller's space in the middle of a long display file stops it within one line.

The door runs ahead of the caller by what its ring and the kernel hold, so "where the door was"
is read off the sysop's screen (a terminal under tmux): the caller stops reading, the door fills
the line and waits, and its screen then shows the last line it had sent. After the space the
caller may get that line's successor, and nothing more of the file. Every wait is bounded.
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import time
import tty
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SPLASH, Board, crlf, door_sys  # noqa: E402

LINES = 5000
NUMBER = re.compile(rb"LINE (\d{5})")


def last_number(data):
    found = NUMBER.findall(data)
    return int(found[-1]) if found else 0


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class DisplayAbort(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        # Plain numbered lines, far more than the door's ring and the kernel's buffer hold.
        self.board.write("TITLE", crlf(*("LINE %05d %s" % (i, "." * 48) for i in range(1, LINES + 1))))
        self.board.write("DOOR.SYS", door_sys(graphics="NG"))
        cfg = self.board.config("DOOR.SYS")
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.socket = "splash-abort-%d" % os.getpid()
        env = dict(os.environ, TZ="UTC", SPLASH_COM1=os.ttyname(self.slave), SPLASH_SYSOP_SCREEN="on")
        env.pop("SPLASH_HEADLESS", None)
        env.pop("TMUX", None)
        script = "cd %s && exec %s %s" % (self.board.dir, SPLASH, cfg)
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "sh", "-c", script, env=env)

    def tearDown(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        os.close(self.master)
        os.close(self.slave)
        self.board.close()

    def tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args], env=env,
                              capture_output=True, check=True).stdout

    def read_until(self, needle, timeout=15.0):
        got, deadline = bytearray(), time.monotonic() + timeout
        while got.find(needle) < 0:
            r, _, _ = select.select([self.master], [], [], max(deadline - time.monotonic(), 0))
            if not r:
                self.fail("%r never came; last bytes %r" % (needle, bytes(got[-200:])))
            got += os.read(self.master, 65536)
        return bytes(got)

    def screen_when_still(self, timeout=15.0):
        """The sysop's screen once the door has stopped drawing (it waits for the caller)."""
        deadline, last, still = time.monotonic() + timeout, None, 0
        while time.monotonic() < deadline:
            shown = self.tmux("capture-pane", "-p")
            still = still + 1 if shown == last and NUMBER.search(shown) else 0
            if still >= 3:
                return shown
            last = shown
            time.sleep(0.2)
        self.fail("the door never waited for the caller; screen:\n%s" % last.decode(errors="replace"))

    def test_space_in_the_middle_stops_within_one_line(self):
        self.read_until(b"ANY KEY")
        os.write(self.master, b" ")
        received = self.read_until(b"LINE 00100")
        # The caller stops reading: the door fills the line and waits with its screen drawn.
        sent = last_number(self.screen_when_still())
        self.assertGreaterEqual(sent, 100)
        os.write(self.master, b" ")
        received += self.read_until(b"ANY KEY")
        shown = last_number(received)
        self.assertLess(shown, LINES, "the display went on to the end")
        self.assertIn(shown, (sent, sent + 1), "door had sent %d when the key came" % sent)
        # Every line up to the last one shown arrived whole and in order.
        self.assertEqual([int(n) for n in NUMBER.findall(received)], list(range(1, shown + 1)))


if __name__ == "__main__":
    unittest.main()
