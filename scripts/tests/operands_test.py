#!/usr/bin/env python3
"""Operands the scripts cannot use, run as a newcomer types them: a word
that is neither a demo mode nor a folder given as one, a benchmark, fuzz
target or test name that matches nothing, a pattern that is no regular
expression.
Each ends with status 2 and a line naming it before anything is built or
made. The scripts run from a copy of their folder in a root of their own
whose CMakeLists.txt is a small project: it lists one benchmark, one fuzz
target, one CTest entry and one GoogleTest program not built yet as the
tree's does, and building it leaves a mark, so a script that went on to
build shows. A name that matches builds and runs its benchmark; a test
pattern that matches the entry (which builds the file it runs), or a suite
of the program not built yet (the whole tree), goes on to build.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

# The clone the scripts come from.
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# The tree's lists as its configure writes them, a build that leaves a
# mark, and a benchmark that says it ran.
PROJECT = r"""cmake_minimum_required(VERSION 3.16)
project(operands NONE)
# The settings the scripts hand every tree, which this one does not need.
set(unused ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${RVN_BUILD_TESTS} ${RVN_BUILD_BENCHMARKS} ${RVN_FUZZ}
  ${RVN_SANITIZE} ${RVN_WERROR})
file(WRITE ${CMAKE_BINARY_DIR}/bench/benchmarks.txt "toolkit_bench\n")
file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "CmConfig_fuzz ${CMAKE_SOURCE_DIR}/corpus\n")
file(WRITE ${CMAKE_BINARY_DIR}/bench/toolkit_bench "#!/bin/sh\necho toolkit_bench ran \"$@\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/bench/toolkit_bench PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${CMAKE_SOURCE_DIR}/CmConfig_test.cpp "TEST(CmConfigTest, Reads)\n{\n}\n")
file(WRITE ${CMAKE_BINARY_DIR}/tests/programs.txt "toolkit\t${CMAKE_SOURCE_DIR}/CmConfig_test.cpp\n")
enable_testing()
# The entry runs a file the build makes, as the tree's entries run its
# programs: scripts/test builds it for the entry.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/entry COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_SOURCE_DIR}/built
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/entry)
add_custom_target(entry_program ALL DEPENDS ${CMAKE_BINARY_DIR}/entry)
add_test(NAME plain.entry COMMAND ${CMAKE_COMMAND} -E true ${CMAKE_BINARY_DIR}/entry)
add_custom_target(built ALL COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_SOURCE_DIR}/built)
"""


class OperandsTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="operands_test_")
        self.root = os.path.join(self.temp, "root")
        shutil.copytree(os.path.join(ROOT, "scripts"), os.path.join(self.root, "scripts"), symlinks=True,
                        ignore=shutil.ignore_patterns("tests", "__pycache__"))
        with open(os.path.join(self.root, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
        self.cwd = os.path.join(self.temp, "cwd")
        os.makedirs(self.cwd)
        self.env = dict(os.environ, RVN_JOBS="1")

    def tearDown(self):
        shutil.rmtree(self.temp, ignore_errors=True)

    def run_script(self, argv):
        return subprocess.run([os.path.join(self.root, "scripts", argv[0])] + argv[1:], cwd=self.cwd, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)

    def test_refused(self):
        cases = [
            (["demo", "plyer"], 'demo: no mode plyer: the modes are player and convert; a folder is given with a "/"'
             ' in it (./plyer) or after "--"'),
            (["demo", "convrt"], 'demo: no mode convrt: the modes are player and convert; a folder is given with a'
             ' "/" in it (./convrt) or after "--"'),
            (["bench", "no_such_bench"], "bench: no benchmark matches no_such_bench (scripts/bench --list names them)"),
            (["bench", "a[("], "bench: a[( is not a regular expression"),
            (["fuzz", "1", "no_such_fuzz"],
             "fuzz: no fuzz target matches no_such_fuzz (the tree's fuzz/targets.txt names them)"),
            (["fuzz", "1", "+"], "fuzz: + is not a regular expression"),
            (["test", "-R", "no_such_test"],
             "test: no test matches no_such_test (ctest -N in {root}/build/test names them once it is built)"),
            (["test", "-R", "CmConfig", "-E", "^toolkit"], "test: no test matches CmConfig outside ^toolkit (ctest -N"
             " in {root}/build/test names them once it is built)"),
            (["test", "-R", "a[("], "test: a[( is not a regular expression"),
        ]
        for argv, line in cases:
            with self.subTest(argv=argv):
                proc = self.run_script(argv)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertEqual(proc.stderr.splitlines()[:1], [line.format(root=self.root)])
                if argv[0] != "test":
                    # scripts/test's last lines tell the time each phase took.
                    self.assertEqual(proc.stdout, "")
                self.assertFalse(os.path.exists(os.path.join(self.root, "built")), "built before refusing")
                self.assertEqual(os.listdir(self.cwd), [])
                self.assertFalse(os.path.exists(os.path.join(self.root, "build", "demo")))

    def test_test_match_builds(self):
        for pattern in ("^plain\\.entry$", "^toolkit\\.CmConfigTest$"):
            with self.subTest(pattern):
                self.run_script(["test", "-R", pattern])
                self.assertTrue(os.path.exists(os.path.join(self.root, "built")), "refused a pattern that matches")
                os.remove(os.path.join(self.root, "built"))

    def test_match_builds_and_runs(self):
        proc = self.run_script(["bench", "^toolkit", "--benchmark_filter=x"])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.root, "built")))
        self.assertIn("== toolkit_bench\ntoolkit_bench ran --benchmark_filter=x\n", proc.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
