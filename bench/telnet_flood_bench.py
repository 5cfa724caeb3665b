"""A telnet caller on 127.0.0.1 who floods the door and never reads: the door's peak memory.

Per case one door on a socket, at its first pause; the caller then sends up to FLOOD_MB
megabytes (default 300) for at most FLOOD_SECONDS seconds (default 10) without reading a byte;
the last case sends for the whole time, however much that is.
Prints the door's peak resident memory (VmHWM) at the pause and at its end, and whether it
ended the call as a lost carrier (drop file written back). Measures; asserts nothing.
"""

import os
import select
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from harness import SPLASH, Board, door_sys, tcp_pair  # noqa: E402
from door_bench import status_field  # noqa: E402

IAC, DONT, DO, WILL = 255, 254, 253, 251
FLOOD_MB = float(os.environ.get("FLOOD_MB", "300"))
FLOOD_SECONDS = float(os.environ.get("FLOOD_SECONDS", "10"))

TOGGLES = bytes([IAC, DO, 1, IAC, DONT, 1])  # echo on and off: each pair owes an answer
CASES = [
    ("IAC DO TERMINAL-TYPE, repeated", bytes([IAC, DO, 24]), FLOOD_MB),
    ("IAC WILL NAWS, repeated", bytes([IAC, WILL, 31]), FLOOD_MB),
    ("IAC DO every option in turn", b"".join(bytes([IAC, DO, o]) for o in range(256)), FLOOD_MB),
    ("IAC DO/DONT ECHO", TOGGLES, FLOOD_MB),
    ("plain bytes", b"x" * 64, FLOOD_MB),
    ("IAC DO/DONT ECHO, for the whole time", TOGGLES, float("inf")),
]


class Watched:
    """The running door: whether it is still there, and its peak memory as last seen. (The
    kernel's ru_maxrss would count the launcher's memory from before the exec.)"""

    def __init__(self, pid):
        self.pid, self.hwm, self.gone = pid, 0, False

    def alive(self):
        if not self.gone:
            try:
                self.hwm = max(self.hwm, status_field(self.pid, "VmHWM"))
            except OSError:
                pass
            self.gone = os.waitpid(self.pid, os.WNOHANG)[0] == self.pid
        return not self.gone

    def end(self):
        if self.alive():
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
            self.gone = True
        return self.hwm


def flood_once(pattern, limit_mb):
    board = Board()
    board.write("DOOR.SYS", door_sys())
    before_drop = board.read("DOOR.SYS")
    cfg = board.config("DOOR.SYS")
    client, conn = tcp_pair()
    env = dict(os.environ, SPLASH_HEADLESS="1", TZ="UTC", SPLASH_COM1="fd:%d" % conn.fileno())
    proc = subprocess.Popen([SPLASH, cfg], cwd=board.dir, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=(conn.fileno(),), start_new_session=True)
    conn.close()
    door = Watched(proc.pid)
    proc.returncode = 0  # reaped here, not by Popen
    got, deadline = b"", time.monotonic() + 15
    while b"ANY KEY" not in got and time.monotonic() < deadline:
        r, _, _ = select.select([client], [], [], 0.1)
        if r:
            got += client.recv(65536)
    time.sleep(0.3)
    hwm_before = status_field(proc.pid, "VmHWM")
    chunk = pattern * max(1, 65536 // len(pattern))
    client.setblocking(False)
    sent, start, ended = 0, time.monotonic(), None
    while sent < limit_mb * 1e6 and time.monotonic() - start < FLOOD_SECONDS:
        if not door.alive():
            break
        _, w, _ = select.select([], [client], [], 0.1)
        if not w:
            continue
        try:
            sent += client.send(chunk)
        except BlockingIOError:
            pass
        except OSError:
            break  # the door closed the line
    seconds = time.monotonic() - start
    # A door that ended the call has exited (or is about to); give it a moment to.
    door.alive()
    for _ in range(20):
        if not door.alive():
            ended = seconds
            break
        time.sleep(0.05)
    hwm_after = door.end()
    drop_back = board.read("DOOR.SYS") != before_drop
    client.close()
    board.close()
    return {"mb": sent / 1e6, "seconds": seconds, "before": hwm_before, "after": hwm_after,
            "ended": ended, "drop_back": drop_back}


def main():
    rows = []
    for name, pattern, limit_mb in CASES:
        r = flood_once(pattern, limit_mb)
        ended = "lost carrier after %.1f s%s" % (r["ended"], ", drop file back" if r["drop_back"] else "") \
            if r["ended"] is not None else "still serving"
        rows.append((name, "%.0f MB in %.1f s" % (r["mb"], r["seconds"]),
                     "%.1f -> %.1f MiB" % (r["before"] / 1024, r["after"] / 1024),
                     "%+.0f KiB" % (r["after"] - r["before"]), ended))
    head = ("caller floods, never reads", "sent", "peak memory (VmHWM)", "growth (< 1 MiB)", "door")
    widths = [max(len(row[i]) for row in rows + [head]) for i in range(len(head))]
    for row in [head] + rows:
        print("  ".join("%-*s" % (w, c) for w, c in zip(widths, row)))


if __name__ == "__main__":
    main()
