"""A crash gives the terminals back: the real SPLASH killed by a fatal signal mid-session.

The signals come from outside, as a crash would raise them inside: the door needs no trigger of
its own. A caller's pty must have its modes back, the sysop's terminal (under tmux) its cooked
mode and the normal screen, the log one line, and the board the status of an internal failure.
"""
import os
import shlex
import shutil
import signal
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import (SAMPLE, SPLASH, Board, Caller, Door, TmuxServer, door_sys,  # noqa: E402
                     sysop_terminal_env, tmux_socket, to_menu)
from test_attach import ATTACH, StdioDoor, Tmux  # noqa: E402
from test_line import cooked_9600  # noqa: E402

FATAL = (signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS)


class CallerLine(unittest.TestCase):
    def test_a_fatal_signal_gives_the_caller_his_line_back(self):
        for sig in FATAL:
            with self.subTest(signal.Signals(sig).name):
                board = Board()
                caller = Caller()
                door = None
                try:
                    found = cooked_9600(caller.slave)
                    board.write("DOOR.SYS", door_sys())
                    log = board.path("splash.log")
                    door = Door(board, [board.config("DOOR.SYS")], caller, env={"SPLASH_LOG": log})
                    to_menu(caller)
                    door.signal(sig)
                    self.assertEqual(door.wait(timeout=10), 6, door.stderr)
                    self.assertEqual(termios.tcgetattr(caller.slave), found)
                    name = signal.Signals(sig).name
                    said = "internal failure: %s (signal %d); terminal and line restored" % (name, sig)
                    self.assertIn(said, door.stderr.decode())
                    with open(log) as f:
                        lines = [l for l in f.read().splitlines() if "internal failure" in l]
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("splash[%d]: %s" % (door.proc.pid, said), lines[0])
                finally:
                    if door is not None:
                        door.kill()
                    caller.close()
                    board.close()


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class SysopTerminal(TmuxServer, unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="splash-crash-")
        for name in os.listdir(SAMPLE):
            shutil.copy(os.path.join(SAMPLE, name), self.folder)
        self.tmux_socket = tmux_socket("splash-crash")

    def tearDown(self):
        self.kill_tmux()
        shutil.rmtree(self.folder, ignore_errors=True)

    def door_pid(self):
        shell = self.tmux("display-message", "-p", "#{pane_pid}").strip()
        end = time.monotonic() + 10
        while time.monotonic() < end:
            with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
                children = f.read().split()
            if children:
                return int(children[0])
            time.sleep(0.05)
        self.fail("no door under the pane's shell")

    def test_a_fatal_signal_leaves_the_sysops_terminal_as_it_was(self):
        script = ("cd %s && %s DOORCONF.CFG LOCAL; echo EXIT=$?; stty -a; sleep 60"
                  % (shlex.quote(self.folder), shlex.quote(os.path.abspath(SPLASH))))
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "sh", "-c", script, env=sysop_terminal_env())
        self.wait_pane("Please enter your full complete name?")
        self.assertEqual(self.tmux("display-message", "-p", "#{alternate_on}").strip(), "1",
                         "the door's screen is not in full-screen mode: the test would show nothing")
        os.kill(self.door_pid(), signal.SIGSEGV)
        self.wait_pane("EXIT=")
        shown = self.wait_pane("iexten")
        self.assertIn("EXIT=6", shown)
        self.assertIn("internal failure: SIGSEGV", shown)
        self.assertEqual(self.tmux("display-message", "-p", "#{alternate_on}").strip(), "0")
        self.assertIn(" icanon", shown)
        self.assertIn(" echo", shown)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class AttachedSysop(Tmux, unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.board.write("DOOR.SYS", door_sys(node=1))
        self.caller = Caller()
        self.door = StdioDoor(self.board, [self.board.config("DOOR.SYS")], self.caller)
        self.tmux_socket = tmux_socket("splash-crash-attach")

    def tearDown(self):
        self.kill_tmux()
        self.door.kill()
        self.caller.close()
        self.board.close()

    def test_a_crashing_splash_attach_gives_the_terminal_back_and_the_door_runs_on(self):
        self.caller.wait_for("ANY KEY", timeout=15)
        end = time.monotonic() + 15
        while time.monotonic() < end and not os.path.exists(self.board.path("splash-node1.sock")):
            time.sleep(0.05)
        session = self.session("cd %s && %s 1; echo ATTACH-EXIT=$?; stty -a; sleep 60"
                               % (shlex.quote(self.board.dir), shlex.quote(ATTACH)))
        self.wait_text(session, "JOHN SMITH")
        self.assertEqual(self.tmux("display-message", "-p", "-t", session, "#{alternate_on}").strip(), "1")
        shell = self.tmux("display-message", "-p", "-t", session, "#{pane_pid}").strip()
        with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
            attach = int(f.read().split()[0])
        os.kill(attach, signal.SIGSEGV)
        self.wait_text(session, "ATTACH-EXIT=")
        shown = self.wait_text(session, "iexten")
        self.assertIn("ATTACH-EXIT=1", shown)
        self.assertIn(" icanon", shown)
        self.assertIn(" echo", shown)
        self.assertIn("splash-attach: internal failure: SIGSEGV (signal 11); terminal restored", shown)
        self.assertEqual(self.tmux("display-message", "-p", "-t", session, "#{alternate_on}").strip(), "0")
        self.assertIsNone(self.door.proc.poll(), "the door ended with its viewer")


if __name__ == "__main__":
    unittest.main()
