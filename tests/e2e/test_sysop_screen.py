"""The sysop's own screen: the real SPLASH in local mode on a terminal under tmux.

What the door draws is read back with capture-pane; keys go in with send-keys (Alt arrives as
ESC and the letter, function keys as the terminal's sequences). Every wait is bounded.
"""
import os
import re
import shlex
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import TmuxServer, sysop_terminal_env, tmux_socket  # noqa: E402

SPLASH = os.path.abspath(os.environ.get("SPLASH_BIN", "build/splash"))
SOURCE = os.environ.get("SPLASH_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class SysopScreen(TmuxServer, unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="splash-screen-")
        sample = os.path.join(SOURCE, "sample")
        for name in os.listdir(sample):
            shutil.copy(os.path.join(sample, name), self.folder)
        self.tmux_socket = tmux_socket("splash-screen")
        script = ("cd %s && %s DOORCONF.CFG LOCAL; echo EXIT=$?; stty -a; sleep 60"
                  % (shlex.quote(self.folder), shlex.quote(SPLASH)))
        env = sysop_terminal_env(SHELL="/bin/sh", PS1="sysop-shell> ", SPLASH_SHELL="on")
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "sh", "-c", script, env=env)

    def tearDown(self):
        self.kill_tmux()
        shutil.rmtree(self.folder, ignore_errors=True)

    def screen(self):
        return self.pane()

    def wait_for(self, text, timeout=15.0):
        return self.wait_pane(text, timeout)

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def log_in(self):
        self.wait_for("Please enter your full complete name?")
        self.keys("Bob Jones", "Enter")
        self.wait_for("ANSI graphics")
        self.keys("Y")
        time.sleep(0.2)
        self.keys("Enter")
        return self.wait_for("ANY KEY")

    def test_the_door_draws_cp437_and_gives_the_terminal_back(self):
        shown = self.log_in()
        self.assertIn("Splashtank!", shown)
        self.assertIn("\u2500\u2500\u2500\u2500", shown)  # a CP437 line of box drawing
        self.assertIn("BOB JONES", shown)                  # the status line
        self.keys("F8")
        self.wait_for("EXIT=")
        shown = self.wait_for("iexten")  # stty -a comes a moment after the exit status
        self.assertIn("EXIT=0", shown)
        self.assertIn(" icanon", shown)  # cooked mode again for the shell that started it
        self.assertIn(" echo", shown)

    def test_the_shell_runs_on_the_sysops_terminal_and_the_screen_comes_back(self):
        self.log_in()
        self.keys("F5")
        self.wait_for("sysop-shell>")
        self.keys("echo SHELL-$((6*7))", "Enter")
        self.wait_for("SHELL-42")
        self.keys("sleep 5", "Enter")
        time.sleep(0.3)
        self.keys("C-c")  # the shell's own interrupt, never the door's
        time.sleep(0.3)
        self.keys("exit", "Enter")
        shown = self.wait_for("Thank you for waiting!")
        self.assertNotIn("SHELL-42", shown)  # the door's screen is drawn again in full
        self.assertIn("BOB JONES", shown)
        self.keys("F8")
        self.assertIn("EXIT=0", self.wait_for("EXIT="))

    def status_rows(self):
        return self.screen().split("\n")[23:25]

    def wait_for_status(self, text, row, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            rows = self.status_rows()
            if len(rows) == 2 and text in rows[row]:
                return rows
            time.sleep(0.05)
        self.fail("%r never on status row %d: %r" % (text, 24 + row, self.status_rows()))

    def wait_for_status_match(self, pattern, row, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            rows = self.status_rows()
            if len(rows) == 2 and re.search(pattern, rows[row]):
                return rows
            time.sleep(0.05)
        self.fail("%r never on status row %d: %r" % (pattern, 24 + row, self.status_rows()))

    def test_sysop_keys_change_the_status_line_and_chat(self):
        self.log_in()
        # Local login: page bell and caller alarm on, printer off.
        self.wait_for_status("(BA)", 0)
        self.keys("F3")
        self.wait_for_status("(PBA)", 0)
        self.keys("F3")
        self.wait_for_status("(BA)", 0)
        before = self.status_rows()[1]
        self.keys("M-x")
        rows = self.wait_for_status("X", 1)
        self.assertNotEqual(rows[1], before)
        self.assertRegex(rows[1], r"\d\d:\d\dX\d\d:\d\d")  # X between the start time and the clock
        self.keys("M-x")
        # The row shows ":" before the key is taken too: wait for the X to go.
        self.wait_for_status_match(r"\d\d:\d\d \d\d:\d\d", 1)
        self.keys("F10")
        self.wait_for("Sysop started chat at")
        self.wait_for("Hello, BOB JONES. This is")
        self.keys("hi there")
        self.wait_for("hi there")
        self.keys("Escape")
        self.wait_for("Sysop ended chat at")
        self.keys("F8")
        self.assertIn("EXIT=0", self.wait_for("EXIT="))


if __name__ == "__main__":
    unittest.main()
