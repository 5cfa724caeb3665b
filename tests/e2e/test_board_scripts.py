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
from harness import SOURCE, Board, Caller, door_sys, installed_boards, play_game, tcp_pair  # noqa: E402
from test_modern_lines import (DO, ECHO, IAC, SGA, WILL, RawSocketCaller, TelnetCaller,  # noqa: E402
                               own_pty_as_ctty)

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
        # The account's runtime folder, where splash-inetd keeps its node locks: this test's own.
        self.run_dir = tempfile.mkdtemp(prefix="splash-wrapper-run-")
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.communicate()
        self.board.close()
        shutil.rmtree(self.tmp, ignore_errors=True)
        shutil.rmtree(self.run_dir, ignore_errors=True)

    def env(self, **more):
        # A board's bare environment: the wrappers run the programs by their installed paths.
        e = dict(os.environ, PATH="/usr/bin:/bin", TZ="UTC", SPLASH_GAME=self.board.dir, TMPDIR=self.tmp,
                 XDG_RUNTIME_DIR=self.run_dir)
        for name in ("SPLASH_COM1", "SPLASH_HEADLESS", "RUNTIME_DIRECTORY"):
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

    def test_service_is_sandboxed(self):
        """Rated by systemd's own review below 5 (of 10), and the socket limits each address."""
        if shutil.which("systemd-analyze") is None:
            self.skipTest("systemd-analyze is not installed")
        done = subprocess.run(["systemd-analyze", "security", "--offline=yes", "--no-pager", "splash@.service"],
                              cwd=installed_boards(), capture_output=True, text=True, timeout=60)
        m = re.search(r"Overall exposure level for \S+: (\d+\.\d+)", done.stdout)
        if m is None and "offline" in done.stderr:
            self.skipTest("this systemd-analyze reviews no unit files: " + done.stderr.strip())
        self.assertIsNotNone(m, done.stdout + done.stderr)
        self.assertLess(float(m.group(1)), 5.0, done.stdout)
        service = unit("splash@.service")
        for key, value in (("NoNewPrivileges", "yes"), ("ProtectSystem", "strict"), ("ProtectHome", "yes"),
                           ("PrivateTmp", "yes")):
            self.assertEqual(service[("Service", key)], [value], key)
        # The game folder it writes is the one it is given.
        game = [e.split("=", 1)[1] for e in service[("Service", "Environment")] if e.startswith("SPLASH_GAME=")]
        self.assertEqual(service[("Service", "ReadWritePaths")], game)
        for key in ("MemoryMax", "TasksMax"):
            self.assertIn(("Service", key), service)
        self.assertLessEqual(int(unit("splash.socket")[("Socket", "MaxConnectionsPerSource")][0]), 5)

    def inetd_call(self):
        """A telnet caller handed to splash-inetd as inetd does: the connection on fds 0 and 1."""
        client, conn = tcp_pair()
        door = subprocess.Popen([os.path.join(installed_boards(), "splash-inetd")], env=self.env(),
                                stdin=conn, stdout=conn, stderr=subprocess.PIPE, start_new_session=True)
        conn.close()
        self.procs.append(door)
        return TelnetCaller(client), door

    def nodes_on(self):
        return sorted(int(m.group(1)) for m in (re.fullmatch(r"splash-node(\d+)\.sock", n)
                                                for n in os.listdir(self.board.dir)) if m)

    def test_concurrent_inetd_callers_get_the_lowest_free_nodes(self):
        calls = []
        try:
            for n in (1, 2, 3):
                calls.append(self.inetd_call())
                calls[-1][0].wait_for("ANY KEY", timeout=15)
                self.assertTrue(wait_until(lambda: self.nodes_on() == list(range(1, n + 1)), 5), self.nodes_on())
            # Node 2's caller hangs up: its number is free again, and the next caller gets it.
            caller, door = calls[1]
            caller.close()
            door.communicate(timeout=15)
            self.assertTrue(wait_until(lambda: self.nodes_on() == [1, 3], 5), self.nodes_on())
            calls.append(self.inetd_call())
            calls[-1][0].wait_for("ANY KEY", timeout=15)
            self.assertTrue(wait_until(lambda: self.nodes_on() == [1, 2, 3], 5), self.nodes_on())
        finally:
            for caller, _ in calls:
                caller.close()
        for _, door in calls:
            door.communicate(timeout=15)
        self.assertEqual(self.nodes_on(), [])
        # The locks are in a folder of the account's own, that no one else may write.
        folder = os.path.join(self.run_dir, "splash-nodes-%d" % os.getuid())
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)

    def test_inetd_without_a_runtime_folder_keeps_its_locks_in_the_game_folder(self):
        # inetd sets no runtime folder: a fixed name in /tmp would be anyone's to take first.
        client, conn = tcp_pair()
        env = self.env()
        env.pop("XDG_RUNTIME_DIR")
        door = subprocess.Popen([os.path.join(installed_boards(), "splash-inetd")], env=env,
                                stdin=conn, stdout=conn, stderr=subprocess.PIPE, start_new_session=True)
        conn.close()
        self.procs.append(door)
        caller = TelnetCaller(client)
        try:
            caller.wait_for("ANY KEY", timeout=15)
            folder = os.path.join(self.board.dir, "splash-nodes-%d" % os.getuid())
            self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
            self.assertEqual(os.listdir(folder), ["1.lock"])
            self.assertEqual(self.nodes_on(), [1])
        finally:
            caller.close()
        door.communicate(timeout=15)
        self.assertEqual(door.returncode, 0)

    def test_inetd_refuses_a_node_folder_it_does_not_own(self):
        # Another user's folder at the place the locks go (here: a link to one) is not used.
        elsewhere = tempfile.mkdtemp(dir=self.tmp)
        os.symlink(elsewhere, os.path.join(self.run_dir, "splash-nodes-%d" % os.getuid()))
        _, door = self.inetd_call()
        _, err = door.communicate(timeout=15)
        self.assertEqual(door.returncode, 2)
        self.assertIn(b"not a folder of this account's own", err)
        self.assertEqual(os.listdir(elsewhere), [])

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
                                     "-E", "SPLASH_GAME=" + self.board.dir, "-E", "TMPDIR=" + self.tmp, "-E", "TZ=UTC",
                                     "-E", "XDG_RUNTIME_DIR=" + self.run_dir]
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
            # The lowest free node, whatever the connection's number in the instance name.
            self.assertTrue(wait_until(lambda: os.path.exists(self.board.path("splash-node1.sock")), 5))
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

    def test_connect_wrapper_plays_on_the_boards_port_with_the_nodes_own_drop_file(self):
        """A board that opens a port for the door, in its node folder with a relative drop-file
        path, while a sample DOOR.SYS with another caller lies in the game folder."""
        node = tempfile.mkdtemp(prefix="splash-node-", dir=self.tmp)
        with open(os.path.join(node, "DOOR.SYS"), "wb") as f:
            f.write(door_sys(name="JOHN SMITH"))
        decoy = door_sys(name="MARY SMITH", port="COM0:")
        self.board.write("DOOR.SYS", decoy)
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(10)
        door = subprocess.Popen([os.path.join(installed_boards(), "splash-connect"),
                                 str(listener.getsockname()[1]), "DOOR.SYS"], cwd=node, env=self.env(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        self.procs.append(door)
        conn, _ = listener.accept()
        listener.close()
        caller = RawSocketCaller(conn)
        try:
            play_game(caller)
            self.assertTrue(wait_until(lambda: not caller.reader.is_alive(), 20), "the door closes its connection")
        finally:
            caller.close()
        _, err = door.communicate(timeout=20)
        self.assertEqual(door.returncode, 0, err)
        self.assertNotIn(IAC, caller.wire)
        self.assertEqual(self.board.read("DOOR.SYS"), decoy, "the game folder's sample was neither read nor written")
        with open(os.path.join(node, "DOOR.SYS"), "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[9], b"JOHN SMITH")

    def test_stdio_and_socket_wrappers_take_a_relative_drop_file_in_the_boards_folder(self):
        node = tempfile.mkdtemp(prefix="splash-node-", dir=self.tmp)
        with open(os.path.join(node, "door.sys"), "wb") as f:
            f.write(door_sys(name="JOHN SMITH", minutes=1000))  # a sure change on write-back
        decoy = door_sys(name="MARY SMITH")
        self.board.write("door.sys", decoy)
        for wrapper in ("splash-stdio", "splash-socket"):
            with self.subTest(wrapper=wrapper):
                caller = Caller()
                try:
                    s = caller.slave
                    door = subprocess.Popen([os.path.join(installed_boards(), wrapper), "door.sys"], cwd=node,
                                            env=self.env(SPLASH_COM1="-"), stdin=s, stdout=s,
                                            stderr=subprocess.PIPE, start_new_session=True,
                                            preexec_fn=own_pty_as_ctty)
                    self.procs.append(door)
                    caller.wait_for("ANY KEY", timeout=15)
                    caller.hangup()
                    door.communicate(timeout=15)
                finally:
                    caller.close()
                self.assertEqual(self.board.read("door.sys"), decoy)
                with open(os.path.join(node, "door.sys"), "rb") as f:
                    lines = f.read().split(b"\r\n")
                self.assertEqual(lines[9], b"JOHN SMITH")
                self.assertNotEqual(lines[18], b"1000", "the node's own file was written back")


if __name__ == "__main__":
    unittest.main()
