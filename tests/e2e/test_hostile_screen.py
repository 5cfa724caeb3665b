"""A caller sending hostile bytes while the sysop watches on a real terminal under tmux.

The caller's bytes reach the sysop's terminal only as cells the door's own window layer drew: the
status line stays where it is, nothing the caller sends becomes a sysop key.
"""

import os
import random
import shlex
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SPLASH, Board, Caller, door_sys  # noqa: E402


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class HostileCallerOnTheSysopScreen(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.caller = Caller()
        self.board.write("DOOR.SYS", door_sys())
        cfg = self.board.config("DOOR.SYS")
        self.socket = "splash-hostile-%d" % os.getpid()
        script = "cd %s && %s %s; echo EXIT=$?; sleep 60" % (
            shlex.quote(self.board.dir), shlex.quote(os.path.abspath(SPLASH)), cfg)
        # The shell on: the caller's F5 must still reach none.
        # The sysop says this terminal is theirs, so a drop-file session shows its screen there.
        env = dict(os.environ, SPLASH_COM1=self.caller.slave_name, SHELL="/bin/sh", SPLASH_SHELL="on",
                   SPLASH_SYSOP_SCREEN="on")
        env.pop("TMUX", None)
        env.pop("SPLASH_HEADLESS", None)
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "sh", "-c", script, env=env)

    def tearDown(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        self.caller.close()
        self.board.close()

    def tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args], env=env,
                              capture_output=True, text=True, check=True).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p").split("\n")

    def wait_screen(self, text, timeout=15.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            rows = self.screen()
            if any(text in r for r in rows):
                return rows
            time.sleep(0.05)
        self.fail("%r never on the sysop's screen:\n%s" % (text, "\n".join(self.screen())))

    def test_noise_keeps_the_status_line_and_runs_nothing(self):
        pos = self.caller.wait_for("ANY KEY", timeout=15)
        rng = random.Random(11)
        attacks = (b"\x1b[2J\x1b[1;1H\x1b[25;1HPWNED\x1b[?1049h\x1b]0;title\x07\x1b[15~\x00?\x00D"
                   b"\x1bOP\x1b[21~\x9b2J@CLS@@BEEP@")
        noise = bytes(rng.randrange(256) for _ in range(65536))
        # At the title's pause the first key ends the pause; the rest lands on the next screens.
        self.caller.send(b"\r")
        pos = self.caller.wait_for("ANY KEY", since=pos)
        for chunk in (attacks, noise[:32768], attacks, noise[32768:]):
            self.caller.send(chunk)
        time.sleep(1.0)
        rows = self.wait_screen("Hatchway 4.0")
        self.assertIn("Hatchway 4.0", rows[24])
        self.assertIn("JOHN SMITH", rows[23])
        self.assertIn("Timeleft :", rows[23])
        self.assertFalse(os.path.exists(self.board.path("HW40.BSV")))
        self.assertNotIn("Sysop has exited", self.caller.text())
        self.assertNotIn("Sysop started chat", self.caller.text())
        self.assertFalse(any("PWNED" in r for r in rows[23:25]))
        self.caller.hangup()
        shown = self.wait_screen("EXIT=")
        self.assertTrue(any("EXIT=0" in r for r in shown))


if __name__ == "__main__":
    unittest.main()
