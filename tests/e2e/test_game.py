"""A whole dunk game through the real SPLASH, the caller at the far end of a pseudo-terminal."""
import os
import pty
import re
import shutil
import subprocess
import tempfile
import unittest

from pexpect import fdpexpect

SPLASH = os.environ.get("SPLASH_BIN", "build/splash")
SOURCE = os.environ.get("SPLASH_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
GAME_FILES = ["SYSOP.DAT", "SYSOP.INS", "SYSOP.DNK", "TITLE", "TITLEG", "DUNK", "DUNKG", "HIT", "HITG",
              "MISS", "MISSG"]
PRESS = "ANY KEY"


def board_folder(folder):
    sample = os.path.join(SOURCE, "sample")
    for name in GAME_FILES:
        shutil.copy(os.path.join(sample, name), folder)
    with open(os.path.join(folder, "DOORSYS.CFG"), "wb") as f:
        f.write(b"DOOR.SYS\r\nThe Wet Spot BBS\r\nBob\r\nJones\r\n")
    with open(os.path.join(sample, "DOOR.SYS"), "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0], lines[1] = b"COM1:", b"2400"  # a caller on the first port at 2400 bit/s
    with open(os.path.join(folder, "DOOR.SYS"), "wb") as f:
        f.write(b"\r\n".join(lines))


def count_of(folder, slot):
    with open(os.path.join(folder, "SYSOP.DAT"), "rb") as f:
        lines = f.read().split(b"\r\n")
    return lines, int(lines[slot - 1].rsplit(b",", 1)[1])


class DunkGame(unittest.TestCase):
    def test_five_balls_and_the_count_grows_by_the_hits(self):
        with tempfile.TemporaryDirectory() as folder:
            board_folder(folder)
            _, before = count_of(folder, 1)
            master, slave = pty.openpty()
            env = dict(os.environ, SPLASH_COM1=os.ttyname(slave), TERM="dumb")
            door = subprocess.Popen([SPLASH, "DOORSYS.CFG", "DOORSYS"], cwd=folder, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, start_new_session=True)
            caller = fdpexpect.fdspawn(master, timeout=20, encoding="cp437")
            seen = []
            try:
                def wait_for(text, answer):
                    caller.expect_exact(text)
                    seen.append(caller.before)
                    caller.send(answer)

                wait_for(PRESS, " ")                 # after the title lines
                wait_for(PRESS, " ")                 # after the TITLE screen
                wait_for("3) Exit to The Wet Spot BBS", "")
                caller.send("\r")                    # Dunk a Sysop: the bar starts on item 1
                wait_for(PRESS, " ")                 # the list to choose from
                wait_for("you want to Dunk ", "1\r")
                for _ in range(5):
                    wait_for("Press <ENTER> to throw a ball", "\r")
                    wait_for(PRESS, " ")
                wait_for("You have used your Five Balls", "")
                wait_for(PRESS, " ")                 # the list with the new count
                caller.expect_exact("Thank You for Playing Splashtank")
                status = door.wait(timeout=30)
            finally:
                if door.poll() is None:
                    door.kill()
                    door.wait()
                os.close(slave)
                errors = door.stderr.read()
                door.stderr.close()
                os.close(master)
            self.assertEqual(status, 0, errors)
            shown = "".join(seen)
            self.assertNotIn("Loading", shown)
            hits = len(re.findall("A direct hit!", shown))
            # Counted by marks only the HIT and MISS screens carry (an insult may say "Missed!").
            misses = len(re.findall("Ha ha!", shown))
            self.assertEqual(hits + misses, 5)
            lines, after = count_of(folder, 1)
            self.assertEqual(after, before + hits)
            self.assertEqual(len([l for l in lines if l]), 10)  # always ten records
            self.assertIn("1 Bob    Jones (the Sysop)     %d" % after, shown)


if __name__ == "__main__":
    unittest.main()
