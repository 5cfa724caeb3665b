"""A remote caller plays a whole game through each board family's drop file, which goes back byte-exact."""

import os
import struct
import sys
import termios
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import Board, Caller, Door, crlf, door_sys, play_game  # noqa: E402


def sysop_counts(data):
    """Counts of the ten SYSOP.DAT records, in slot order."""
    counts = []
    for line in data.decode("cp437").split("\r\n"):
        if line:
            counts.append(int(line.rsplit(",", 1)[1]))
    return counts


def pcboard_sys(name="JOHN SMITH", graphics=b"N", minutes=60, port=b"1", speed=b"38400"):
    rec = bytearray(b" " * 128)
    rec[0:8] = b"-1 0-1-1"
    rec[8:9] = b" "
    rec[11:12] = graphics
    rec[13:18] = speed.ljust(5)
    rec[18:23] = speed.ljust(5)
    rec[23:25] = struct.pack("<h", 42)
    rec[40:52] = b"SECRET".ljust(12)
    rec[63:65] = struct.pack("<h", 1000)
    rec[65] = 3
    rec[78:80] = struct.pack("<h", 5)
    rec[84:109] = name.encode("cp437").ljust(25)
    rec[109:111] = struct.pack("<h", minutes)
    rec[111] = 2
    rec[121:125] = struct.pack("<i", 777)
    rec[125:126] = port
    return bytes(rec)


def callinfo_bbs(minutes=60):
    return crlf("JOHN SMITH", "3", "Springfield, IL", "30", str(minutes), "MONO", "SECRET", "42",
                "5", "12:00", "12:01", "1,2", "0", "0", "999999", "0", "555-123-4567", "12/01/26",
                "EXPERT", "Z", "ABCDEFGHIJ", "12", "24", "0", "3", "7", "8", "REMOTE", "COM1")


def dorinfo(minutes=60, graphics="0"):
    return crlf("The Wet Spot BBS", "Bob", "Jones", "COM1", "9600 BAUD,N,8,1", "0", "JOHN", "SMITH",
                "Springfield, IL", graphics, "30", str(minutes))


class GameTest(unittest.TestCase):
    def setUp(self):
        self.board = Board()
        self.caller = Caller()
        self.door = None

    def tearDown(self):
        if self.door:
            self.door.kill()
        self.caller.close()
        self.board.close()

    def play(self, drop_name, drop_bytes, ansi, speed):
        self.board.write(drop_name, drop_bytes)
        cfg = self.board.config(drop_name)
        before = sysop_counts(self.board.read("SYSOP.DAT"))
        self.door = Door(self.board, [cfg], self.caller)
        self.caller.wait_for("ANY KEY", timeout=15)
        # The door set the line up at the drop file's speed (a pty cannot show 7E1: it forces 8N1).
        attrs = termios.tcgetattr(self.caller.slave)
        self.assertEqual((attrs[4], attrs[5]), (speed, speed), drop_name)
        hits = play_game(self.caller, ansi=ansi)
        status = self.door.wait()
        self.assertEqual(status, 0, self.door.stderr)
        after = sysop_counts(self.board.read("SYSOP.DAT"))
        self.assertEqual(len(after), 10)
        self.assertEqual(after[0], before[0] + hits)
        self.assertEqual(after[1:], (before + [0] * 10)[1:10])
        # The door may end before the caller's reader took its last bytes off the pty.
        self.caller.wait_for("Please wait", timeout=5)
        raw = self.caller.text()
        self.assertIn("Returning you to PCBoard", raw)
        self.assertIn("Please wait", raw)
        return raw

    def test_door_sys_ansi_caller(self):
        raw = self.play("DOOR.SYS", door_sys(minutes=60, graphics="GR"), ansi=True, speed=termios.B38400)
        self.assertIn("\x1b[", raw)
        lines = self.board.read("DOOR.SYS").split(b"\r\n")
        self.assertEqual(lines[0], b"COM1:")
        self.assertEqual(lines[1], b" 38400 ")
        self.assertEqual(lines[3], b" 1 ")
        self.assertEqual(lines[5:9], [b" 0 "] * 4)  # "Y" flags read as 0
        self.assertEqual(lines[9], b"JOHN SMITH")
        self.assertEqual(lines[10], b"Springfield, IL".ljust(24))
        self.assertEqual(lines[19], b"GR")
        minutes = int(lines[18])
        self.assertIn(minutes, (59, 60))
        self.assertEqual(int(lines[17]), minutes * 60)

    def test_plain_callers_never_get_escapes(self):
        cases = [
            ("PCBOARD.SYS", pcboard_sys(), termios.B38400),
            ("CALLINFO.BBS", callinfo_bbs(), termios.B9600),
            ("DORINFO1.DEF", dorinfo(), termios.B9600),
        ]
        for drop_name, drop_bytes, speed in cases:
            with self.subTest(drop_name):
                if self.door:
                    self.door.kill()
                    self.caller.close()
                    self.board.close()
                    self.setUp()
                raw = self.play(drop_name, drop_bytes, ansi=False, speed=speed)
                self.assertNotIn("\x1b", raw, drop_name)

    def test_pcboard_write_back_keeps_other_bytes(self):
        original = pcboard_sys(graphics=b"N") + b"EXTRA-BOARD-BYTES"
        self.play("PCBOARD.SYS", original, ansi=False, speed=termios.B38400)
        written = self.board.read("PCBOARD.SYS")
        self.assertEqual(len(written), len(original))
        self.assertEqual(written[128:], b"EXTRA-BOARD-BYTES")
        # Flags, sysop flag, credit minutes, password and message number are the only fields written.
        for lo, hi in ((8, 9), (9, 40), (52, 78), (80, 121), (125, 128)):
            self.assertEqual(written[lo:hi], original[lo:hi], (lo, hi))

    def test_a_drop_file_that_cannot_go_back_ends_with_the_reason(self):
        self.board.write("DOOR.SYS", door_sys())
        cfg = self.board.config("DOOR.SYS")
        self.door = Door(self.board, [cfg], self.caller)
        self.caller.wait_for("ANY KEY", timeout=15)
        os.remove(self.board.path("DOOR.SYS"))  # the board took it away meanwhile
        self.caller.hangup()
        self.assertEqual(self.door.wait(), 5, self.door.stderr)
        self.assertIn("Could not write back ( DOOR.SYS ): No such file or directory\n",
                      self.door.stderr.decode("cp437"))
        self.assertFalse(os.path.exists(self.board.path("DOOR.SYS")), "nothing created in its place")


if __name__ == "__main__":
    unittest.main()
