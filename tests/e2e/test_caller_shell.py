"""A caller never gets the sysop's screen, keys or shell.

The board runs the door on the caller's pty as its controlling terminal, through the wrappers of
boards/ as docs/linux-boards.md prints them (and with no wrapper at all), with the drop files such
boards write for every caller: DOOR32.SYS comm type 0 and handle -1, DOOR.SYS "COM0:". The shell is
turned on and $SHELL would leave a marker file, so a sysop key that reached the door from the
caller would show. On a real sysop terminal (tmux) F5 still opens the shell, and with the setting
off shows the one line that says so.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import termios
import threading
import fcntl
import time
import unittest
import pty

sys.path.insert(0, os.path.dirname(__file__))
from harness import (SPLASH, Board, Caller, TmuxServer, crlf, door_sys, installed_boards,  # noqa: E402
                     sysop_terminal_env, tmux_socket, to_sysop_prompt)
from test_modern_lines import door32_sys, own_pty_as_ctty  # noqa: E402

BUILD = os.path.dirname(os.path.abspath(SPLASH))

# What terminals send for the sysop's keys (xterm, the Linux console, VT100 keypad), and the
# old two-byte codes: F3, F4, F5, F7, F8, F10, Alt-N, Alt-X.
SYSOP_KEYS = [b"\x1bOR", b"\x1b[13~", b"\x1b[[C", b"\x1bOS", b"\x1b[14~", b"\x1b[[D",
              b"\x1b[15~", b"\x1b[[E", b"\x1b[18~", b"\x1b[19~", b"\x1b[21~", b"\x1bn", b"\x1bx",
              b"\x1b\x6e", b"\xc3\xae", b"\x00=", b"\x00>", b"\x00?", b"\x00A", b"\x00B", b"\x00D",
              b"\x001", b"\x00-"]
SHOWN_ONLY_TO_THE_SYSOP = ("Timeleft", "Hatchway 4.0", "The sysop's shell is off")
SYSOP_KEY_OUTCOMES = ("Sysop has exited to DOS", "Sysop requested you return", "Sysop started chat")


def marker_shell(folder):
    """A $SHELL that only leaves a marker file: (the shell's path, the marker's path)."""
    marker = os.path.join(folder, "SHELL-RAN")
    shell = os.path.join(folder, "marker-shell")
    with open(shell, "w") as f:
        f.write("#!/bin/sh\ntouch %s\n" % shlex.quote(marker))
    os.chmod(shell, 0o755)
    return shell, marker


def finish(proc, timeout=20):
    try:
        _, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
        raise AssertionError("the door did not end: %r" % err[-400:])
    return proc.returncode, err


class CallerOnTheControllingTerminal(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.board.config("DOOR.SYS", "DOORCONF.CFG")  # the wrappers' configuration; line 1 is replaced
        self.tmp = tempfile.mkdtemp(prefix="splash-shell-tmp-")
        self.shell, self.marker = marker_shell(self.tmp)

    def tearDown(self):
        self.board.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def env(self):
        e = dict(os.environ, PATH=BUILD + os.pathsep + os.environ.get("PATH", ""), TZ="UTC", TERM="xterm",
                 SPLASH_GAME=self.board.dir, TMPDIR=self.tmp, SHELL=self.shell, SPLASH_SHELL="on")
        for name in ("SPLASH_COM1", "SPLASH_HEADLESS", "SPLASH_SYSOP_SCREEN", "TMUX"):
            e.pop(name, None)
        return e

    def run_door(self, command, drop_name, drop_bytes):
        """The board's side: the caller's cooked pty is the door's stdin, stdout and controlling
        terminal. Types every sysop key at the sysop-number question, then hangs up."""
        self.board.write(drop_name, drop_bytes)
        caller = Caller()
        proc = None
        try:
            fresh_master, fresh_slave = pty.openpty()
            cooked = termios.tcgetattr(fresh_slave)
            os.close(fresh_master)
            os.close(fresh_slave)
            termios.tcsetattr(caller.slave, termios.TCSANOW, cooked)
            s = caller.slave
            proc = subprocess.Popen(command(self.board.path(drop_name)), cwd=self.board.dir, env=self.env(),
                                    stdin=s, stdout=s, stderr=subprocess.PIPE, start_new_session=True,
                                    preexec_fn=own_pty_as_ctty)
            to_sysop_prompt(caller)
            for key in SYSOP_KEYS:
                caller.send(key)
                time.sleep(0.05)
            time.sleep(1.0)
            self.assertIsNone(proc.poll(), "no key of the caller's may end the door")
            caller.hangup()
            status, err = finish(proc)
        finally:
            if proc is not None and proc.poll() is None:
                proc.kill()
                proc.communicate()
            caller.close()
        return status, err, caller.text()

    def test_no_sysop_key_from_the_caller_reaches_anything(self):
        commands = {
            "splash-stdio": lambda drop: [os.path.join(installed_boards(), "splash-stdio"), drop],
            "splash-socket": lambda drop: [os.path.join(installed_boards(), "splash-socket"), drop],
            # A board that runs the door itself, with nothing set for it.
            "no wrapper": lambda drop: [SPLASH, "DOORCONF.CFG", "DROPFILE=" + drop],
        }
        drops = {
            "DOOR32.SYS 0/-1": ("door32.sys", door32_sys(0, -1)),
            "DOOR.SYS COM0:": ("door.sys", door_sys(port="COM0:")),
        }
        cases = [(wrapper, command, drop) for wrapper, command in commands.items() for drop in drops]
        # The modem wrapper writes a DOOR.SYS of its own (COM1:, the line named by its tty).
        cases.append(("splash-modem", lambda drop: [os.path.join(installed_boards(), "splash-modem")], None))
        for wrapper, command, drop_what in cases:
            drop_name, drop_bytes = drops.get(drop_what, ("unused.sys", b""))
            with self.subTest(wrapper=wrapper, drop=drop_what):
                status, err, seen = self.run_door(command, drop_name, drop_bytes)
                self.assertEqual(status, 0, err)
                self.assertFalse(os.path.exists(self.marker), "a caller's key opened the shell")
                for text in SHOWN_ONLY_TO_THE_SYSOP + SYSOP_KEY_OUTCOMES:
                    self.assertNotIn(text, seen)
                if drop_name == "door.sys":
                    # The flags F3, F4 and F7 would have turned on come back as the board wrote them.
                    lines = self.board.read(drop_name).split(b"\r\n")
                    self.assertEqual(lines[0], b"COM0:")
                    self.assertEqual(lines[6:9], [b" 0 ", b" 0 ", b" 0 "])


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class SysopF5OnTheSysopsTerminal(TmuxServer, unittest.TestCase):
    """The door on the sysop's terminal under tmux, the caller on a line of its own."""

    def start(self, shell_setting):
        self.board = Board()
        self.caller = Caller()
        self.tmp = tempfile.mkdtemp(prefix="splash-shell-tmp-")
        shell, self.marker = marker_shell(self.tmp)
        self.board.write("DOOR.SYS", door_sys())
        cfg = self.board.config("DOOR.SYS")
        self.tmux_socket = tmux_socket("splash-f5")
        script = "cd %s && %s %s; echo EXIT=$?; sleep 60" % (
            shlex.quote(self.board.dir), shlex.quote(os.path.abspath(SPLASH)), cfg)
        env = sysop_terminal_env(SPLASH_COM1=self.caller.slave_name, SHELL=shell, TZ="UTC", SPLASH_SYSOP_SCREEN="on")
        env.pop("SPLASH_SHELL", None)
        if shell_setting is not None:
            env["SPLASH_SHELL"] = shell_setting
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "sh", "-c", script, env=env)
        to_sysop_prompt(self.caller)
        self.wait_pane("Sysop you want to Dunk")
        time.sleep(0.3)  # the rest of the prompt (the answer's colour) has come too
        return self.caller.mark()

    def tearDown(self):
        self.kill_tmux()
        self.caller.close()
        self.board.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_f5_with_the_shell_on_runs_it_as_before(self):
        pos = self.start("on")
        self.tmux("send-keys", "F5")
        self.caller.wait_for("Thank you for waiting!", since=pos)
        self.assertTrue(os.path.exists(self.marker))
        self.assertIn("Sysop has exited to DOS, please wait...", self.caller.text()[pos:])
        self.wait_pane("Thank you for waiting!")
        self.tmux("send-keys", "F8")
        self.assertIn("EXIT=0", self.wait_pane("EXIT="))

    def test_f5_with_the_shell_off_says_so_on_the_sysops_screen_only(self):
        for setting in (None, "off"):
            with self.subTest(setting=setting):
                pos = self.start(setting)
                self.tmux("send-keys", "F5")
                shown = self.wait_pane("The sysop's shell is off (SPLASH_SHELL=on turns it on).")
                self.assertIn("Timeleft", shown)
                time.sleep(0.5)
                self.assertFalse(os.path.exists(self.marker))
                self.assertEqual(self.caller.text()[pos:], "", "the caller is told nothing")
                # The question goes on: the caller's answer still counts.
                self.caller.send("1\r")
                self.caller.wait_for("Press <ENTER> to throw a ball", since=pos)
                self.tearDown()


class PipedCaller(Caller):
    """A caller whose bytes the board passes through pipes: the door's standard input and output."""

    def __init__(self):
        self.door_in, self.to_door = os.pipe()
        self.master, self.door_out = os.pipe()  # the reader reads what the door writes
        self.slave = None
        self.render = False
        self.raw = bytearray()
        self.lock = threading.Lock()
        self.closed = False
        self.first_byte_at = None
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def send(self, data):
        os.write(self.to_door, data.encode("cp437") if isinstance(data, str) else data)

    def hangup(self):
        """The caller drops the line: both pipes close at the board's end."""
        super().hangup()
        try:
            os.close(self.to_door)
        except OSError:
            pass

    def close(self):
        self.hangup()
        for fd in (self.door_in, self.door_out):
            try:
                os.close(fd)
            except OSError:
                pass


def ctty_from(path):
    """In the door's child (a session of its own): the terminal at path becomes the controlling
    terminal, whatever standard input is."""
    def make():
        fd = os.open(path, os.O_RDWR)
        fcntl.ioctl(fd, termios.TIOCSCTTY, 0)
        os.close(fd)
    return make


class SysopScreenOnlyOnTheSysopsWord(unittest.TestCase):
    """A drop-file session whose controlling terminal is the caller's pty, while the door's line
    is elsewhere: a serial port the drop file names (a pty stands in for /dev/ttyS0), or pipes
    the board passes the caller's bytes through. Without SPLASH_SYSOP_SCREEN=on nothing of the
    sysop's reaches that pty; with it, the screen is there (so the test would see one)."""

    def setUp(self):
        self.board = Board()
        self.board.config("DOOR.SYS", "DOORCONF.CFG")
        self.tmp = tempfile.mkdtemp(prefix="splash-screen-word-")
        self.shell, self.marker = marker_shell(self.tmp)

    def tearDown(self):
        self.board.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_door(self, how, setting, sysop_keys=True):
        """Plays to the sysop-number question on the door's line, types every sysop key on the
        controlling pty, answers, hangs up; returns what the controlling pty received."""
        ctty = Caller()  # raw: a key typed there is not echoed back by the pty itself
        line = PipedCaller() if how == "pipes" else Caller()
        env = dict(os.environ, TZ="UTC", TERM="xterm", SHELL=self.shell, SPLASH_SHELL="on")
        for name in ("SPLASH_HEADLESS", "SPLASH_SYSOP_SCREEN", "TMUX"):
            env.pop(name, None)
        if setting is not None:
            env["SPLASH_SYSOP_SCREEN"] = setting
        if how == "pipes":
            env["SPLASH_COM1"] = "-"
            stdin, stdout = line.door_in, line.door_out
        else:
            env["SPLASH_COM1"] = line.slave_name  # the port DOOR.SYS "COM1:" names
            stdin = stdout = ctty.slave
        self.board.write("DOOR.SYS", door_sys(port="COM1:"))
        proc = subprocess.Popen([SPLASH, "DOORCONF.CFG", "DROPFILE=DOOR.SYS"], cwd=self.board.dir, env=env,
                                stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, start_new_session=True,
                                preexec_fn=ctty_from(ctty.slave_name))
        try:
            if how == "pipes":
                os.close(line.door_in)
                os.close(line.door_out)
                line.door_in = line.door_out = -1
            pos = to_sysop_prompt(line)
            time.sleep(0.5)  # a screen, had one opened, has drawn the prompt by now
            for key in SYSOP_KEYS if sysop_keys else ():
                ctty.send(key)
                time.sleep(0.05)
            time.sleep(0.5)
            self.assertIsNone(proc.poll(), "no key on the controlling pty may end the door")
            line.send("1\r")
            line.wait_for("Press <ENTER> to throw a ball", since=pos)
            line.hangup()
            status, err = finish(proc)
            self.assertEqual(status, 0, err)
            return ctty.text()
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate()
            line.close()
            ctty.close()

    def test_nothing_of_the_sysops_on_the_callers_pty_without_the_setting(self):
        for how in ("serial port", "pipes"):
            for setting in (None, "off"):
                with self.subTest(line=how, setting=setting):
                    seen = self.run_door(how, setting)
                    self.assertEqual(seen, "", "the sysop's screen went to the caller's pty")
                    self.assertFalse(os.path.exists(self.marker), "a key on the caller's pty opened the shell")

    def test_the_setting_opens_the_screen_there(self):
        for how in ("serial port", "pipes"):
            with self.subTest(line=how):
                seen = self.run_door(how, "on", sysop_keys=False)
                self.assertIn("Timeleft", seen)
                self.assertIn("JOHN SMITH", seen)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class BoardsLocalLogonOnTheSysopsTerminal(TmuxServer, unittest.TestCase):
    """DOOR.SYS "COM0:" and DOOR32.SYS 0/-1 run by hand in a terminal (tmux): with
    SPLASH_SYSOP_SCREEN=on the local logon with the status line and F8; without it the
    terminal is served as a caller's line."""

    def start(self, drop_name, drop_bytes, setting):
        self.board = Board()
        self.board.config(drop_name, "DOORCONF.CFG")
        self.board.write(drop_name, drop_bytes)
        self.tmux_socket = tmux_socket("splash-word")
        script = "cd %s && %s DOORCONF.CFG; echo EXIT=$?; sleep 60" % (
            shlex.quote(self.board.dir), shlex.quote(os.path.abspath(SPLASH)))
        env = sysop_terminal_env(TZ="UTC")
        for name in ("SPLASH_COM1", "SPLASH_SYSOP_SCREEN"):
            env.pop(name, None)
        if setting is not None:
            env["SPLASH_SYSOP_SCREEN"] = setting
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "sh", "-c", script, env=env)

    def stop(self):
        self.kill_tmux()
        self.board.close()

    def test_local_logon_with_the_setting_and_a_caller_without(self):
        drops = {"DOOR.SYS COM0:": ("DOOR.SYS", door_sys(port="COM0:")),
                 "DOOR32.SYS 0/-1": ("DOOR32.SYS", door32_sys(0, -1))}
        for what, (name, data) in drops.items():
            for setting in ("on", None):
                with self.subTest(drop=what, setting=setting):
                    self.start(name, data, setting)
                    try:
                        shown = self.wait_pane("ANY KEY")
                        if setting == "on":
                            self.assertIn("Timeleft", shown)  # the status line
                            self.assertIn("JOHN SMITH", shown)
                            self.tmux("send-keys", "F8")
                            self.assertIn("EXIT=0", self.wait_pane("EXIT="))
                        else:
                            self.assertNotIn("Timeleft", shown)
                            time.sleep(0.3)
                            self.tmux("send-keys", "F8")
                            time.sleep(0.5)
                            self.assertNotIn("EXIT=", self.pane(),
                                             "F8 from a caller's line ended the door")
                    finally:
                        self.stop()


if __name__ == "__main__":
    unittest.main()
