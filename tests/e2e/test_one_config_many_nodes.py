"""One configuration file for every node: each board node passes its drop file with DROPFILE=."""

import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import Board, Caller, Door, crlf, door_sys, play_game  # noqa: E402
from test_boards import sysop_counts  # noqa: E402


class OneConfigurationManyNodes(unittest.TestCase):
    def test_two_nodes_at_once_from_one_configuration_file(self):
        board = Board()
        callers, doors = [], []
        try:
            # Line 1 names no file at all: the command line's path replaces it.
            board.write("DOOR.CFG", crlf("/nowhere/PCBOARD.SYS", "The Wet Spot BBS", "Bob", "Jones"))
            # The two folders differ only in case: an upper-cased path would find node 2's file.
            nodes = [("n/node/door.sys", 50), ("N/NODE/DOOR.SYS", 40)]
            for number, (path, minutes) in enumerate(nodes, 1):
                os.makedirs(os.path.dirname(board.path(path)))
                board.write(path, door_sys(minutes=minutes, node=number))
            before = sysop_counts(board.read("SYSOP.DAT"))
            for path, _ in nodes:
                caller = Caller(render=False)
                callers.append(caller)
                doors.append(Door(board, ["DOOR.CFG", "DROPFILE=" + path], caller))
            hits = [None, None]
            failures = []

            def play(i):
                try:
                    hits[i] = play_game(callers[i])
                except AssertionError as e:
                    failures.append(e)

            threads = [threading.Thread(target=play, args=(i,)) for i in range(2)]
            for t in threads:
                t.start()
            for t in threads:
                t.join(timeout=90)
            self.assertEqual(failures, [])
            for door in doors:
                self.assertEqual(door.wait(), 0, door.stderr)
            # Each node wrote back its own drop file: minutes left on line 19, the node on line 4.
            for number, (path, minutes) in enumerate(nodes, 1):
                lines = board.read(path).split(b"\r\n")
                self.assertEqual(lines[3], b" %d " % number, path)
                self.assertIn(int(lines[18]), (minutes - 1, minutes), path)
            self.assertEqual(sysop_counts(board.read("SYSOP.DAT"))[0], before[0] + hits[0] + hits[1])
        finally:
            for door in doors:
                door.kill()
            for caller in callers:
                caller.close()
            board.close()

    def test_a_missing_drop_file_is_named_as_typed(self):
        board = Board()
        try:
            board.write("DOOR.CFG", crlf("DOOR.SYS", "The Wet Spot BBS", "Bob", "Jones"))
            door = Door(board, ["door.cfg", "dropfile=Node9-door.sys"])
            self.assertEqual(door.wait(), 3)
            self.assertEqual(door.stderr, b"Could not find ( Node9-door.sys )!\n")
        finally:
            board.close()


if __name__ == "__main__":
    unittest.main()
