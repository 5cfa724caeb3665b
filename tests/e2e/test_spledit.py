"""SPLEDIT as the sysop runs it: a script through a real pipe, and a session on a terminal."""
import os
import signal
import subprocess
import sys
import tempfile
import termios
import unittest

import pexpect

SPLEDIT = os.environ.get("SPLEDIT_BIN", "build/spledit")
MENU = b"1.Enter a Dunk Expression\n2.View the Expressions\n3.Quit\nEnter your selection "
CLOSING = b"SPLEDIT   Splashtank Expression Editor Release 1.00\n"


def run_piped(folder, typed):
    return subprocess.run([SPLEDIT], input=typed, cwd=folder, capture_output=True, timeout=20)


class PipedScript(unittest.TestCase):
    def test_adds_two_expressions_and_lists_them(self):
        with tempfile.TemporaryDirectory() as folder:
            # Typed as UTF-8: the file gets CP437 (e-acute is 0x82).
            typed = '1\nCaf\u00e9 SPLASH!\n1\ny\n"Wet, wet, wet"\n2\nn\n2\n\n3\n'.encode()
            r = run_piped(folder, typed)
            self.assertEqual(r.returncode, 0)
            with open(os.path.join(folder, "SYSOP.DNK"), "rb") as f:
                data = f.read()
            self.assertEqual(data, b'"1","Caf\x82 SPLASH!"\r\n"2","Wet, wet, wet"\r\n')
            self.assertNotIn(b"\x1b[", r.stdout)  # no screen clearing into a pipe
            listing = ("1" + " " * 27 + "Caf\u00e9 SPLASH!\n").encode()
            self.assertIn(listing, r.stdout)
            self.assertTrue(r.stdout.endswith(MENU + CLOSING))

    def test_end_of_input_mid_session_keeps_the_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "SYSOP.DNK")
            with open(path, "wb") as f:
                f.write(b'"1","Glub"\r\n')
            for typed in (b"", b"1\n", b"1\nhalf typed", b"2\n", b"1\nx\n2\n"):
                r = run_piped(folder, typed)
                self.assertEqual(r.returncode, 0, typed)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b'"1","Glub"\r\n"2","x"\r\n')

    def test_appends_to_the_file_whatever_the_case_of_its_name(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "sysop.dnk"), "wb") as f:
                f.write(b'"1","Glub"\r\n')
            self.assertEqual(run_piped(folder, b"1\nBlub\n2\nn\n3\n").returncode, 0)
            self.assertNotIn("SYSOP.DNK", os.listdir(folder))
            with open(os.path.join(folder, "sysop.dnk"), "rb") as f:
                self.assertEqual(f.read(), b'"1","Glub"\r\n"2","Blub"\r\n')


class OnATerminal(unittest.TestCase):
    def spawn(self, folder):
        child = pexpect.spawn(SPLEDIT, cwd=folder, timeout=10, env=dict(os.environ, LANG="C.UTF-8"))
        child.expect_exact("Enter your selection ")
        return child

    def add_glub(self, child):
        """Adds expression Glub as number 4, up to the one-key question."""
        for answer, prompt in (("1", "Enter The Expression: "), ("Glub", "Enter Expression Number: "),
                               ("4", "Add Another Expression (Y/N)?")):
            child.send(answer + "\r")
            child.expect_exact(prompt)

    def test_clears_screen_and_takes_one_key_without_enter(self):
        with tempfile.TemporaryDirectory() as folder:
            child = self.spawn(folder)
            self.assertIn(b"\x1b[2J\x1b[H", child.before)
            canonical = termios.tcgetattr(child.child_fd)[3]
            self.add_glub(child)
            child.send("y")  # no ENTER: one key
            child.expect_exact("Enter The Expression: ")
            self.assertNotIn(b"y", child.before.replace(b"\x1b[2J\x1b[H", b"").strip())
            child.sendeof()
            child.expect(pexpect.EOF)
            child.close()
            self.assertEqual(child.exitstatus, 0)
            with open(os.path.join(folder, "SYSOP.DNK"), "rb") as f:
                self.assertEqual(f.read(), b'"4","Glub"\r\n')
            self.assertTrue(canonical & termios.ICANON)

    def test_interrupt_at_the_key_question_restores_the_terminal(self):
        with tempfile.TemporaryDirectory() as folder:
            child = self.spawn(folder)
            before = termios.tcgetattr(child.child_fd)
            self.add_glub(child)
            child.kill(signal.SIGINT)
            child.expect(pexpect.EOF)
            after = termios.tcgetattr(child.child_fd)
            child.close()
            self.assertEqual(child.signalstatus, signal.SIGINT)
            self.assertEqual(after[3], before[3])  # local modes: canonical and echo back


if __name__ == "__main__":
    unittest.main()
