"""Every screen clear reaches today's terminals: an ANSI caller's screen, rendered by a terminal
that takes a form feed as a line feed (xterm, tmux, PuTTY, the Linux console), is blank after
each clear and, whenever the door clears again, shows what an ANSI-BBS terminal shows."""

import codecs
import os
import sys
import unittest

import pyte

sys.path.insert(0, os.path.dirname(__file__))
from harness import Board, Caller, Door, door_sys, play_game  # noqa: E402

CLEAR = "\x0c\x1b[2J\x1b[H"


class Terminal:
    """pyte, told about ESC[s / ESC[u; clear_on_ff makes it the old ANSI-BBS terminal."""

    def __init__(self, clear_on_ff):
        self.clear_on_ff = clear_on_ff
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)

    def feed(self, text):
        text = text.replace("\x1b[s", "\x1b7").replace("\x1b[u", "\x1b8")
        if self.clear_on_ff:
            text = text.replace("\x0c", "\x1b[2J\x1b[H")
        self.stream.feed(text)

    def rows(self):
        return list(self.screen.display)


def replay(raw, charset):
    """The caller's bytes, cut at every form feed: (text before the first, [texts from each FF])."""
    text = codecs.getincrementaldecoder(charset)().decode(raw, final=True)
    parts = text.split("\x0c")
    return parts[0], ["\x0c" + p for p in parts[1:]]


class ClearScreenTest(unittest.TestCase):
    def play(self, graphics, env=None):
        board = Board()
        caller = Caller(render=False)
        door = None
        try:
            board.write("DOOR.SYS", door_sys(graphics=graphics))
            door = Door(board, [board.config("DOOR.SYS")], caller, env=env)
            play_game(caller, ansi=graphics == "GR")
            self.assertEqual(door.wait(), 0, door.stderr)
            return bytes(caller.raw)
        finally:
            if door:
                door.kill()
            caller.close()
            board.close()

    def test_ansi_callers_screens_are_clean_without_clear_on_form_feed(self):
        for charset, env in (("cp437", None), ("utf-8", {"SPLASH_CHARSET": "utf8"})):
            with self.subTest(charset):
                head, screens = replay(self.play("GR", env), charset)
                # Title, loading, menu, dunk list, five throws, the listing, the farewell.
                self.assertGreaterEqual(len(screens), 8)
                old, new = Terminal(clear_on_ff=True), Terminal(clear_on_ff=False)
                for t in (old, new):
                    t.feed(head)
                for n, part in enumerate(screens):
                    self.assertTrue(part.startswith(CLEAR), "clear %d: %r" % (n, part[:20]))
                    for t in (old, new):
                        t.feed(part[:len(CLEAR)])
                    self.assertEqual(new.rows(), [" " * 80] * 25, "clear %d left rows behind" % n)
                    self.assertEqual((new.screen.cursor.y, new.screen.cursor.x), (0, 0), n)
                    for t in (old, new):
                        t.feed(part[len(CLEAR):])
                    # The whole screen, up to the next clear, as an ANSI-BBS terminal has it.
                    self.assertEqual(new.rows(), old.rows(), "screen %d differs" % n)

    def test_plain_callers_get_the_bare_form_feed(self):
        raw = self.play("NG")
        self.assertGreaterEqual(raw.count(b"\x0c"), 8)
        self.assertNotIn(b"\x1b", raw)


if __name__ == "__main__":
    unittest.main()
