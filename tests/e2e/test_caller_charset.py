"""Without SPLASH_CHARSET the door asks an ANSI caller's terminal whether it decodes UTF-8 (a
cursor position report before and after one two-byte character) and speaks what it answers;
a terminal that does not answer is CP437. The reports never reach the game as keys, a key typed
meanwhile stays, the probe leaves nothing on the caller's screen, and a plain-text caller is never
sent an escape byte. On a pty (pyte as the caller's terminal) and on a telnet socket."""
import os
import re
import select
import time
import unittest

from harness import Board, Caller, Door, crlf, door_sys, to_menu
from test_modern_lines import TelnetCaller, finish, start_socket_door

BOX = "\u2554\u2550\u2557 TITLE SCREEN \u255a\u2550\u255d"
PROBE = b"\x1b[6n\xc3\xa9\x1b[6n"


def session_end(log_path, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(log_path):
            with open(log_path, encoding="utf-8", errors="replace") as f:
                ends = [line for line in f if "session end:" in line]
            if ends:
                return ends[-1].strip()
        time.sleep(0.05)
    raise AssertionError("no session end line in " + log_path)


class PtyCallerCharset(unittest.TestCase):
    def setUp(self):
        os.environ.pop("SPLASH_CHARSET", None)
        self.board = Board()
        self.board.write("TITLE", crlf(BOX))
        self.log = self.board.path("splash.log")
        self.caller = None
        self.door = None

    def tearDown(self):
        if self.door:
            self.door.kill()
        if self.caller:
            self.caller.close()
        self.board.close()

    def start(self, graphics="GR", env=None, **caller):
        self.board.write("DOOR.SYS", door_sys(graphics=graphics))
        cfg = self.board.config("DOOR.SYS")
        self.caller = Caller(**caller)
        self.door = Door(self.board, [cfg], caller=self.caller, env=dict({"SPLASH_LOG": self.log}, **(env or {})))

    def leave(self):
        self.caller.hangup()
        self.assertEqual(self.door.wait(), 0, self.door.stderr)
        return session_end(self.log)

    def test_each_terminal_gets_what_it_speaks(self):
        cases = [
            # name, the caller's terminal, it answers, the session's choice, the title on its screen
            ("a UTF-8 terminal", "utf-8", True, "utf8 (the caller's terminal answered)", BOX),
            ("a CP437 terminal", "cp437", True, "cp437 (the caller's terminal answered)", BOX),
            ("a terminal that does not answer", "cp437", False, "cp437 (no answer from the caller's terminal)",
             BOX),
        ]
        for name, terminal, answers, chosen, title in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                self.start(terminal=terminal, answers=answers)
                to_menu(self.caller)
                screen = "\n".join(self.caller.display())
                self.assertIn("SPLASHTANK", screen)
                # The reports were no keys: nothing of them was echoed or shown.
                self.assertIsNone(re.search(r"\d+;\d+R", screen), screen)
                self.assertNotIn("\ufffd", screen)
                wire = bytes(self.caller.raw)
                self.assertTrue(wire.startswith(PROBE), wire[:20])
                if terminal == "utf-8":
                    self.assertIn(BOX.encode("utf-8"), wire)
                else:
                    self.assertIn(BOX.encode("cp437"), wire)
                line = self.leave()
                self.assertTrue(line.endswith(", characters " + chosen), line)

    def test_a_slow_answer_in_pieces_is_still_an_answer(self):
        self.start(terminal="utf-8", answers=False)
        self.caller.wait_for("\x1b[6n", timeout=15)
        # A terminal across a slow network: the reports come late and split mid-report.
        time.sleep(0.3)
        self.caller.send(b"\x1b[3;1R\x1b[")
        time.sleep(0.2)
        self.caller.send(b"3;2R")
        pos = self.caller.wait_for("ANY KEY", timeout=15)
        self.caller.send(" ")
        self.caller.wait_for("ANY KEY", since=pos, timeout=15)
        self.assertIn(BOX.encode("utf-8"), bytes(self.caller.raw))
        line = self.leave()
        self.assertTrue(line.endswith(", characters utf8 (the caller's terminal answered)"), line)

    def test_escapes_that_only_look_like_reports_stay_keys_and_harm_nothing(self):
        # Each looks like a report under way for ten bytes, so the probe holds it until the
        # next byte proves it is none; a caller who sends them by the thousand meanwhile.
        self.start(terminal="cp437", answers=False)
        self.caller.wait_for("\x1b[6n", timeout=15)
        flood = b"\x1b[12345678;" * 40000
        deadline = time.monotonic() + 15
        while flood and time.monotonic() < deadline and self.door.proc.poll() is None:
            if select.select([], [self.caller.master], [], 0.1)[1]:
                flood = flood[os.write(self.caller.master, flood[:4096]):]
        self.assertIsNone(self.door.proc.poll(), "the door ended: status %s" % self.door.proc.poll())
        self.caller.wait_for("ANY KEY", timeout=15)
        line = self.leave()
        self.assertTrue(line.endswith(", characters cp437 (no answer from the caller's terminal)"), line)

    def test_a_plain_text_caller_is_never_sent_an_escape(self):
        self.start(graphics="NG", terminal="cp437", answers=True)
        pos = self.caller.wait_for("ANY KEY", timeout=15)
        self.caller.send(" ")
        self.caller.wait_for("ANY KEY", since=pos)
        self.assertNotIn(b"\x1b", bytes(self.caller.raw))
        line = self.leave()
        self.assertTrue(line.endswith(", characters cp437 (plain-text caller)"), line)

    def test_the_setting_still_decides(self):
        self.start(env={"SPLASH_CHARSET": "utf8"}, terminal="utf-8", answers=True)
        to_menu(self.caller)
        wire = bytes(self.caller.raw)
        self.assertNotIn(b"\x1b[6n", wire)
        self.assertIn(BOX.encode("utf-8"), wire)
        line = self.leave()
        self.assertTrue(line.endswith(", characters utf8 (SPLASH_CHARSET)"), line)


class TelnetCallerCharset(unittest.TestCase):
    def test_a_utf8_telnet_caller_is_asked_and_answered(self):
        os.environ.pop("SPLASH_CHARSET", None)
        board = Board()
        try:
            board.write("TITLE", crlf(BOX))
            cfg = board.config("door32.sys")
            log = board.path("splash.log")
            proc, sock = start_socket_door(board, cfg, {"SPLASH_LOG": log})
            caller = TelnetCaller(sock, "utf-8")
            try:
                deadline = time.monotonic() + 15
                while bytes(caller.data).count(b"\x1b[6n") < 2 and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertTrue(bytes(caller.data).startswith(PROBE), bytes(caller.data)[:20])
                caller.send_raw(b"\x1b[1;1R\x1b[1;2R")
                caller.wait_for("ANY KEY", timeout=15)
                caller.send(" ")
                caller.wait_for(BOX, timeout=15)
                caller.close()
                status, err = finish(proc)
                self.assertEqual(status, 0, err)
                line = session_end(log)
                self.assertTrue(line.endswith(", characters utf8 (the caller's terminal answered)"), line)
            finally:
                caller.close()
                if proc.poll() is None:
                    proc.kill()
                    proc.communicate()
        finally:
            board.close()


if __name__ == "__main__":
    unittest.main()
