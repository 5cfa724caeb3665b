"""What happens on the line: hang-ups, signals, time running out, two nodes, hostile bytes."""

import os
import random
import signal
import sys
import termios
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import Board, Caller, Door, door_sys, play_game, to_menu  # noqa: E402
from test_boards import sysop_counts  # noqa: E402


def cooked_9600(fd):
    """A distinctive line setting the door must put back when it ends."""
    attrs = termios.tcgetattr(fd)
    attrs[3] |= termios.ICANON | termios.ECHO
    attrs[4] = attrs[5] = termios.B9600
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return termios.tcgetattr(fd)


class LineTest(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.callers = []
        self.doors = []

    def tearDown(self):
        for d in self.doors:
            d.kill()
        for c in self.callers:
            c.close()
        self.board.close()

    def start(self, minutes=60, faketime=None, drop="DOOR.SYS", graphics="GR", before_start=None):
        caller = Caller()
        self.callers.append(caller)
        if before_start:
            before_start(caller)
        if os.path.dirname(drop):
            os.makedirs(self.board.path(os.path.dirname(drop)), exist_ok=True)
        self.board.write(drop, door_sys(minutes=minutes, graphics=graphics))
        cfg = self.board.config(drop, cfg_name=drop.replace("/", "_") + ".CFG")
        door = Door(self.board, [cfg], caller, faketime=faketime)
        self.doors.append(door)
        return caller, door

    def assert_written_back_once(self, before):
        after = self.board.read("DOOR.SYS")
        self.assertNotEqual(after, before)
        self.assertEqual(after.count(b"JOHN SMITH"), 1)
        self.assertEqual(after.split(b"\r\n")[9], b"JOHN SMITH")

    def test_carrier_lost_at_menu_mid_throw_and_in_closing(self):
        points = ["menu", "throw", "closing"]
        for point in points:
            with self.subTest(point):
                self.tearDown()
                self.setUp()
                dat_before = self.board.read("SYSOP.DAT")
                settings = []
                caller, door = self.start(before_start=lambda c: settings.append(cooked_9600(c.slave)))
                drop_before = door_sys()
                pos = to_menu(caller)
                if point in ("throw", "closing"):
                    caller.send("\r")
                    pos = caller.wait_for("ANY KEY", since=pos)
                    caller.send(" ")
                    pos = caller.wait_for("Sysop you want to Dunk", since=pos)
                    caller.send("1\r")
                if point == "throw":
                    pos = caller.wait_for("Press <ENTER> to throw a ball", since=pos)
                if point == "closing":
                    for _ in range(5):
                        pos = caller.wait_for("Press <ENTER> to throw a ball", since=pos)
                        caller.send("\r")
                        pos = caller.wait_for("ANY KEY", since=pos)
                        caller.send(" ")
                    pos = caller.wait_for("Five Balls", since=pos)
                    pos = caller.wait_for("ANY KEY", since=pos)
                    caller.send(" ")
                    pos = caller.wait_for("Closing Door", since=pos)
                caller.hangup()
                self.assertEqual(door.wait(), 0, door.stderr)
                self.assert_written_back_once(drop_before)
                # A hung-up pty refuses termios calls, so the restored settings are checked in the
                # signal test, where the line stays up.
                if point != "closing":
                    self.assertEqual(self.board.read("SYSOP.DAT"), dat_before)

    def test_signals_end_the_door_and_write_back_quickly(self):
        for sig in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal.Signals(sig).name):
                self.tearDown()
                self.setUp()
                settings = []
                caller, door = self.start(before_start=lambda c: settings.append(cooked_9600(c.slave)))
                drop_before = door_sys()
                to_menu(caller)
                sent = time.monotonic()
                door.signal(sig)
                self.assertEqual(door.wait(timeout=10), 0, door.stderr)
                self.assertLess(time.monotonic() - sent, 2.0)
                self.assert_written_back_once(drop_before)
                self.assertEqual(termios.tcgetattr(caller.slave), settings[0])

    def test_time_runs_out_across_midnight(self):
        caller, door = self.start(minutes=4, faketime="@2026-01-01 23:58:30 x60")
        caller.wait_for("ANY KEY", timeout=15)
        # The caller sits at the first pause while the minutes run out.
        pos = caller.wait_for("You have 3 minutes remaining.", timeout=30)
        pos = caller.wait_for("You have 1 minute remaining.", timeout=30, since=pos)
        caller.wait_for("Sorry, but your time is up!", timeout=30, since=pos)
        self.assertEqual(door.wait(timeout=30), 0, door.stderr)
        self.assertNotIn("5 minutes", caller.text())
        lines = self.board.read("DOOR.SYS").split(b"\r\n")
        self.assertLessEqual(int(lines[18]), 0)
        self.assertEqual(int(lines[17]), int(lines[18]) * 60)

    def test_inactivity_ends_the_door(self):
        caller, door = self.start(minutes=60, faketime="+0 x60")
        caller.wait_for("ANY KEY", timeout=15)
        caller.wait_for("Sorry, but your keyboard time has expired!", timeout=30)
        self.assertEqual(door.wait(timeout=30), 0, door.stderr)

    def test_two_nodes_finish_together(self):
        before = sysop_counts(self.board.read("SYSOP.DAT"))
        a, door_a = self.start(drop="NODE1/DOOR.SYS")
        b, door_b = self.start(drop="NODE2/DOOR.SYS")
        results = {}

        def play(name, caller):
            results[name] = play_game(caller)

        threads = [threading.Thread(target=play, args=(n, c)) for n, c in (("a", a), ("b", b))]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
        self.assertEqual(door_a.wait(), 0, door_a.stderr)
        self.assertEqual(door_b.wait(), 0, door_b.stderr)
        after = sysop_counts(self.board.read("SYSOP.DAT"))
        self.assertEqual(after[0], before[0] + results["a"] + results["b"])

    def test_hostile_bytes_run_no_sysop_command(self):
        caller, door = self.start()
        rng = random.Random(7)
        safe = bytes(c for c in range(256) if c not in b"\r\n\x08\x7f +-0123456789")
        attacks = [b"\x1b[15~", b"\x00?", b"\x00\x3f", b"\x1bOP", b"\x1b[21~", b"\x00D", b"@CLS@@WAIT@"]

        def noise():
            caller.send(b"".join(attacks))
            blob = bytes(rng.choice(safe) for _ in range(65536))
            for i in range(0, len(blob), 4096):
                caller.send(blob[i:i + 4096])

        pos = caller.wait_for("ANY KEY", timeout=15)
        caller.send(" ")
        pos = caller.wait_for("ANY KEY", since=pos)
        caller.send(" ")
        pos = caller.wait_for("Use + and - keys", since=pos)
        noise()
        # Digits in the noise went into the number field; the menu pairs keys, so a key it does not
        # act on makes the next one only a second half: rub out more than the field holds.
        time.sleep(0.5)
        caller.send(b"\x08" * 4 + b"1\r")
        pos = caller.wait_for("DUNKING A SYSOP", since=pos, timeout=20)
        pos = caller.wait_for("ANY KEY", since=pos)
        caller.send(" ")
        pos = caller.wait_for("Sysop you want to Dunk", since=pos)
        noise()
        time.sleep(0.5)
        caller.send(b"\x08" * 4 + b"1\r")
        pos = caller.wait_for("Press <ENTER> to throw a ball", since=pos, timeout=20)
        self.assertFalse(os.path.exists(self.board.path("HW40.BSV")))
        self.assertNotIn("Sysop has exited", caller.text())
        self.assertNotIn("Sysop started chat", caller.text())
        caller.hangup()
        self.assertEqual(door.wait(), 0, door.stderr)


if __name__ == "__main__":
    unittest.main()
