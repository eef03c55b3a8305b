#!/usr/bin/python3
"""Runs cmake/check_layers.py over the four-layer tree beside this file
(configured with the real cmake/LayerMap.cmake), clean and with one include
planted at a time.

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

# name, file, the include appended to it, extra arguments, exit status, the
# lines expected before the summary.
CASES = [
    ('clean tree', None, None, [], 0, []),
    ('upward and undeclared', 'low/Low.c', 'high/High.h', [], 1,
     ['low/Low.c:3: includes high/High.h (low → high): undeclared upward']),
    ('sideways and undeclared', 'left/Left.c', 'right/Right.h', [], 1,
     ['left/Left.c:3: includes right/Right.h (left → right): undeclared sideways']),
    ('a test above its floor, linked', 'left/tests/Left_test.c', 'high/High.h', [], 1,
     ['left/tests/Left_test.c:4: includes high/High.h (left_tests → high): upward']),
    ('library code reaching into tests', 'right/Right.c', 'left/tests/LeftDouble.h', [], 1,
     ['right/Right.c:4: includes left/tests/LeftDouble.h (right → tests of left): '
      'test code sideways']),
    ('library code reaching a build helper', 'high/High.c', 'helpers/Paths.h', [], 1,
     ['high/High.c:3: includes helpers/Paths.h (high → (no library)): build helper']),
    ('reached through a link in a circle', 'left/RingA.c', 'low/Low.h', [], 0, []),
    ('a load names only what it loads', 'high/Loader.c', 'right/Right.h', [], 1,
     ['high/Loader.c:4: includes right/Right.h (high_loader → right): undeclared']),
    ('reached, not named: passes, listed by --deps', 'high/High.c', 'low/Low.h', ['--deps'], 0,
     ['', 'links that differ from the includes:',
      '  high (high): missing low; unused -; linked by other folders right']),
    ('--only keeps one folder', 'low/Low.c', 'high/High.h', ['--only', 'left/'], 0, []),
    ('a program the tree does not build, held to its own links', 'low/bench/Low_bench.c',
     'left/Left.h', [], 1,
     ['low/bench/Low_bench.c:3: includes left/Left.h (low_bench → left): undeclared upward']),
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
        command = [OPTIONS.cmake, '-S', cls.root, '-B', os.path.join(cls.root, 'build'),
                   f'-DRVN_CMAKE_DIR={CMAKE_DIR}']
        if OPTIONS.generator:
            command += ['-G', OPTIONS.generator]
        if OPTIONS.c_compiler:
            command.append(f'-DCMAKE_C_COMPILER={OPTIONS.c_compiler}')
        configured = subprocess.run(command, capture_output=True, text=True, timeout=120)
        if configured.returncode != 0:
            shutil.rmtree(cls.temp)
            raise RuntimeError('configuring the layer tree failed:\n' + configured.stdout
                               + configured.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp)

    def test_planted_includes(self):
        for name, path, header, args, status, lines in CASES:
            with self.subTest(name):
                original = None
                if path:
                    full = os.path.join(self.root, path)
                    with open(full) as f:
                        original = f.read()
                    with open(full, 'a') as f:
                        f.write(f'#include "{header}"\n')
                try:
                    code, out, err = run(self.root, *args)
                finally:
                    if original is not None:
                        with open(full, 'w') as f:
                            f.write(original)
                self.assertEqual(err, '')
                self.assertEqual(code, status, '\n'.join(out))
                self.assertEqual(out[:-1], lines)
                self.assertTrue(out[-1].startswith(f'check_layers: {len([l for l in lines if ": includes" in l])} violations'),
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
