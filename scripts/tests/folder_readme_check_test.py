#!/usr/bin/env python3
"""Runs scripts/folder-readme-check over a small tree of its own: a top
README with a folder table, two folders whose code reads settings, a folder
above two table folders of different floors, their READMEs in shape, and
one fault planted at a time (a section missing or out of order, a line over
100 characters, a wrong floor, a floors line under a title that is missing,
wrong, short, long or out of order, or no README to hold it, a setting the
code does not read, one it reads that is not named, a tests section that
says nothing, a pattern that selects no test of a configured tree).

  folder_readme_check_test.py [--cmake PATH]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(os.path.dirname(HERE), "folder-readme-check")
OPTIONS = argparse.Namespace(cmake="cmake")

TOP = """# A tree

| folder | floor | what it holds |
|---|---|---|
| `low/` | 1 | the low library |
| `high/` | 2 | the high library |
| `tools/` | - | helpers |
| `pair/top/` | 3 | a folder over both |
| `pair/base/` | 1 | a folder under it |
"""

LOW_CODE = """#include <cstdlib>
int get_string_param(const char* group, const char* item_key, char* value, int len);
const char kModeKey[] = "Mode";
const char* LowSetting() { return std::getenv("LOW_LEVEL"); }
int LowMode(char* buf) { return get_string_param("Low", kModeKey, buf, 16); }
"""

# A setting read through a helper that takes the variable's name.
HIGH_CODE = """#include <cstdlib>
static const char* Env(const char* name) { return std::getenv(name); }
const char* HighSetting() { return Env("HIGH_WIDTH"); }
"""

LOW_README = """# `low/`

## What it holds

The low library.

## Floor and what it may include

Floor 1 of the top README's folder table: its code includes only its own folder
and lower floors.

## Settings

- `LOW_LEVEL`: how low; `[Low] Mode` of its configuration file: the mode.

## Tests

`scripts/test -R '^low\\.'` builds the test tree and runs only these.

## More

Anything else.
"""

HIGH_README = """# `high/`

## What it holds

The high library.

## Floor and what it may include

Floor 2 of the top README's folder table: its code includes only its own folder
and lower floors.

## Settings

- `HIGH_WIDTH`: the width.
- `LOW_LEVEL`, which `low/` reads for it.

## Tests

It has no tests of its own.
"""

TOOLS_README = """# `tools/`

## What it holds

Helpers.

## Floor and what it may include

Floor - of the top README's folder table: helpers, which no code includes.

## Settings

- `TOOLS_JOBS`: how many at once.

## Tests

No tests.
"""

# A folder the table does not hold, above two that it does.
PAIR_README = """# `pair/`

Floors (the top README's folder table): `base/` 1,
`top/` 3.

## What it holds

Two folders.

## Floor and what it may include

Each folder's code includes only its own folder and lower floors.

## Settings

It reads no settings.

## Tests

No tests.
"""

TOOLS_SCRIPT = """#!/usr/bin/env bash
jobs=${TOOLS_JOBS:-2}
echo "$jobs"
"""


def replaced(text, old, new):
    assert old in text, old
    return text.replace(old, new, 1)


# name, README to change, its text made from the clean one, with a tree,
# exit status, the fault lines expected (each a part of one line).
CASES = [
    ("clean", None, None, False, 0, []),
    ("a section missing", "low", lambda t: replaced(t, "## Settings\n", "## Setting\n"), False, 1,
     ['low/README.md:12: section 3 is not "## Settings" (it is "## Setting")']),
    ("sections out of order", "high",
     lambda t: replaced(replaced(t, "## Tests", "## TESTS"), "## Settings", "## Tests").replace("## TESTS",
                                                                                               "## Settings"),
     False, 1, ['high/README.md:12: section 3 is not "## Settings" (it is "## Tests")']),
    ("no title", "low", lambda t: t[t.index("\n") + 1:], False, 1, ['low/README.md:1: does not begin with a "# " title']),
    ("a line over 100", "low", lambda t: replaced(t, "Anything else.", "x" * 101), False, 1,
     ["low/README.md:22: 101 characters, more than 100"]),
    ("a line of 100", "low", lambda t: replaced(t, "Anything else.", "x" * 100), False, 0, []),
    ("a wrong floor", "low", lambda t: replaced(t, "Floor 1 of", "Floor 2 of"), False, 1,
     ["low/README.md:7: says floor 2; the top README's table gives low/ floor 1"]),
    ("no floor sentence", "high", lambda t: replaced(t, "Floor 2 of", "Floors of"), False, 1,
     ['high/README.md:7: the floor section does not begin with "Floor 2"']),
    ("a setting the code does not read", "high", lambda t: replaced(t, "`HIGH_WIDTH`", "`HIGH_DEPTH`"), False, 1,
     ["high/README.md:14: names the setting `HIGH_DEPTH`, which the folder's code does not read",
      "high/README.md:12: the code reads `HIGH_WIDTH`, which the settings section does not name"]),
    ("a setting another folder reads, that folder not named", "high",
     lambda t: replaced(t, ", which `low/` reads for it", ""), False, 1,
     ["high/README.md:15: names the setting `LOW_LEVEL`, which the folder's code does not read"]),
    ("a configuration key not named", "low", lambda t: replaced(t, "; `[Low] Mode` of its configuration file: the mode",
                                                                ""), False, 1,
     ["low/README.md:12: the code reads the configuration key `[Low] Mode`, which the settings section does not "
      "name"]),
    ("a configuration key the code does not read", "low", lambda t: replaced(t, "`[Low] Mode`", "`[Low] Mood`"), False,
     1, ["low/README.md:14: names the configuration key `[Low] Mood`, which the folder's code does not read",
         "low/README.md:12: the code reads the configuration key `[Low] Mode`"]),
    ("a script's setting not named", "tools", lambda t: replaced(t, "- `TOOLS_JOBS`: how many at once.",
                                                                 "It reads no settings."), False, 1,
     ["tools/README.md:11: the code reads `TOOLS_JOBS`, which the settings section does not name"]),
    ("no floors line", "pair", lambda t: replaced(t, "Floors (the top", "Folders (the top"), False, 1,
     ["pair/README.md:3: the paragraph under the title does not give the floors of its folders"]),
    ("a floors line below the first paragraph", "pair",
     lambda t: replaced(t, "Floors (the top", "Two folders.\n\nFloors (the top"), False, 1,
     ["pair/README.md:3: the paragraph under the title does not give the floors of its folders"]),
    ("a wrong floor in the floors line", "pair", lambda t: replaced(t, "`top/` 3", "`top/` 2"), False, 1,
     ["pair/README.md:3: the floors line says `top/` 2; the top README's table gives 3"]),
    ("a folder left out of the floors line", "pair", lambda t: replaced(t, ",\n`top/` 3", ""), False, 1,
     ["pair/README.md:3: the floors line does not give `top/` 3"]),
    ("a folder the table does not hold", "pair", lambda t: replaced(t, "`top/` 3.", "`top/` 3, `side/` 2."), False,
     1, ["pair/README.md:3: the floors line gives `side/`, which the top README's table does not hold under pair/"]),
    ("the floors line out of order", "pair", lambda t: replaced(t, "`base/` 1,\n`top/` 3", "`top/` 3,\n`base/` 1"),
     False, 1, ["pair/README.md:3: the floors line does not list its folders from the lowest floor up"]),
    ("a floor section that disagrees", "pair",
     lambda t: replaced(t, "lower floors.", "lower floors (`top/` 4)."), False, 1,
     ["pair/README.md:10: says `top/` 4; the top README's table gives 3"]),
    ("no README above folders of different floors", "pair", None, False, 1,
     ["pair/README.md:0: missing: its folders stand on floors 1, 3, which a README must list under its title"]),
    ("tests that say nothing", "low", lambda t: replaced(t, "`scripts/test -R '^low\\.'` builds the test tree and "
                                                            "runs only these.", "Some."), False, 1,
     ["low/README.md:16: the tests section gives no `-R` pattern or `-L` label"]),
    ("a pattern that selects a test", None, None, True, 0, []),
    ("a pattern that selects none", "low", lambda t: replaced(t, "'^low\\.'", "'^lower\\.'"), True, 1,
     ["low/README.md:16: -R '^lower\\.' selects no test of the tree"]),
]


class FolderReadmeCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="folder_readme_check_")
        # A configured tree with one test, for the patterns.
        project = os.path.join(cls.temp, "project")
        os.makedirs(project)
        with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.20)\nproject(p NONE)\nenable_testing()\n"
                    "add_test(NAME low.one COMMAND true)\n")
        cls.tree = os.path.join(cls.temp, "tree")
        subprocess.run([OPTIONS.cmake, "-S", project, "-B", cls.tree], check=True, capture_output=True,
                       timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, ignore_errors=True)

    def make_root(self, name):
        root = os.path.join(self.temp, name.replace(" ", "_"))
        files = {
            "README.md": TOP,
            "low/README.md": LOW_README,
            "low/Low.cpp": LOW_CODE,
            "high/README.md": HIGH_README,
            "high/High.cpp": HIGH_CODE,
            # Its tests' settings are not the folder's.
            "high/tests/HighTest.cpp": '#include <cstdlib>\nconst char* T() { return std::getenv("HIGH_TEST"); }\n',
            # A README inside a tests folder describes a fixture: not held.
            "high/tests/fixture/README.md": "fixture\n" + "y" * 120 + "\n",
            "tools/README.md": TOOLS_README,
            "tools/run": TOOLS_SCRIPT,
            "pair/README.md": PAIR_README,
            "pair/top/Top.cpp": "int Top() { return 3; }\n",
            "pair/base/Base.cpp": "int Base() { return 1; }\n",
        }
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return root

    def test_cases(self):
        for name, folder, change, with_tree, status, lines in CASES:
            with self.subTest(name):
                root = self.make_root(name)
                if folder:
                    path = os.path.join(root, folder, "README.md")
                    with open(path) as f:
                        text = change(f.read()) if change else None
                    if text is None:
                        os.remove(path)
                    else:
                        with open(path, "w") as f:
                            f.write(text)
                argv = [sys.executable, CHECK, "--root", root] + (["--tree", self.tree] if with_tree else [])
                run = subprocess.run(argv, capture_output=True, text=True, timeout=120)
                self.assertEqual(run.returncode, status, run.stderr)
                faults = run.stderr.splitlines()
                for line in lines:
                    self.assertTrue(any(line in fault for fault in faults), f"{line!r} in {faults}")
                if status == 0:
                    self.assertIn("4 folder READMEs in shape", run.stdout)
                else:
                    # One fault a line and the count, nothing else.
                    self.assertEqual(len(faults), len(lines) + 1, faults)

    def test_command_line(self):
        root = self.make_root("command line")
        for argv, status in ((["--help"], 0), (["-h"], 0), (["--no-such-option"], 2),
                             (["--root", os.path.join(root, "nowhere")], 2)):
            with self.subTest(argv=argv):
                run = subprocess.run([sys.executable, CHECK] + argv, capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, status, run.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", default="cmake")
    args, rest = parser.parse_known_args()
    OPTIONS.cmake = args.cmake
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
