#!/usr/bin/python3
"""Runs cmake/check_class_floors.py over a small tree of three floors that
it writes itself, clean and with one forward declaration or use planted at
a time, and over its modes (--fail, --pending, --pending-list, --allowed-list,
--only) and a
README without floors.

  check_class_floors_test.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), 'check_class_floors.py')

README = """# A tree of three floors

| folder | floor | what it holds |
|---|---|---|
| `low/` | 0 | the bottom |
| `side/` | 0 | beside the bottom |
| `mid/` | 1 | over both |
| `mid/deep/` | 2 | a folder of its own inside `mid/` |
| `helpers/` | - | build helpers |
"""

# The clean tree: each floor's classes, named only at or above their floor.
FILES = {
    'README.md': README,
    'low/Low.h': '#pragma once\nnamespace low {\nclass Low {\npublic:\n    int n;\n};\n}  // namespace low\n',
    'low/Low.cpp': '#include "low/Low.h"\n',
    'side/Side.h': '#pragma once\nstruct Side { int n; };\n',
    'mid/Mid.h': ('#pragma once\n#include "low/Low.h"\n#include "side/Side.h"\n'
                  '// Mid stands on Low and Side.\n'
                  'class Mid : public low::Low {\n    struct Nested { int n; };\n    Side side;\n};\n'
                  'typedef struct tagMidPoint { int x, y; } MidPoint, *PMidPoint;\n'
                  'template <class T> class MidBox { T value; };\n'
                  'class __attribute__((visibility("default"))) MidExported { int n; };\n'
                  'enum class MidKind { One, Two };\n'
                  'inline int MidLocal() { struct MidInner { int n; } inner{1}; return inner.n; }\n'
                  'struct MidOuter { struct MidLater; };\nstruct MidOuter::MidLater { int n; };\n'
                  'namespace std {\ntemplate <> struct hash<Mid> { int n; };\n}  // namespace std\n'),
    'mid/tests/MidDouble.h': '#pragma once\nclass MidDouble { int n; };\n',
    'mid/deep/Deep.h': '#pragma once\n#include "mid/Mid.h"\nclass Deep { Mid* mid; MidBox<int> box; };\n',
    'helpers/Helper.h': '#pragma once\nclass Helper { int n; };\n',
}

# name, what is planted (file, text appended), extra arguments, exit
# status, the lines expected before the summary.
CASES = [
    ('clean tree', [], ['--fail'], 0, []),
    ('a forward declaration of a class a floor up',
     [('low/Low.h', 'class Mid;\n')], ['--fail'], 1,
     ['low/Low.h:8: forward-declares Mid (low/ 0 → mid/ 1)']),
    ('a forward declaration and its use, found without --fail',
     [('low/Low.cpp', 'namespace low {\nstruct Mid;\nint Size(const Mid* m);\n}\n')], [], 0,
     ['low/Low.cpp:3: forward-declares Mid (low/ 0 → mid/ 1)',
      'low/Low.cpp:4: uses Mid (low/ 0 → mid/ 1)']),
    ('a friend declaration', [('side/Side.h', 'struct SideFriend { friend class Deep; };\n')], ['--fail'], 1,
     ['side/Side.h:3: forward-declares Deep (side/ 0 → mid/deep/ 2)']),
    ('after an access label and a template head',
     [('side/Side.h', 'struct SideHolder {\npublic:\n    class Mid;\n};\ntemplate <class T> class MidBox;\n')],
     ['--fail'], 1,
     ['side/Side.h:5: forward-declares Mid (side/ 0 → mid/ 1)',
      'side/Side.h:7: forward-declares MidBox (side/ 0 → mid/ 1)']),
    ('a folder of its own inside a lower one',
     [('mid/Mid.h', 'class Deep;\n')], ['--fail'], 1,
     ['mid/Mid.h:19: forward-declares Deep (mid/ 1 → mid/deep/ 2)']),
    ('the names a typedef gives, a template, an attribute in the head',
     [('low/Low.cpp', 'int A(MidPoint* p);\nint B(PMidPoint p);\nint C(MidBox<int>* b);\n'
       'int D(MidExported* e);\n')], ['--fail'], 1,
     ['low/Low.cpp:2: uses MidPoint (low/ 0 → mid/ 1)',
      'low/Low.cpp:3: uses PMidPoint (low/ 0 → mid/ 1)',
      'low/Low.cpp:4: uses MidBox (low/ 0 → mid/ 1)',
      'low/Low.cpp:5: uses MidExported (low/ 0 → mid/ 1)']),
    ('a macro that names a class', [('low/Low.cpp', '#define LOW_UPPER Mid\n')], ['--fail'], 1,
     ['low/Low.cpp:2: uses Mid (low/ 0 → mid/ 1)']),
    ('a test that names a class above its floor', [('low/tests/Low_test.cpp', 'class Mid;\n')], ['--fail'], 1,
     ['low/tests/Low_test.cpp:1: forward-declares Mid (low/ 0 → mid/ 1)']),
    # Names that are no class of a higher floor.
    ('comments, strings, include paths and the texts of directives',
     [('low/Low.cpp', '#include "mid/Mid.h" // Mid\n#include <mid/Mid.h>\n#error Mid is missing\n'
       '/* class Mid; */\nconst char* k = "Mid";\n' "const char c = 'M';\n")], ['--fail'], 0, []),
    ('a line that declares and names a class', [('low/Low.cpp', 'class Mid; Mid* LowMid();\n')], ['--fail'], 1,
     ['low/Low.cpp:2: forward-declares Mid (low/ 0 → mid/ 1)']),
    ('a class of the same name the file defines itself',
     [('low/Low.cpp', 'namespace {\nstruct Mid { int n; };\n}\nint N(Mid m) { return m.n; }\n')],
     ['--fail'], 0, []),
    ('a class defined below as well as above', [('side/Side.h', 'class Deep;\nstruct Deep { int n; };\n')],
     ['--fail'], 0, []),
    ('nested, local, out-of-line, specialised, enum and test classes of a higher floor',
     [('low/Low.cpp', 'int Nested, MidInner, MidDouble, MidLater, hash;\nenum MidKind : int;\n')],
     ['--fail'], 0, []),
    ('a name the file or a folder as low gives a type of its own',
     [('low/Low.cpp', 'struct tagLowPen { int n; };\ntypedef tagLowPen Mid, *PMidPoint;\n'
       'using MidBox = tagLowPen;\nint P(Mid* m, PMidPoint p, MidBox* b);\n'),
      ('side/Side.h', 'typedef Side Deep;\n'), ('low/Low.h', 'int Q(Deep* d);\n')],
     ['--fail'], 0, []),
    ('a typedef that names the upper class itself',
     [('low/Low.cpp', 'typedef struct Mid Mid;\nusing MidBox = ::MidBox<int>;\n')], ['--fail'], 1,
     ['low/Low.cpp:2: uses Mid (low/ 0 → mid/ 1)',
      'low/Low.cpp:3: uses MidBox (low/ 0 → mid/ 1)']),
    ('a class of the same floor beside it', [('low/Low.cpp', 'struct Side;\n')], ['--fail'], 0, []),
    ('a folder of build helpers names what it likes', [('helpers/Helper.h', 'class Deep;\n')],
     ['--fail'], 0, []),
    # The modes.
    ('a pending path prints and does not fail',
     [('low/Low.h', 'class Mid;\n')], ['--fail', '--pending', 'low/'], 0,
     ['low/Low.h:8: forward-declares Mid (low/ 0 → mid/ 1) (pending)']),
    ('a finding outside the pending path fails',
     [('low/Low.h', 'class Mid;\n'), ('side/Side.h', 'class Deep;\n')], ['--fail', '--pending', 'low/'], 1,
     ['low/Low.h:8: forward-declares Mid (low/ 0 → mid/ 1) (pending)',
      'side/Side.h:3: forward-declares Deep (side/ 0 → mid/deep/ 2)']),
    ('--only keeps one path', [('low/Low.h', 'class Mid;\n'), ('side/Side.h', 'class Deep;\n')],
     ['--fail', '--only', 'side/'], 1, ['side/Side.h:3: forward-declares Deep (side/ 0 → mid/deep/ 2)']),
]


def run(root, *args):
    result = subprocess.run([sys.executable, SCRIPT, '--root', root, *args],
                            capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout.splitlines(), result.stderr


class CheckClassFloorsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='check_class_floors_')
        self.addCleanup(shutil.rmtree, self.root)
        self.write(FILES)

    def write(self, files, mode='w'):
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, mode) as f:
                f.write(text)

    def test_planted_declarations_and_uses(self):
        for name, plants, args, status, lines in CASES:
            with self.subTest(name):
                shutil.rmtree(self.root)
                self.write(FILES)
                for path, text in plants:
                    self.write({path: text}, 'a')
                code, out, err = run(self.root, *args)
                self.assertEqual(err, '')
                self.assertEqual(code, status, '\n'.join(out))
                self.assertEqual(out[:-1], lines)
                self.assertTrue(out[-1].startswith(f'check_class_floors: {len(lines)} findings'), out[-1])

    def test_a_list_of_pending_findings(self):
        """A list names a file and a class: every finding of that class in
        that file is pending, no other; a line nothing matches is stale and
        fails, and a line not of the form is refused."""
        lst = os.path.join(self.root, 'pending.txt')
        mid = 'low/Low.h:8: forward-declares Mid (low/ 0 → mid/ 1)'
        deep = 'low/Low.h:9: forward-declares Deep (low/ 0 → mid/deep/ 2)'
        cases = [
            ('the listed class pending, the other one failing', 'low/Low.h Mid  # being mended\n\n',
             ['--fail'], 1, [mid + ' (pending)', deep], ', 1 of them pending (pending.txt)'),
            ('both listed', '# why\nlow/Low.h Mid\nlow/Low.h Deep\n', ['--fail'], 0,
             [mid + ' (pending)', deep + ' (pending)'], ', 2 of them pending (pending.txt)'),
            ('a stale line fails', 'low/Low.h Mid\nlow/Low.h Deep\nside/Side.h Mid\n', ['--fail'], 1,
             [mid + ' (pending)', deep + ' (pending)',
              'pending.txt:3: stale: side/Side.h names no Mid of a higher floor now (remove the line)'],
             ', 2 of them pending (pending.txt), 1 stale lines'),
            ('a stale line outside --only is not judged', 'low/Low.h Mid\nside/Side.h Mid\n',
             ['--fail', '--only', 'low/Low.h'], 1, [mid + ' (pending)', deep],
             ', 1 of them pending (pending.txt)'),
        ]
        self.write({'low/Low.h': 'class Mid;\nclass Deep;\n'}, 'a')
        for name, text, args, status, lines, tail in cases:
            with self.subTest(name):
                self.write({'pending.txt': text})
                code, out, err = self.run_in_root('--pending-list', 'pending.txt', *args)
                self.assertEqual((code, err), (status, ''), '\n'.join(out))
                self.assertEqual(out[:-1], lines)
                self.assertTrue(out[-1].endswith(tail), out[-1])
        for text, message in [('low/Low.h\n', 'pending.txt:1: expected "file ClassName", found "low/Low.h"'),
                              ('a b c\n', 'expected "file ClassName"'),
                              (None, 'cannot read pending.txt')]:
            with self.subTest(message):
                if text is None:
                    os.remove(lst)
                else:
                    self.write({'pending.txt': text})
                code, out, err = self.run_in_root('--pending-list', 'pending.txt', '--fail')
                self.assertEqual((code, out), (2, []))
                self.assertIn(message, err)

    def test_an_allowed_list(self):
        """An allowed list names a header, a class and a reason: that class's
        declaration and uses in that header are counted, not printed nor
        failed; any other upper class there, or the same class in another
        file, still fails; a line nothing matches is stale; a line without a
        reason or of a file that is no header is refused."""
        self.write({'low/Low.h': 'class Mid;\nclass Deep;\nvoid Make(Mid& m);\n',
                    'low/Low.cpp': 'class Mid;\n'}, 'a')
        deep = 'low/Low.h:9: forward-declares Deep (low/ 0 → mid/deep/ 2)'
        cpp = 'low/Low.cpp:2: forward-declares Mid (low/ 0 → mid/ 1)'
        cases = [
            ('the listed class allowed, the others failing', 'low/Low.h Mid  named by the interface\n',
             1, [cpp, deep], '2 findings', ', 2 more allowed (allowed.txt)'),
            ('both classes of the header allowed', 'low/Low.h Mid  why\nlow/Low.h Deep  why\n',
             1, [cpp], '1 findings', ', 3 more allowed (allowed.txt)'),
            ('a stale line fails', 'low/Low.h Mid why\nlow/Low.h Deep why\nside/Side.h Mid why\n', 1,
             [cpp, 'allowed.txt:3: stale: side/Side.h names no Mid of a higher floor now (remove the line)'],
             '1 findings', ', 3 more allowed (allowed.txt), 1 stale lines'),
        ]
        for name, text, status, lines, head, tail in cases:
            with self.subTest(name):
                self.write({'allowed.txt': text})
                code, out, err = self.run_in_root('--allowed-list', 'allowed.txt', '--fail')
                self.assertEqual((code, err), (status, ''), '\n'.join(out))
                self.assertEqual(out[:-1], lines)
                self.assertTrue(out[-1].startswith(f'check_class_floors: {head}'), out[-1])
                self.assertTrue(out[-1].endswith(tail), out[-1])
        for text in ('low/Low.h Mid\n', 'low/Low.cpp Mid  a source, no header\n'):
            with self.subTest(text):
                self.write({'allowed.txt': text})
                code, out, err = self.run_in_root('--allowed-list', 'allowed.txt', '--fail')
                self.assertEqual((code, out), (2, []))
                self.assertIn('allowed.txt:1: expected "header ClassName reason"', err)

    def run_in_root(self, *args):
        result = subprocess.run([sys.executable, SCRIPT, '--root', self.root, *args], cwd=self.root,
                                capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout.splitlines(), result.stderr

    def test_summary_counts_what_is_pending(self):
        self.write({'low/Low.h': 'class Mid;\n', 'side/Side.h': 'class Deep;\n'}, 'a')
        code, out, _ = run(self.root, '--pending', 'low/', '--pending', 'nowhere/')
        self.assertEqual(code, 0)
        self.assertEqual(out[-1], 'check_class_floors: 2 findings (2 forward-declares) in 2 of 6 files, '
                                  '1 of them pending (low/, nowhere/)')

    def test_a_readme_without_floors(self):
        self.write({'README.md': '| folder | what |\n|---|---|\n| `low/` | the bottom |\n'})
        code, out, err = run(self.root)
        self.assertEqual(code, 2)
        self.assertIn('no table with a "folder" and a "floor" column', err)
        self.assertEqual(out, [])


if __name__ == '__main__':
    unittest.main()
