#!/usr/bin/python3
"""The house is one-way: a folder's production code includes, and its library links, only the
folders below it; a folder's unit tests link its own library, what that uses, and test support
no bigger than they need. Fails naming every include or link that points the other way."""
import os
import re
import sys
import tempfile
import unittest

# The door's chain, bottom first: each folder may use any folder before it.
CHAIN = ["text", "files", "platform", "serial", "console", "frame", "line", "output", "input", "door",
         "game", "apps"]
# Folders off the chain, with everything they may use. SPLEDIT's side never sees the door frame.
LEAVES = {
    "gamedata": {"text", "files"},
    "editor": {"text", "files", "gamedata"},
}
# game and the programs also use the game data and the editor.
EXTRA = {
    "game": {"gamedata"},
    "apps": {"gamedata", "editor"},
}

TEST_FILE = re.compile(r"(_test\.cpp|_fuzz\.cpp|_fuzz\.h|_fixture\.h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')
LINK = re.compile(r"target_link_libraries\(\s*(\w+)\s+(?:PUBLIC|PRIVATE|INTERFACE)\s+([^)]*)\)")
UNIT_TESTS = re.compile(r"splash_tests\(\s*(\w+)\s+([^)]*)\)")
# The test support libraries and the lowest folder of the chain whose tests may link each: the
# fakes stand on platform/, the whole test door on everything up to door/ (the layers from
# frame/ up take the door).
TEST_SUPPORT = {"test_fakes": "platform", "test_support": "frame"}


def allowed(folder):
    if folder in LEAVES:
        return LEAVES[folder]
    if folder not in CHAIN:
        return None
    return set(CHAIN[:CHAIN.index(folder)]) | EXTRA.get(folder, set())


def folders(top):
    known = set(CHAIN) | set(LEAVES)
    return [f for f in sorted(os.listdir(top)) if f in known and os.path.isdir(os.path.join(top, f))]


def include_faults(top):
    faults = []
    for folder in folders(top):
        ok = allowed(folder) | {folder}
        for root, _, names in os.walk(os.path.join(top, folder)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")) or TEST_FILE.search(name):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, text in enumerate(f, 1):
                        m = INCLUDE.match(text)
                        if m and m.group(1) not in ok:
                            faults.append("%s:%d: %s includes %s/" % (os.path.relpath(path, top), number, folder,
                                                                     m.group(1)))
    return faults


def cmake_lists(top):
    """(folder, text of its CMakeLists.txt) for every folder of the house that has one."""
    for folder in folders(top):
        path = os.path.join(top, folder, "CMakeLists.txt")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                yield folder, f.read()


def link_faults(top):
    faults = []
    libraries = set(CHAIN) | set(LEAVES)
    for folder, text in cmake_lists(top):
        for m in LINK.finditer(text):
            target, deps = m.group(1), m.group(2).split()
            if target != folder:
                continue  # tests, fuzz targets and benchmarks may link anything
            for dep in deps:
                if dep in libraries and dep not in allowed(folder):
                    faults.append("%s/CMakeLists.txt: library %s links %s" % (folder, folder, dep))
    return faults


def test_link_faults(top):
    faults = []
    libraries = set(CHAIN) | set(LEAVES)
    for folder, text in cmake_lists(top):
        for m in UNIT_TESTS.finditer(text):
            target, deps = m.group(1), m.group(2).split()
            for dep in deps:
                lowest = TEST_SUPPORT.get(dep)
                if lowest is not None:
                    fits = folder in CHAIN and CHAIN.index(folder) >= CHAIN.index(lowest)
                else:
                    fits = dep not in libraries or dep == folder or dep in allowed(folder)
                if not fits:
                    faults.append("%s/CMakeLists.txt: %s links %s" % (folder, target, dep))
    return faults


def write(top, folder, name, text):
    with open(os.path.join(top, folder, name), "w") as f:
        f.write(text)


class CheckerSeesFaults(unittest.TestCase):
    """The checker itself must catch an upward include and link, and pass a test file."""

    def test_upward_include_and_link_are_named(self):
        with tempfile.TemporaryDirectory() as top:
            for folder in ("line", "input"):
                os.mkdir(os.path.join(top, folder))
            write(top, "line", "wait.cpp", '#include "line/wait.h"\n#include "input/line_input.h"\n')
            write(top, "line", "wait_test.cpp", '#include "input/line_input.h"\n')
            write(top, "line", "CMakeLists.txt", "target_link_libraries(line PUBLIC frame input)\ntarget_link_libraries(line_tests PRIVATE door)\n")
            self.assertEqual(include_faults(top), ["line/wait.cpp:2: line includes input/"])
            self.assertEqual(link_faults(top), ["line/CMakeLists.txt: library line links input"])

    def test_a_leafs_tests_linking_the_door_are_named(self):
        with tempfile.TemporaryDirectory() as top:
            for folder in ("text", "serial", "line"):
                os.mkdir(os.path.join(top, folder))
            write(top, "text", "CMakeLists.txt", "splash_tests(text_tests text test_support)\n")
            write(top, "serial", "CMakeLists.txt", "splash_tests(serial_tests serial test_fakes door)\n")
            write(top, "line", "CMakeLists.txt", "splash_tests(line_tests line test_support)\n")
            self.assertEqual(test_link_faults(top), ["serial/CMakeLists.txt: serial_tests links door",
                                                     "text/CMakeLists.txt: text_tests links test_support"])


class HouseIsOneWay(unittest.TestCase):
    def test_no_include_points_up(self):
        faults = include_faults(TOP)
        self.assertEqual(faults, [], "\n" + "\n".join(faults))

    def test_no_library_links_up(self):
        faults = link_faults(TOP)
        self.assertEqual(faults, [], "\n" + "\n".join(faults))

    def test_unit_tests_link_only_what_they_test(self):
        faults = test_link_faults(TOP)
        self.assertEqual(faults, [], "\n" + "\n".join(faults))


TOP = os.environ.get("SPLASH_SOURCE") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

if __name__ == "__main__":
    unittest.main()
