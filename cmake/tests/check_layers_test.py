#!/usr/bin/python3
"""Runs cmake/check_layers.py over the four-layer tree beside this file
(configured with the real cmake/LayerMap.cmake), clean and with one include
or link planted at a time.

  check_layers_test.py [--cmake PATH] [--generator NAME] [--c-compiler PATH]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CMAKE_DIR = os.path.dirname(HERE)
SCRIPT = os.path.join(CMAKE_DIR, 'check_layers.py')
OPTIONS = argparse.Namespace(cmake='cmake', generator=None, c_compiler=None)

# name, what is planted (file, text appended to it; a bare header stands
# for an include of it), extra arguments, exit status, the lines expected
# before the summary. A case that plants into a CMake file configures the
# tree again.
CASES = [
    ('clean tree', [], [], 0, []),
    ('upward and undeclared', [('low/Low.c', 'high/High.h')], [], 1,
     ['low/Low.c:3: includes high/High.h (low → high): undeclared upward']),
    ('sideways and undeclared', [('left/Left.c', 'right/Right.h')], [], 1,
     ['left/Left.c:3: includes right/Right.h (left → right): undeclared sideways']),
    ('a test above its floor, linked', [('left/tests/Left_test.c', 'high/High.h')], [], 1,
     ['left/tests/Left_test.c:4: includes high/High.h (left_tests → high): upward']),
    ('library code reaching into tests', [('right/Right.c', 'left/tests/LeftDouble.h')], [], 1,
     ['right/Right.c:4: includes left/tests/LeftDouble.h (right → tests of left): '
      'test code sideways']),
    ('library code reaching a build helper', [('high/High.c', 'helpers/Paths.h')], [], 1,
     ['high/High.c:3: includes helpers/Paths.h (high → (no library)): build helper']),
    ('reached through a link in a circle: the include passes, the link is not named',
     [('left/RingA.c', 'low/Low.h')], [], 1,
     ['CMakeLists.txt:14: does not link low (ring_a → low): undeclared link']),
    ('a load names only what it loads', [('high/Loader.c', 'right/Right.h')], [], 1,
     ['high/Loader.c:4: includes right/Right.h (high_loader → right): undeclared']),
    ('--only keeps one folder', [('low/Low.c', 'high/High.h')], ['--only', 'left/'], 0, []),
    ('a program the tree does not build, held to its own links',
     [('low/bench/Low_bench.c', 'left/Left.h')], [], 1,
     ['low/bench/Low_bench.c:3: includes left/Left.h (low_bench → left): undeclared upward']),
    # Includes judged by their normalised paths.
    ('a path through another folder', [('low/Low.c', 'left/../high/High.h')], [], 1,
     ['low/Low.c:3: includes high/High.h (low → high): undeclared upward']),
    ('a path up from beside the includer', [('low/Low.c', '../high/High.h')], [], 1,
     ['low/Low.c:3: includes high/High.h (low → high): undeclared upward']),
    ('a path that stays in its folder', [('low/Low.c', 'low/./../low/LowTypes.h')], [], 0, []),
    # Includes of a macro.
    ('a macro the code defines',
     [('low/Low.c', '#define LOW_HIGH "high/High.h"\n#include LOW_HIGH\n')], [], 1,
     ['low/Low.c:4: includes LOW_HIGH (low → a macro of the tree): macro include']),
    ('a macro the build defines',
     [('CMakeLists.txt', 'target_compile_definitions(low PRIVATE LOW_HIGH="high/High.h")\n'),
      ('low/Low.c', '#include LOW_HIGH\n')], [], 1,
     ['low/Low.c:3: includes LOW_HIGH (low → a macro of the tree): macro include']),
    ('a macro of a system header', [('low/Low.c', '#include <ft2build.h>\n#include FT_FREETYPE_H\n')],
     [], 0, []),
    # Links.
    ('an upward link, called through a declaration',
     [('CMakeLists.txt', 'target_link_libraries(low PUBLIC right)\n'),
      ('low/Low.c', 'int RightValue(void);\nint LowRight(void) { return RightValue(); }\n')],
     [], 1, ['CMakeLists.txt:31: links right (low → right): unused link upward link']),
    ('a sideways link, used',
     [('CMakeLists.txt', 'target_link_libraries(left PUBLIC right)\n'),
      ('left/Left.c', 'right/Right.h')], [], 1,
     ['CMakeLists.txt:31: links right (left → right): sideways link',
      'left/Left.c:3: includes right/Right.h (left → right): sideways']),
    ('a link nothing includes', [('CMakeLists.txt', 'target_link_libraries(high PUBLIC ring_a)\n')],
     [], 1, ['CMakeLists.txt:31: links ring_a (high → ring_a): unused link']),
    ('reached, not named', [('high/High.c', 'low/Low.h')], [], 1,
     ['CMakeLists.txt:17: does not link low (high → low): undeclared link']),
    ('a link given by another folder',
     [('right/CMakeLists.txt', '# A link given to a target of another folder.\n'
       'target_link_libraries(high PUBLIC right)\n')], [], 1,
     ['right/CMakeLists.txt:4: gives high a link to right (high → right): '
      'link from another folder']),
]


def run(root, *args):
    result = subprocess.run([sys.executable, SCRIPT, '--root', root,
                             '--build', os.path.join(root, 'build'), *args],
                            capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout.splitlines(), result.stderr


class CheckLayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix='check_layers_')
        cls.root = os.path.join(cls.temp, 'tree')
        shutil.copytree(os.path.join(HERE, 'layers'), cls.root)
        try:
            cls.configure()
        except RuntimeError:
            shutil.rmtree(cls.temp)
            raise

    @classmethod
    def configure(cls):
        command = [OPTIONS.cmake, '-S', cls.root, '-B', os.path.join(cls.root, 'build'),
                   f'-DRVN_CMAKE_DIR={CMAKE_DIR}']
        if OPTIONS.generator:
            command += ['-G', OPTIONS.generator]
        if OPTIONS.c_compiler:
            command.append(f'-DCMAKE_C_COMPILER={OPTIONS.c_compiler}')
        configured = subprocess.run(command, capture_output=True, text=True, timeout=120)
        if configured.returncode != 0:
            raise RuntimeError('configuring the layer tree failed:\n' + configured.stdout
                               + configured.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp)

    def test_planted_includes_and_links(self):
        for name, plants, args, status, lines in CASES:
            with self.subTest(name):
                originals = {}
                try:
                    for path, text in plants:
                        full = os.path.join(self.root, path)
                        if full not in originals:
                            with open(full) as f:
                                originals[full] = f.read()
                        with open(full, 'a') as f:
                            f.write(text if '\n' in text else f'#include "{text}"\n')
                    cmake = any(p.endswith('CMakeLists.txt') for p, _ in plants)
                    if cmake:
                        self.configure()
                    code, out, err = run(self.root, *args)
                finally:
                    for full, text in originals.items():
                        with open(full, 'w') as f:
                            f.write(text)
                    if originals and cmake:
                        self.configure()
                self.assertEqual(err, '')
                self.assertEqual(code, status, '\n'.join(out))
                self.assertEqual(out[:-1], lines)
                self.assertTrue(out[-1].startswith(f'check_layers: {len(lines)} violations'),
                                out[-1])

    def test_inputs_that_cannot_be_read(self):
        readme = os.path.join(self.temp, 'README.md')
        with open(readme, 'w') as f:
            f.write('| folder | what it holds |\n|---|---|\n| [`low/`](low/) | the bottom |\n')
        cases = [
            ('no floor column', ['--readme', readme], 'no table with a "folder" and a "floor" column'),
            ('no layer map', ['--build', self.temp], 'layers.tsv'),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                code, out, err = run(self.root, *args)
                self.assertEqual(code, 2)
                self.assertIn(message, err)
                self.assertEqual(out, [])


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--cmake', default='cmake')
    parser.add_argument('--generator')
    parser.add_argument('--c-compiler')
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
