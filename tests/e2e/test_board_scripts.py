"""The wrappers and units of boards/, as the Linux boards guide prints them: the socket unit pair's
service run by systemd-socket-activate for a telnet caller, and the modem wrapper on a line that
hangs up."""

import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import SOURCE, SPLASH, Board, Caller, installed_boards, play_game  # noqa: E402
from test_modern_lines import DO, ECHO, IAC, SGA, WILL, TelnetCaller, own_pty_as_ctty  # noqa: E402

BOARDS = os.path.join(SOURCE, "boards")


def read(name):
    with open(os.path.join(BOARDS, name), encoding="utf-8") as f:
        return f.read()


def unit(name):
    """A unit file's settings: {(section, key): [values]}."""
    settings, section = {}, None
    for line in read(name).splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.fullmatch(r"\[(\w+)\]", line)
        if m:
            section = m.group(1)
            continue
        key, value = line.split("=", 1)
        settings.setdefault((section, key), []).append(value)
    return settings


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_until(test, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if test():
            return True
        time.sleep(0.05)
    return False


class BoardScripts(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.board.config("DOOR.SYS", "DOORCONF.CFG")  # the wrappers' configuration; line 1 is replaced
        self.tmp = tempfile.mkdtemp(prefix="splash-wrapper-tmp-")
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.communicate()
        self.board.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def env(self, **more):
        # A board's bare environment: the wrappers run the programs by their installed paths.
        e = dict(os.environ, PATH="/usr/bin:/bin", TZ="UTC", SPLASH_GAME=self.board.dir, TMPDIR=self.tmp)
        for name in ("SPLASH_COM1", "SPLASH_HEADLESS"):
            e.pop(name, None)
        e.update(more)
        return e

    def test_the_guide_prints_every_file(self):
        with open(os.path.join(SOURCE, "docs", "linux-boards.md"), encoding="utf-8") as f:
            guide = f.read()
        for name in sorted(os.listdir(BOARDS)):
            with self.subTest(name):
                self.assertIn("```\n" + read(name) + "```\n", guide)

    def test_units_verify(self):
        if shutil.which("systemd-analyze") is None:
            self.skipTest("systemd-analyze is not installed")
        done = subprocess.run(["systemd-analyze", "verify", "splash.socket", "splash@.service"], cwd=installed_boards(),
                              capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, b""))

    def test_socket_unit_service_serves_a_telnet_caller(self):
        sock, service = unit("splash.socket"), unit("splash@.service")
        self.assertEqual(sock[("Socket", "Accept")], ["yes"])
        self.assertEqual(service[("Service", "StandardInput")], ["socket"])
        self.assertEqual(service[("Service", "StandardOutput")], ["socket"])
        program, *args = service[("Service", "ExecStart")][0].split()
        program = os.path.join(installed_boards(), os.path.basename(program))
        # The instance name systemd gives a connection: its number, then both ends.
        port = free_port()
        args = [a.replace("%i", "7-127.0.0.1:%d-127.0.0.1:40000" % port) for a in args]
        settings = ["-E" + e for e in service[("Service", "Environment")] if not e.startswith("SPLASH_GAME=")]
        activate = subprocess.Popen(["systemd-socket-activate", "-l", "127.0.0.1:%d" % port, "--inetd", "-a",
                                     "-E", "SPLASH_GAME=" + self.board.dir, "-E", "TMPDIR=" + self.tmp, "-E", "TZ=UTC"]
                                    + settings + [program] + args,
                                    env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, start_new_session=True)
        self.procs.append(activate)
        said = b""
        deadline = time.monotonic() + 10
        while b"Listening on" not in said and time.monotonic() < deadline and activate.poll() is None:
            r, _, _ = select.select([activate.stderr], [], [], 0.1)
            if r:
                said += os.read(activate.stderr.fileno(), 4096)
        self.assertIn(b"Listening on", said)

        caller = TelnetCaller(socket.create_connection(("127.0.0.1", port), timeout=5))
        try:
            caller.send_raw(bytes([IAC, DO, ECHO, IAC, DO, SGA]))
            caller.wait_for("ANY KEY", timeout=15)
            # The node is the connection's number from the instance name.
            self.assertTrue(wait_until(lambda: os.path.exists(self.board.path("splash-node7.sock")), 5))
            dat_before = self.board.read("SYSOP.DAT")
            play_game(caller)
            # The door ends the call: the client sees the connection close.
            self.assertTrue(wait_until(lambda: caller.closed or not caller.reader.is_alive(), 20))
        finally:
            caller.close()
        self.assertTrue(bytes(caller.wire).startswith(bytes([IAC, WILL, ECHO, IAC, WILL, SGA])), caller.wire[:12])
        self.assertNotEqual(self.board.read("SYSOP.DAT"), dat_before)
        # The stand-in board's drop file went with the call.
        self.assertTrue(wait_until(lambda: os.listdir(self.tmp) == [], 10), os.listdir(self.tmp))
        activate.send_signal(signal.SIGTERM)
        activate.communicate(timeout=10)

    def test_modem_wrapper_ends_when_the_line_hangs_up(self):
        caller = Caller()
        try:
            s = caller.slave
            door = subprocess.Popen([os.path.join(installed_boards(), "splash-modem")], env=self.env(TERM="xterm"),
                                    stdin=s, stdout=s, stderr=s, start_new_session=True,
                                    preexec_fn=own_pty_as_ctty)
            self.procs.append(door)
            caller.wait_for("ANY KEY", timeout=15)
            self.assertEqual(len(os.listdir(self.tmp)), 1, "the DOOR.SYS it wrote")
            caller.hangup()
            door.wait(timeout=15)
            self.assertEqual(os.listdir(self.tmp), [], "removed after the call")
        finally:
            caller.close()


if __name__ == "__main__":
    unittest.main()
