#!/usr/bin/env python3
"""Every script of scripts/, every office helper and every helper program of
a build tree (its helpers.txt: cmake/Subsystem.cmake says which programs
those are) run with --help, -h and an option nobody takes: status 0 with the
usage on standard output (the same for both), then 2 with a line on
standard error. Nothing is built or made: the scripts run from a copy of
their folders in a temporary root (a script that built would configure and
build there), the programs in an empty working folder with a home and a
temporary folder of their own; after each run those must hold what they held
before (but the trace files, header only, that the player base runtime's
static trace objects open in the home's "logs" folder as a program loads),
and no file named like the option may appear beside the program.

  help_test.py --root SOURCE --helpers TREE/helpers.txt
"""
import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

ARGS = None
UNKNOWN = "--no-such-option"
TIMEOUT = 180


def snapshot(top):
    """Every path under top with its kind, size and modification time."""
    seen = {}
    for d, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(d, name)
            st = os.lstat(path)
            seen[os.path.relpath(path, top)] = (stat.S_IFMT(st.st_mode), st.st_size, st.st_mtime_ns)
    return seen


def scripts(root):
    """(name, path in root) of the executable scripts of scripts/ and the
    office helpers."""
    found = []
    for folder in ("scripts", "programs/officehelpers"):
        d = os.path.join(root, folder)
        for name in sorted(os.listdir(d)):
            path = os.path.join(d, name)
            if os.path.isfile(path) and os.access(path, os.X_OK):
                found.append((f"{folder}/{name}", path))
    return found


def helpers(listing):
    with open(listing) as f:
        return [tuple(line.rstrip("\n").split("\t")) for line in f if line.strip()]


class HelpTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="help_test_")
        self.home = os.path.join(self.temp, "home")
        self.tmp = os.path.join(self.temp, "tmp")
        self.cwd = os.path.join(self.temp, "cwd")
        for d in (self.home, self.tmp, self.cwd):
            os.makedirs(d)
        self.env = dict(os.environ)
        self.env.update(HOME=self.home, TMPDIR=self.tmp, TORVA_MS_HOME=self.home, TORVA_VDQ_HOME=self.home)
        # No window: a program must answer before it looks for a display.
        self.env.pop("DISPLAY", None)
        # GTK programs under the address sanitizer (scripts/test says why).
        asan = self.env.get("ASAN_OPTIONS", "")
        self.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_tls_get_addr=0"

    def tearDown(self):
        shutil.rmtree(self.temp, ignore_errors=True)

    def load_trace(self, rel):
        """Whether a path of the home is a trace file that a static trace
        object of the player's base runtime opens when the program loads,
        before main (the "logs" folder, files of the trace's own format: its
        header and the enciphered lines the objects write as they load)."""
        if rel == "logs":
            return True
        path = os.path.join(self.home, rel)
        if os.path.dirname(rel) != "logs" or not rel.endswith(".log") or os.path.getsize(path) < 48:
            return False
        with open(path, "rb") as f:
            return f.read(4) == b"TRVT"

    def snapshot(self, top):
        seen = snapshot(top)
        if top == self.home:
            seen = {p: v for p, v in seen.items() if not self.load_trace(p)}
        return seen

    def run_one(self, argv, watched, beside=None):
        """Runs argv with no input; checks that the watched folders are as
        they were and that no file named like an option appears beside."""
        before = {d: self.snapshot(d) for d in watched}
        names = set(os.listdir(beside)) if beside else set()
        proc = subprocess.run(argv, cwd=self.cwd, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, errors="replace", timeout=TIMEOUT)
        for d in watched:
            after = self.snapshot(d)
            self.assertEqual(sorted(set(after) ^ set(before[d])), [], f"{argv}: files made or removed in {d}")
            self.assertEqual(after, before[d], f"{argv}: files changed in {d}")
        if beside:
            made = {n for n in set(os.listdir(beside)) - names if n in ("-h", "--help", UNKNOWN)}
            self.assertEqual(made, set(), f"{argv}: made a file named like an option beside it")
        return proc

    def check(self, name, program, watched, beside=None):
        runs = {}
        for option in ("--help", "-h", UNKNOWN):
            with self.subTest(program=name, option=option):
                proc = self.run_one([program, option], watched, beside)
                runs[option] = proc
                if option == UNKNOWN:
                    self.assertEqual(proc.returncode, 2, f"{name} {option}: {proc.stderr[-500:]}")
                    self.assertEqual(proc.stdout, "", f"{name} {option} wrote on standard output")
                    self.assertIn(UNKNOWN, proc.stderr, f"{name} {option} does not name the option")
                else:
                    self.assertEqual(proc.returncode, 0, f"{name} {option}: {proc.stderr[-500:]}")
                    self.assertTrue(proc.stdout.strip(), f"{name} {option} printed no usage")
        if all(o in runs for o in ("--help", "-h")):
            self.assertEqual(runs["-h"].stdout, runs["--help"].stdout, f"{name}: -h and --help differ")

    def test_scripts(self):
        # Copies of the script folders in a root of their own: RVN_ROOT is
        # that root, so a script that went on would build there.
        root = os.path.join(self.temp, "root")
        for folder in ("scripts", "programs/officehelpers"):
            shutil.copytree(os.path.join(ARGS.root, folder), os.path.join(root, folder), symlinks=True,
                            ignore=shutil.ignore_patterns("tests", "__pycache__"))
        found = scripts(root)
        self.assertGreaterEqual(len(found), 10, found)
        for name, path in found:
            self.check(name, path, [root, self.home, self.tmp, self.cwd])

    def test_helpers(self):
        found = helpers(ARGS.helpers)
        self.assertTrue(found, f"{ARGS.helpers} lists no program")
        for name, path in found:
            self.check(name, path, [self.home, self.tmp, self.cwd], beside=os.path.dirname(path))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--helpers", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
