"""Files another user planted in a game folder others can write, and the sysop's own link to a
shared SYSOP.DAT, through the real SPLASH with a caller on a pseudo-terminal.

A planted link is one that belongs to another user: only root can make one, so these tests run
as root (as the door does on many boards) and are skipped otherwise."""
import os
import pty
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from pexpect import fdpexpect

SPLASH = os.environ.get("SPLASH_BIN", "build/splash")
SOURCE = os.environ.get("SPLASH_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
PRESS = "ANY KEY"
NOBODY = 65534
SECRET = b'"1","ROOTONLY","SECRETTEXT",99\r\n'


def board_folder(folder):
    sample = os.path.join(SOURCE, "sample")
    for name in ("SYSOP.DAT", "SYSOP.INS", "SYSOP.DNK", "TITLE", "TITLEG", "DUNK", "DUNKG", "HIT", "HITG",
                 "MISS", "MISSG"):
        shutil.copy(os.path.join(sample, name), folder)
    with open(os.path.join(folder, "DOORSYS.CFG"), "wb") as f:
        f.write(b"DOOR.SYS\r\nThe Wet Spot BBS\r\nBob\r\nJones\r\n")
    with open(os.path.join(sample, "DOOR.SYS"), "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0], lines[1] = b"COM1:", b"2400"
    with open(os.path.join(folder, "DOOR.SYS"), "wb") as f:
        f.write(b"\r\n".join(lines))


def plant_link(target, link):
    os.symlink(target, link)
    os.lchown(link, NOBODY, NOBODY)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run_door(folder, play, status=None):
    """Runs the door on the board folder; play(wait_for, caller) drives the caller. Returns what
    the caller was shown and the door's standard error; with status, only checks that the door
    ends with it before greeting anyone."""
    master, slave = pty.openpty()
    env = dict(os.environ, SPLASH_COM1=os.ttyname(slave), TERM="dumb")
    door = subprocess.Popen([SPLASH, "DOORSYS.CFG", "DOORSYS"], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True)
    caller = fdpexpect.fdspawn(master, timeout=20, encoding="cp437")
    seen = []
    try:
        if status is not None:
            assert door.wait(timeout=30) == status, door.returncode
            return "", b""

        def wait_for(text, answer):
            caller.expect_exact(text)
            seen.append(caller.before + text)
            caller.send(answer)

        wait_for(PRESS, " ")  # after the title lines
        wait_for(PRESS, " ")  # after the TITLE screen
        play(wait_for, caller)
        caller.expect_exact("Thank You for Playing Splashtank")
        seen.append(caller.before)
        door.wait(timeout=30)
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
        os.close(slave)
        errors = door.stderr.read()
        door.stderr.close()
        os.close(master)
    return "".join(seen), errors


def view_the_list_and_leave(wait_for, caller):
    wait_for("3) Exit to The Wet Spot BBS", "+\r")  # the bar one down: Order of Wetness
    wait_for(PRESS, " ")
    wait_for("3) Exit to The Wet Spot BBS", "++\r")  # two down: leave


def play_a_game(wait_for, caller):
    wait_for("3) Exit to The Wet Spot BBS", "\r")  # Dunk a Sysop
    wait_for(PRESS, " ")
    wait_for("you want to Dunk ", "1\r")
    for _ in range(5):
        wait_for("Press <ENTER> to throw a ball", "\r")
        wait_for(PRESS, " ")
    wait_for("You have used your Five Balls", "")
    wait_for(PRESS, " ")


@unittest.skipUnless(os.geteuid() == 0, "needs root to give a link to another user")
class PlantedFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="splash-planted-")
        board_folder(self.folder)
        os.chmod(self.folder, 0o1777)  # a game folder others can write (sticky, as /tmp)
        self.secret = os.path.join(self.folder, "secret")
        with open(self.secret, "wb") as f:
            f.write(SECRET)
        os.chmod(self.secret, 0o600)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_a_planted_sysop_dat_is_neither_shown_nor_written(self):
        os.remove(self.path("SYSOP.DAT"))
        plant_link(self.secret, self.path("SYSOP.DAT"))
        shown, errors = run_door(self.folder, view_the_list_and_leave)
        self.assertNotIn("ROOTONLY", shown)
        self.assertNotIn("SECRETTEXT", shown)
        self.assertEqual(read(self.secret), SECRET)
        self.assertTrue(os.path.islink(self.path("SYSOP.DAT")))

    def test_a_planted_lock_creates_nothing(self):
        before = read(self.path("SYSOP.DAT"))
        plant_link(self.path("created-by-the-door"), self.path("SYSOP.LCK"))
        shown, errors = run_door(self.folder, play_a_game)
        self.assertFalse(os.path.lexists(self.path("created-by-the-door")))
        self.assertTrue(os.path.islink(self.path("SYSOP.LCK")))
        self.assertEqual(read(self.path("SYSOP.DAT")), before, "no save without the lock")


    def test_a_planted_folder_link_on_the_drop_files_path_is_refused(self):
        # Her folder behind a link she made in the board's world-writable folder: the drop file
        # there is neither read nor written back.
        hers = tempfile.mkdtemp(prefix="splash-hers-")
        self.addCleanup(shutil.rmtree, hers, True)
        with open(os.path.join(hers, "DOOR.SYS"), "wb") as f:
            f.write(read(self.path("DOOR.SYS")))
        os.chown(hers, NOBODY, NOBODY)
        her_drop = read(os.path.join(hers, "DOOR.SYS"))
        plant_link(hers, self.path("node1"))
        with open(self.path("DOORSYS.CFG"), "wb") as f:
            f.write(b"node1/DOOR.SYS\r\nThe Wet Spot BBS\r\nBob\r\nJones\r\n")
        run_door(self.folder, None, status=3)
        self.assertEqual(read(os.path.join(hers, "DOOR.SYS")), her_drop)
        self.assertEqual(sorted(os.listdir(hers)), ["DOOR.SYS"])

    @unittest.skipUnless(shutil.which("setpriv"), "needs setpriv to act as another user")
    def test_a_reader_of_the_lock_file_cannot_hold_the_lock(self):
        # The lock file as older versions left it (0644), and another user sitting on it with
        # every lock a read-only descriptor allows: the game's hits are saved all the same.
        os.chmod(self.folder, 0o755)
        lock = self.path("SYSOP.LCK")
        open(lock, "wb").close()
        os.chmod(lock, 0o644)
        holder = subprocess.Popen(
            ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", sys.executable, "-c",
             "import fcntl, struct, sys, time\n"
             "f = open(sys.argv[1], 'rb')\n"
             "fcntl.flock(f, fcntl.LOCK_EX)\n"
             "fcntl.fcntl(f, 37, struct.pack('hhqqi', fcntl.F_RDLCK, 0, 0, 0, 0))\n"  # F_OFD_SETLK
             "print('held', flush=True)\n"
             "time.sleep(120)\n", lock],
            stdout=subprocess.PIPE)
        self.addCleanup(lambda: (holder.kill(), holder.wait()))
        self.assertEqual(holder.stdout.readline(), b"held\n")
        before = int(read(self.path("SYSOP.DAT")).split(b"\r\n")[0].rsplit(b",", 1)[1])
        shown, errors = run_door(self.folder, play_a_game)
        hits = shown.count("A direct hit!")
        after = int(read(self.path("SYSOP.DAT")).split(b"\r\n")[0].rsplit(b",", 1)[1])
        self.assertEqual(after, before + hits, errors)
        self.assertNotIn("could not be saved", shown)
        self.assertEqual(stat.S_IMODE(os.stat(lock).st_mode), 0o600)


class SharedScores(unittest.TestCase):
    def test_the_sysops_own_link_saves_into_the_shared_file(self):
        with tempfile.TemporaryDirectory() as top:
            board = os.path.join(top, "node1")
            shared = os.path.join(top, "shared")
            os.mkdir(board)
            os.mkdir(shared)
            board_folder(board)
            shutil.move(os.path.join(board, "SYSOP.DAT"), os.path.join(shared, "SYSOP.DAT"))
            os.symlink("../shared/SYSOP.DAT", os.path.join(board, "SYSOP.DAT"))
            # A save the last door was killed in the middle of left its temporary file.
            leftover = os.path.join(shared, ".SYSOP.DAT.Kill3d")
            with open(leftover, "wb") as f:
                f.write(b"half a save")
            before = int(read(os.path.join(shared, "SYSOP.DAT")).split(b"\r\n")[0].rsplit(b",", 1)[1])
            shown, errors = run_door(board, play_a_game)
            hits = shown.count("A direct hit!")
            after = int(read(os.path.join(shared, "SYSOP.DAT")).split(b"\r\n")[0].rsplit(b",", 1)[1])
            self.assertEqual(after, before + hits, errors)
            self.assertTrue(os.path.islink(os.path.join(board, "SYSOP.DAT")))
            self.assertTrue(os.path.exists(os.path.join(shared, "SYSOP.LCK")))
            self.assertFalse(os.path.exists(os.path.join(board, "SYSOP.LCK")))
            self.assertFalse(os.path.exists(leftover))


if __name__ == "__main__":
    unittest.main()
