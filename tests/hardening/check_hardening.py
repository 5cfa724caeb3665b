"""The programs carry the hardening the build asks for: full RELRO (read-only relocations, bound
at start), position-independent, stack protector, and the C library's checked calls where
_FORTIFY_SOURCE is on. Usage: check_hardening.py [--no-fortify] PROGRAM..."""

import re
import subprocess
import sys


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args], capture_output=True, text=True, check=True,
                          env={"LC_ALL": "C"}).stdout


def problems(program, fortify):
    found = []
    header, dynamic, segments = readelf("-h", program), readelf("-d", program), readelf("-l", program)
    symbols = readelf("--dyn-syms", program)
    if not re.search(r"Type:\s+DYN", header) or not re.search(r"FLAGS_1\).*\bPIE\b", dynamic):
        found.append("not position-independent")
    if "GNU_RELRO" not in segments:
        found.append("no RELRO segment")
    if not re.search(r"\(FLAGS\).*\bBIND_NOW\b|\(BIND_NOW\)|FLAGS_1\).*\bNOW\b", dynamic):
        found.append("relocations not bound at start (no BIND_NOW): RELRO is partial")
    if not re.search(r"\b__stack_chk_fail\b", symbols):
        found.append("no stack protector (__stack_chk_fail)")
    if fortify and not re.search(r"\b__\w+_chk\b", symbols.replace("__stack_chk_fail", "")):
        found.append("no checked C library calls (_FORTIFY_SOURCE)")
    if re.search(r"GNU_STACK\s.*RWE", segments):
        found.append("executable stack")
    return found


def main(argv):
    fortify = "--no-fortify" not in argv
    programs = [a for a in argv if a and a != "--no-fortify"]  # an empty one: the option left out
    failed = False
    for program in programs:
        for p in problems(program, fortify):
            print("%s: %s" % (program, p))
            failed = True
    if not failed:
        print("hardened: " + " ".join(programs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
