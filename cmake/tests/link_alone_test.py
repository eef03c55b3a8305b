#!/usr/bin/python3
"""Builds the small tree of linkalone/ beside this file with the real
cmake/LinkAlone.cmake and runs its link-alone entries: a library that
declares what it calls links alone, one that does not fails naming the
symbol, a library whose programs bring what it calls links with that, and a
library on the pending list is linked but its entry is disabled.

  link_alone_test.py [--cmake PATH] [--ctest PATH] [--generator NAME] [--c-compiler PATH] [--cxx-compiler PATH]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CMAKE_DIR = os.path.dirname(HERE)
OPTIONS = argparse.Namespace(cmake='cmake', ctest='ctest', generator=None, c_compiler=None,
                             cxx_compiler=None)


class LinkAloneTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix='link_alone_')
        cls.build = os.path.join(cls.temp, 'build')
        command = [OPTIONS.cmake, '-S', os.path.join(HERE, 'linkalone'), '-B', cls.build,
                   f'-DRVN_CMAKE_DIR={CMAKE_DIR}']
        if OPTIONS.generator:
            command += ['-G', OPTIONS.generator]
        if OPTIONS.c_compiler:
            command.append(f'-DCMAKE_C_COMPILER={OPTIONS.c_compiler}')
        if OPTIONS.cxx_compiler:
            command.append(f'-DCMAKE_CXX_COMPILER={OPTIONS.cxx_compiler}')
        for step in (command, [OPTIONS.cmake, '--build', cls.build]):
            done = subprocess.run(step, capture_output=True, text=True, timeout=120)
            if done.returncode != 0:
                shutil.rmtree(cls.temp)
                raise RuntimeError(f'{" ".join(step)} failed:\n{done.stdout}{done.stderr}')

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp)

    def ctest(self, *args):
        return subprocess.run([OPTIONS.ctest, '--test-dir', self.build, *args],
                              capture_output=True, text=True, timeout=120)

    def test_entries(self):
        cases = [
            ('declared', 'good', 0, 'good links alone'),
            ('undeclared', 'bad', 8, 'LowValue  (needed by'),
            ('brought by its programs', 'kit', 0, 'kit links alone'),
        ]
        for name, library, status, text in cases:
            with self.subTest(name):
                done = self.ctest('-V', '-R', f'^layers\\.link_alone\\.{library}$')
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                self.assertIn(text, done.stdout)

    def test_pending_library_is_linked_and_its_entry_disabled(self):
        listed = json.loads(self.ctest('-N', '--show-only=json-v1').stdout)
        disabled = {t['name'] for t in listed['tests']
                    for p in t.get('properties', []) if p['name'] == 'DISABLED' and p['value']}
        self.assertEqual(disabled, {'layers.link_alone.later'})
        with open(os.path.join(self.build, 'link-alone', 'later.txt')) as f:
            self.assertNotEqual(f.readline().strip(), 'status 0')


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    for option in ('--cmake', '--ctest', '--generator', '--c-compiler', '--cxx-compiler'):
        parser.add_argument(option)
    parsed, rest = parser.parse_known_args()
    for key, value in vars(parsed).items():
        if value:
            setattr(OPTIONS, key, value)
    unittest.main(argv=[sys.argv[0]] + rest)
