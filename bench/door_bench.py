"""Measures the running door as a caller meets it and prints one table.

idle CPU and wake-ups at a prompt, echo latency of one key, display-file throughput against cat
into the same kind of pty, start-up to the first byte, peak memory, and how soon after a hang-up
the drop file is back and the door gone. Measures; asserts nothing.
"""

import os
import pty
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from harness import SPLASH, Board, Caller, Door, door_sys, to_sysop_prompt  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def status_field(pid, name):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def ansi_art(size, kind="crlf"):
    """kind: "crlf" (as art is stored), "lf" (a Unix text) or "markup" (the door's own colour
    code ends each line instead of the reset sequence)."""
    line = "".join("\x1b[1;3%dm%s" % (i % 8, "\xdb\xb2\xb1\xb0"[i % 4] * 9) for i in range(7))
    line = (line + {"crlf": "\x1b[0m\r\n", "lf": "\x1b[0m\n", "markup": "@X07\r\n"}[kind]).encode("latin-1")
    out = bytearray()
    while len(out) < size:
        out += line
    return bytes(out[:size])


def cat_time(path):
    """Seconds cat needs to push the file through a pty to a reader."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    size = os.path.getsize(path)
    start = time.monotonic()
    proc = subprocess.Popen(["cat", path], stdout=slave)
    got = 0
    while got < size:
        r, _, _ = select.select([master], [], [], 5)
        if not r:
            break
        got += len(os.read(master, 65536))
    proc.wait()
    elapsed = time.monotonic() - start
    os.close(master)
    os.close(slave)
    return elapsed


# Keys and waiting, over several doors: echo with keys back to back, wake-ups while idle.

ROUNDS = 5
ECHO_KEYS = 1000
IDLE_SECONDS = 60


def to_sysop_prompt_alone(caller):
    """To the sysop-number question, then the bench reads the line itself."""
    to_sysop_prompt(caller)
    time.sleep(0.2)
    # The harness's reader thread polls; the echo is read directly so the figure is the door's.
    caller.closed = True
    caller.reader.join()


def echo_back_to_back(master, count):
    """Milliseconds from each key to its whole echo, the next key sent as soon as it came."""
    samples = []
    for i in range(count):
        key, echo = (b"7", b"7") if i % 2 == 0 else (b"\x08", b"\x08 \x08")
        t = time.monotonic()
        os.write(master, key)
        got = b""
        while not got.endswith(echo):
            r, _, _ = select.select([master], [], [], 5)
            if not r:
                raise SystemExit("no echo within 5 s")
            got += os.read(master, 4096)
        samples.append((time.monotonic() - t) * 1000)
    return samples


def percentile(samples, p):
    ordered = sorted(samples)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p))]


def key_rounds(rounds=ROUNDS, idle_seconds=IDLE_SECONDS, echo_keys=ECHO_KEYS):
    """Per round (one door each, headless, on a pty): wake-ups per idle minute at a prompt,
    then echo p99, max and median with keys back to back. The doors idle side by side."""
    doors = []
    for _ in range(rounds):
        board = Board()
        board.write("DOOR.SYS", door_sys(minutes=60, graphics="GR"))
        caller = Caller(render=False)
        door = Door(board, [board.config("DOOR.SYS")], caller)
        doors.append((board, caller, door))
    for _, caller, _ in doors:
        to_sysop_prompt_alone(caller)
    time.sleep(1)
    before = [status_field(d.proc.pid, "voluntary_ctxt_switches") for _, _, d in doors]
    time.sleep(idle_seconds)
    after = [status_field(d.proc.pid, "voluntary_ctxt_switches") for _, _, d in doors]
    wakeups = [(a - b) * 60.0 / idle_seconds for a, b in zip(after, before)]
    echoes = []
    for _, caller, _ in doors:
        samples = echo_back_to_back(caller.master, echo_keys)
        echoes.append((percentile(samples, 0.99), max(samples), statistics.median(samples)))
    for board, caller, door in doors:
        caller.hangup()
        door.wait()
        caller.close()
        board.close()
    return wakeups, echoes


def sysop_screen_idle(idle_seconds=IDLE_SECONDS):
    """Wake-ups per idle minute of a local door drawing its screen on a terminal (tmux), at
    the pause after the title; None without tmux."""
    if not shutil.which("tmux"):
        return None
    folder = tempfile.mkdtemp(prefix="splash-bench-")
    sample = os.path.join(os.environ.get("SPLASH_SOURCE", "."), "sample")
    for name in os.listdir(sample):
        shutil.copy(os.path.join(sample, name), folder)
    sock = "splash-bench-%d" % os.getpid()
    env = dict(os.environ)
    env.pop("TMUX", None)
    env.pop("SPLASH_HEADLESS", None)
    tmux = ["tmux", "-L", sock, "-f", "/dev/null"]

    def screen():
        return subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True, text=True).stdout

    def wait_for(text, timeout=15.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end and text not in screen():
            time.sleep(0.05)

    try:
        subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", "sh", "-c",
                               "cd %s && exec %s DOORCONF.CFG LOCAL" % (folder, os.environ["SPLASH_BIN"])],
                       env=env, check=True)
        wait_for("Please enter your full complete name?")
        subprocess.run(tmux + ["send-keys", "Bob Jones", "Enter"], check=True)
        wait_for("ANSI graphics")
        subprocess.run(tmux + ["send-keys", "Y", "Enter"], check=True)
        wait_for("ANY KEY")
        pid = int(subprocess.run(tmux + ["list-panes", "-F", "#{pane_pid}"], capture_output=True,
                                 text=True).stdout.split()[0])
        time.sleep(1)
        w0 = status_field(pid, "voluntary_ctxt_switches")
        time.sleep(idle_seconds)
        w1 = status_field(pid, "voluntary_ctxt_switches")
        return (w1 - w0) * 60.0 / idle_seconds
    finally:
        subprocess.run(tmux + ["kill-server"], capture_output=True)
        shutil.rmtree(folder, ignore_errors=True)


def spread(values, fmt):
    values = sorted(values)
    return "/".join(fmt % v for v in (values[0], statistics.median(values), values[-1]))


def key_rows():
    wakeups, echoes = key_rounds()
    return [
        ("echo, keys back to back, p99 (min/med/max of %d)" % len(echoes),
         spread([e[0] for e in echoes], "%.3f") + " ms", "< 1 ms"),
        ("echo, keys back to back, max", spread([e[1] for e in echoes], "%.3f") + " ms", "< 5 ms"),
        ("echo, keys back to back, median", spread([e[2] for e in echoes], "%.3f") + " ms", ""),
        ("wake-ups per idle minute, headless", spread(wakeups, "%.0f"), "<= 2"),
    ] + sysop_rows()


def sysop_rows():
    woken = sysop_screen_idle()
    if woken is None:
        return []
    return [("wake-ups per idle minute, sysop screen (tmux)", "%.0f" % woken, "<= 2")]


def hang_up_once(kind):
    """Seconds from the caller's hang-up at the menu to the drop file written back, and to exit."""
    board = Board()
    board.write("DOOR.SYS", door_sys())
    cfg = board.config("DOOR.SYS")
    env = dict(os.environ, SPLASH_HEADLESS="1", TZ="UTC")
    popen = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL}
    caller = conn = None
    if kind == "socket":
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        client = socket.create_connection(listener.getsockname(), timeout=5)
        conn, _ = listener.accept()
        listener.close()
        env["SPLASH_COM1"] = "fd:%d" % conn.fileno()
        popen["pass_fds"] = (conn.fileno(),)
    else:
        caller = Caller(render=False)
        if kind == "stdio":
            env["SPLASH_COM1"] = "-"
            popen = {"stdin": caller.slave, "stdout": caller.slave}
        else:
            env["SPLASH_COM1"] = caller.slave_name
    proc = subprocess.Popen([SPLASH, cfg], cwd=board.dir, env=env, stderr=subprocess.DEVNULL,
                            start_new_session=True, **popen)
    if conn is not None:
        conn.close()
        # Telnet answers are not needed: the door's offers are only read and dropped here.
        got, deadline = b"", time.monotonic() + 15
        for needle in (b"ANY KEY", b"ANY KEY", b"Use + and - keys"):
            while needle not in got and time.monotonic() < deadline:
                r, _, _ = select.select([client], [], [], 0.1)
                if r:
                    got += client.recv(65536)
            got = got[got.find(needle) + len(needle):]
            client.sendall(b" ")
        hung = time.monotonic()
        client.close()
    else:
        pos = caller.wait_for("ANY KEY", timeout=15)
        caller.send(" ")
        pos = caller.wait_for("ANY KEY", since=pos)
        caller.send(" ")
        caller.wait_for("Use + and - keys", since=pos)
        caller.hangup()  # lets its reader go first, then closes the master: the hang-up is now
        hung = time.monotonic()
    before = door_sys()
    back = None
    while proc.poll() is None and time.monotonic() - hung < 10:
        if back is None and board.read("DOOR.SYS") != before:
            back = time.monotonic() - hung
        time.sleep(0.001)
    proc.wait(timeout=10)
    gone = time.monotonic() - hung
    if back is None and board.read("DOOR.SYS") != before:
        back = gone
    if caller is not None:
        caller.close()
    board.close()
    return back, gone


def hang_up_rows(runs=5):
    rows = []
    for kind in ("pty", "socket", "stdio"):
        results = [hang_up_once(kind) for _ in range(runs)]
        backs = [r[0] * 1000 for r in results if r[0] is not None]
        gones = [r[1] * 1000 for r in results]
        rows.append(("hang-up to drop file back, %s (min/med/max of %d)" % (kind, runs),
                     spread(backs, "%.0f") + " ms" if backs else "never", "< 500 ms"))
        rows.append(("hang-up to exit, %s" % kind, spread(gones, "%.0f") + " ms", "< 500 ms"))
    return rows


# ---- display throughput, system calls and memory (each against cat in the same run) ----

DISPLAY_ROUNDS = int(os.environ.get("BENCH_DISPLAY_ROUNDS", "5"))
ART_SIZE = 1 << 20


class Wire:
    """The caller's end, read directly (no reader thread): a pty master or a socket."""

    def __init__(self, fd=None, sock=None):
        self.fd, self.sock = fd, sock
        self.buf = bytearray(1 << 20)  # one buffer for every read: no allocation per read
        self.view = memoryview(self.buf)

    def fileno(self):
        return self.sock.fileno() if self.sock else self.fd

    def read(self):
        n = self.sock.recv_into(self.buf) if self.sock else os.readv(self.fd, [self.buf])
        return self.view[:n]

    def send(self, data):
        if self.sock:
            self.sock.sendall(data)
        else:
            os.write(self.fd, data)

    def until(self, needle, timeout=60):
        """Bytes up to and including needle; raises when it does not come."""
        got, deadline, looked = bytearray(), time.monotonic() + timeout, 0
        while got.find(needle, looked) < 0:
            looked = max(len(got) - len(needle), 0)
            left = deadline - time.monotonic()
            r, _, _ = select.select([self.fileno()], [], [], max(left, 0))
            if not r:
                raise SystemExit("no %r within %d s" % (needle, timeout))
            data = self.read()
            if not data:
                raise SystemExit("line closed before %r" % needle)
            got += data
        return bytes(got)


def caller_line(kind):
    """(wire, what the door is given, descriptors to pass, closer) for a pty or a 127.0.0.1 socket."""
    if kind == "pty":
        master, slave = pty.openpty()
        tty.setraw(slave)
        return Wire(fd=master), os.ttyname(slave), (), lambda: (os.close(master), os.close(slave))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.create_connection(listener.getsockname(), timeout=5)
    conn, _ = listener.accept()
    listener.close()
    return Wire(sock=client), "fd:%d" % conn.fileno(), (conn,), client.close


def start_display_door(kind, screen, size=ART_SIZE, art="crlf"):
    """A door with an ANSI title of size bytes, at its first pause. screen: drawn on a terminal under tmux."""
    board = Board()
    board.write("TITLEG", ansi_art(size, art))
    board.write("DOOR.SYS", door_sys(minutes=60, graphics="GR"))
    cfg = board.config("DOOR.SYS")
    wire, name, keep, close_line = caller_line(kind)
    env = dict(os.environ, TZ="UTC", SPLASH_COM1=name)
    tmux = None
    if screen:
        env.pop("SPLASH_HEADLESS", None)
        env.pop("TMUX", None)
        tmux = "splash-bench-%d" % os.getpid()
        pidfile = board.path("door.pid")
        script = "cd %s && echo $$ > %s && exec %s %s" % (board.dir, pidfile, SPLASH, cfg)
        subprocess.run(["tmux", "-L", tmux, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                        "sh", "-c", script], env=env, check=True, capture_output=True)
        deadline = time.monotonic() + 10
        while not os.path.exists(pidfile) and time.monotonic() < deadline:
            time.sleep(0.01)
        with open(pidfile) as f:
            pid = int(f.read())
        proc = None
    else:
        env["SPLASH_HEADLESS"] = "1"
        proc = subprocess.Popen([SPLASH, cfg], cwd=board.dir, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                pass_fds=tuple(k.fileno() for k in keep), start_new_session=True)
        pid = proc.pid
    for k in keep:
        k.close()  # the door holds the socket now, as a board's child would
    wire.until(b"ANY KEY", timeout=15)

    def stop():
        if proc is not None:
            proc.kill()
            proc.wait()
        if tmux:
            subprocess.run(["tmux", "-L", tmux, "kill-server"], capture_output=True)
        close_line()
        board.close()
    return wire, pid, stop


def syscall_count(strace_out):
    with open(strace_out) as f:
        for line in f:
            if line.split() and line.split()[-1] == "total":
                return int(line.split()[3])
    return 0


def attach_strace(pid, out):
    proc = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid), "-o", out],
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    proc.stderr.readline()  # "Process N attached": counting from here
    return proc


def display_once(kind, screen=False, trace=False):
    """One display of the title from the key to the next pause, as the caller receives it."""
    wire, pid, stop = start_display_door(kind, screen)
    try:
        hwm_before = status_field(pid, "VmHWM")
        tracer = attach_strace(pid, "/tmp/splash-bench-strace.%d" % os.getpid()) if trace else None
        t0 = time.monotonic()
        wire.send(b" ")
        shown = len(wire.until(b"ANY KEY"))
        seconds = time.monotonic() - t0
        calls = 0
        if tracer:
            tracer.send_signal(2)
            tracer.wait()
            calls = syscall_count("/tmp/splash-bench-strace.%d" % os.getpid())
        hwm_after = status_field(pid, "VmHWM")
        wire.send(b" ")
        wire.until(b"Use + and - keys", timeout=15)
        time.sleep(0.2)
        rss_menu = status_field(pid, "VmRSS")
        return {"seconds": seconds, "shown": shown, "calls": calls, "growth_kib": hwm_after - hwm_before,
                "hwm_kib": hwm_after, "menu_kib": rss_menu}
    finally:
        stop()


def cat_once(kind, trace=False):
    """cat of the same file into the same kind of line, read the same way."""
    with tempfile.NamedTemporaryFile(prefix="splash-bench-") as f:
        f.write(ansi_art(ART_SIZE))
        f.flush()
        wire, name, keep, close_line = caller_line(kind)
        out = "/tmp/splash-bench-cat.%d" % os.getpid()
        cmd = (["strace", "-c", "-f", "-o", out] if trace else []) + ["cat", f.name]
        target = os.open(name, os.O_WRONLY | os.O_NOCTTY) if kind == "pty" else keep[0].fileno()
        t0 = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=target, stderr=subprocess.DEVNULL)
        got = 0
        while got < ART_SIZE:
            r, _, _ = select.select([wire.fileno()], [], [], 5)
            if not r:
                break
            got += len(wire.read())
        seconds = time.monotonic() - t0
        proc.wait()
        if kind == "pty":
            os.close(target)
        for k in keep:
            k.close()
        close_line()
        return {"seconds": seconds, "shown": got, "calls": syscall_count(out) if trace else 0}


# ---- the same, read by a small C reader that keeps up with cat on a socket ----

READER = os.path.abspath(os.environ.get("LINE_READER", os.path.join(os.path.dirname(SPLASH), "bench", "line_reader")))


def run_reader(fd, send, needle, count, program=None, out_fd=-1, **popen):
    """(bytes, seconds to the first byte, seconds to the end, the program's CPU seconds or None,
    the rate from the first read to the end in bytes per second: a started program's own start left out)."""
    args = [READER, str(fd), send, needle, str(count)]
    if program:
        args += [str(out_fd)] + program
    keep = tuple(f for f in (fd, out_fd) if f >= 0)
    done = subprocess.run(args, pass_fds=keep, capture_output=True, text=True, timeout=90, **popen)
    if done.returncode != 0:
        raise SystemExit("line_reader: %s %s" % (done.stdout.strip(), done.stderr.strip()))
    got, first_read, first, end, cpu = (int(v) for v in done.stdout.split())
    rate = (got - first_read) * 1e9 / (end - first) if end > first else 0
    return got, first / 1e9, end / 1e9, None if cpu < 0 else cpu / 1e6, rate


def cpu_seconds(pid):
    """Time on a CPU of every thread of pid (schedstat, nanoseconds)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
            total += int(f.read().split()[0])
    return total / 1e9


def door_read_once(kind, size, art="crlf"):
    """The title of size bytes from the key to the next pause: MB/s and the door's CPU ms per MiB."""
    wire, pid, stop = start_display_door(kind, False, size, art)
    try:
        c0 = cpu_seconds(pid)
        got, _, seconds, _, _ = run_reader(wire.fileno(), " ", "ANY KEY", size)
        c1 = cpu_seconds(pid)
    finally:
        stop()
    return {"mbps": got / seconds / 1e6, "cpu_ms_mib": (c1 - c0) * 1000 / (got / (1 << 20))}


def cat_read_once(kind, size, art="crlf"):
    """cat's loop (reads of 128 KiB written whole) of the same file into the same kind of line, read
    by the same reader: forked ready before the clock starts, so a program's start is not counted."""
    with tempfile.NamedTemporaryFile(prefix="splash-bench-") as f:
        f.write(ansi_art(size, art))
        f.flush()
        wire, name, keep, close_line = caller_line(kind)
        target = os.open(name, os.O_WRONLY | os.O_NOCTTY) if kind == "pty" else keep[0].fileno()
        try:
            got, _, seconds, cpu, _ = run_reader(wire.fileno(), "", "", size, ["=copy", f.name], target)
        finally:
            if kind == "pty":
                os.close(target)
            for k in keep:
                k.close()
            close_line()
    return {"mbps": got / seconds / 1e6, "cpu_ms_mib": cpu * 1000 / (got / (1 << 20))}


def ratio_rows(name, pairs, key, fmt, unit, door_goal="", ratio_goal=""):
    return [
        ("%s: door%s" % (name, unit), spread([d[key] for d, _ in pairs], fmt), door_goal),
        ("%s: cat%s" % (name, unit), spread([c[key] for _, c in pairs], fmt), ""),
        ("%s: door/cat%s" % (name, unit), spread([d[key] / c[key] for d, c in pairs], "%.2f"), ratio_goal),
    ]


def reader_rows(rounds=DISPLAY_ROUNDS):
    """Display speed and CPU, read in C, door and cat pair by pair (min/median/max of rounds)."""
    if not os.access(READER, os.X_OK):
        return [("display read in C", "no %s" % READER, "")]
    rows = []
    # The same art as a Unix text and with the door's colour codes: shown, not aimed at.
    for kind, size, art, goal in (("pty", ART_SIZE, "crlf", ">= 0.9"), ("socket", ART_SIZE, "crlf", ">= 0.5"),
                                  ("socket", 16 * ART_SIZE, "crlf", ">= 0.5"), ("socket", 16 * ART_SIZE, "lf", ""),
                                  ("socket", 16 * ART_SIZE, "markup", "")):
        pairs = [(door_read_once(kind, size, art), cat_read_once(kind, size, art)) for _ in range(rounds)]
        what = {"crlf": "ANSI", "lf": "ANSI, LF line ends", "markup": "ANSI with @X codes"}[art]
        name = "display %d MiB %s, %s, C reader" % (size >> 20, what, kind)
        rows += ratio_rows(name, pairs, "mbps", "%.0f", " MB/s", ratio_goal=goal)
        rows += ratio_rows(name, pairs, "cpu_ms_mib", "%.2f", " CPU ms/MiB", door_goal="<= 3 ms" if goal else "")
    return rows


def start_up_once(program, needle):
    """Seconds from the start of program to its first byte on a remote pty, and to needle."""
    board = Board()
    board.write("DOOR.SYS", door_sys(minutes=60, graphics="GR"))
    cfg = board.config("DOOR.SYS")
    wire, name, _, close_line = caller_line("pty")
    # The character set is set: unset, the door first asks the caller's terminal, and this
    # reader, unlike a terminal, never answers (the title would wait out the probe's second).
    env = dict(os.environ, TZ="UTC", SPLASH_COM1=name, SPLASH_HEADLESS="1", SPLASH_CHARSET="cp437")
    target = os.open(name, os.O_WRONLY | os.O_NOCTTY)
    try:
        if program == "cat":
            cmd = ["cat", board.path("TITLE")]
        else:
            cmd = [SPLASH, cfg]
        _, first, end, _, _ = run_reader(wire.fileno(), "", needle, 1, cmd, target, cwd=board.dir, env=env)
    finally:
        os.close(target)
        close_line()
        board.close()
    return first, end


def start_up_rows(rounds=DISPLAY_ROUNDS):
    if not os.access(READER, os.X_OK):
        return []
    pairs = [(start_up_once(SPLASH, "ANY KEY"), start_up_once("cat", "TITLE SCREEN")) for _ in range(rounds)]
    return [
        ("start-up to the first byte, remote pty: door (of %d)" % rounds,
         spread([d[0] * 1000 for d, _ in pairs], "%.2f") + " ms", ""),
        ("start-up to its first pause shown: door", spread([d[1] * 1000 for d, _ in pairs], "%.2f") + " ms", ""),
        ("start-up to the first byte: cat TITLE", spread([c[0] * 1000 for _, c in pairs], "%.2f") + " ms", ""),
        ("start-up to the first byte: door/cat", spread([d[0] / c[0] for d, c in pairs], "%.2f"), "<= 1.5"),
    ]


def private_kib(pid):
    """Private_Clean + Private_Dirty of pid (smaps_rollup), KiB."""
    total = 0
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1])
    return total


def memory_rows(nodes=50):
    """Private memory of each of nodes idle doors at their first pause, and of an idle cat."""
    doors, cats = [], []
    try:
        for n in range(nodes):
            board = Board()
            board.write("DOOR.SYS", door_sys(minutes=60, graphics="GR", node=n + 1))
            cfg = board.config("DOOR.SYS")
            wire, name, _, close_line = caller_line("pty")
            env = dict(os.environ, TZ="UTC", SPLASH_COM1=name, SPLASH_HEADLESS="1")
            proc = subprocess.Popen([SPLASH, cfg], cwd=board.dir, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            doors.append((board, wire, close_line, proc))
        for _, wire, _, _ in doors:
            wire.until(b"ANY KEY", timeout=30)
        for _ in range(5):
            master, slave = pty.openpty()
            cats.append((master, slave, subprocess.Popen(["cat"], stdin=slave, stdout=subprocess.DEVNULL)))
        time.sleep(0.5)
        door_kib = [private_kib(p.pid) for _, _, _, p in doors]
        cat_kib = [private_kib(p.pid) for _, _, p in cats]
    finally:
        for board, _, close_line, proc in doors:
            proc.kill()
            proc.wait()
            close_line()
            board.close()
        for master, slave, proc in cats:
            proc.kill()
            proc.wait()
            os.close(master)
            os.close(slave)
    return [
        ("private memory per idle door, %d nodes (smaps_rollup)" % nodes, spread(door_kib, "%.0f") + " KiB",
         "<= 200 KiB"),
        ("private memory of an idle cat (of %d)" % len(cat_kib), spread(cat_kib, "%.0f") + " KiB", ""),
        ("private memory, door/cat (medians)", "%.2f" % (statistics.median(door_kib) / statistics.median(cat_kib)),
         ""),
    ]


def mbps(r):
    return r["shown"] / r["seconds"] / 1e6


def display_rows(rounds=DISPLAY_ROUNDS):
    rows = []
    for kind, goal in (("pty", ">= 0.5 of cat (aim 0.8)"), ("socket", ">= 0.3 of cat")):
        pairs = [(display_once(kind), cat_once(kind)) for _ in range(rounds)]
        name = "display 1 MiB ANSI, %s" % kind
        rows.append((name + ": door MB/s", spread([mbps(d) for d, _ in pairs], "%.1f"), ""))
        rows.append((name + ": cat MB/s", spread([mbps(c) for _, c in pairs], "%.1f"), ""))
        rows.append((name + ": door/cat", spread([mbps(d) / mbps(c) for d, c in pairs], "%.2f"), goal))
    if shutil.which("tmux"):
        pairs = [(display_once("pty", screen=True), display_once("pty")) for _ in range(rounds)]
        rows.append(("display, sysop screen in tmux: MB/s", spread([mbps(s) for s, _ in pairs], "%.1f"), ""))
        rows.append(("display, headless: MB/s", spread([mbps(h) for _, h in pairs], "%.1f"), ""))
        rows.append(("display, sysop screen / headless", spread([mbps(s) / mbps(h) for s, h in pairs], "%.2f"),
                     ">= 0.8"))
    if shutil.which("strace"):
        traced = [(display_once("pty", trace=True), cat_once("pty", trace=True)) for _ in range(rounds)]
        rows.append(("syscalls per KiB shown, door (pty)",
                     spread([d["calls"] / (d["shown"] / 1024) for d, _ in traced], "%.2f"), "< 1"))
        rows.append(("syscalls per KiB shown, cat (pty)",
                     spread([c["calls"] / (c["shown"] / 1024) for _, c in traced], "%.2f"), ""))
        runs = [d for d, _ in traced]
    else:
        runs = [display_once("pty") for _ in range(rounds)]
    rows.append(("peak RSS after the 1 MiB display", spread([r["hwm_kib"] / 1024 for r in runs], "%.2f") + " MiB",
                 ""))
    rows.append(("peak RSS growth during the display", spread([r["growth_kib"] for r in runs], "%.0f") + " KiB",
                 "< 256 KiB"))
    rows.append(("resident at the menu", spread([r["menu_kib"] / 1024 for r in runs], "%.2f") + " MiB", "< 4 MiB"))
    return rows


def print_rows(rows):
    w = max(len(r[0]) for r in rows)
    print("%-*s  %-22s %s" % (w, "measure", "value", "target"))
    for name, value, target in rows:
        print("%-*s  %-22s %s" % (w, name, value, target))


def main():
    only = os.environ.get("BENCH_ONLY")  # e.g. "reader,start_up,memory": just those rows
    if only:
        print_rows(sum((globals()[n + "_rows"]() for n in only.split(",")), []))
        return
    board = Board()
    art = ansi_art(1 << 20)
    board.write("TITLEG", art)
    board.write("DOOR.SYS", door_sys(minutes=60, graphics="GR"))
    cfg = board.config("DOOR.SYS")
    caller = Caller(render=False)
    started = time.monotonic()
    door = Door(board, [cfg], caller)
    caller.wait_for("\x0c", timeout=15)
    first_byte = caller.first_byte_at - started

    pos = caller.wait_for("ANY KEY", timeout=15)
    before = caller.mark()
    t0 = time.monotonic()
    caller.send(" ")
    pos = caller.wait_for("ANY KEY", since=pos, timeout=60)
    display = time.monotonic() - t0
    shown = pos - before
    ref = cat_time(board.path("TITLEG"))

    # Idle at the pause after the title file.
    pid = door.proc.pid
    time.sleep(1)
    c0, w0 = cpu_ticks(pid), status_field(pid, "voluntary_ctxt_switches")
    time.sleep(10)
    c1, w1 = cpu_ticks(pid), status_field(pid, "voluntary_ctxt_switches")
    idle_cpu = 100.0 * (c1 - c0) / TICKS / 10.0
    wakeups_per_min = (w1 - w0) * 6

    # Echo latency at the sysop-number prompt (two characters at most: type, then rub out).
    caller.send(" ")
    pos = caller.wait_for("Use + and - keys", since=pos)
    caller.send("\r")
    pos = caller.wait_for("ANY KEY", since=pos)
    caller.send(" ")
    pos = caller.wait_for("Sysop you want to Dunk", since=pos)
    time.sleep(0.2)
    # The harness's reader thread polls; read the echo directly so the figure is the door's.
    caller.closed = True
    caller.reader.join()
    samples = []
    for i in range(200):
        key, echo = (b"7", b"7") if i % 2 == 0 else (b"\x08", b"\x08 \x08")
        t = time.monotonic()
        os.write(caller.master, key)
        got = b""
        while not got.endswith(echo):
            r, _, _ = select.select([caller.master], [], [], 5)
            if not r:
                raise SystemExit("no echo within 5 s")
            got += os.read(caller.master, 4096)
        samples.append((time.monotonic() - t) * 1000)
    rss_kib = status_field(pid, "VmHWM")
    caller.hangup()
    door.wait()
    caller.close()
    board.close()

    rows = [
        ("idle CPU at a prompt (10 s)", "%.3f %% of a core" % idle_cpu, "< 0.1 %"),
        ("wake-ups per idle minute (10 s at a pause)", "%d" % wakeups_per_min, "<= 2"),
        ("echo latency, median", "%.3f ms" % statistics.median(samples), "< 1 ms"),
        ("echo latency, 95th percentile", "%.3f ms" % sorted(samples)[int(len(samples) * .95)], ""),
        ("start-up to first byte", "%.1f ms" % (first_byte * 1000), "< 20 ms"),
    ]
    if os.environ.get("BENCH_DISPLAY", "1") != "0":
        rows += reader_rows() + start_up_rows() + memory_rows()
        rows += display_rows()
    rows += hang_up_rows()
    if os.environ.get("BENCH_KEYS", "1") != "0":
        rows += key_rows()
    print_rows(rows)


if __name__ == "__main__":
    main()
