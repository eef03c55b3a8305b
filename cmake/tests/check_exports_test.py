#!/usr/bin/python3
"""Runs cmake/check_exports.py over a small shared library linked with a
version script, clean and with one line of the script planted or changed at
a time: the library is linked with the planted script, as a build would link
it, and the check must name what the linker left out or let through.

  check_exports_test.py [--cxx-compiler PATH]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), 'check_exports.py')
OPTIONS = argparse.Namespace(cxx_compiler='c++')

# Entry points in C and C++, a class, a constant, a hidden helper and a
# visible function the script does not name.
SOURCE = r'''
#define KIT_EXPORT __attribute__((visibility("default")))
extern "C" KIT_EXPORT int KitOpen() { return 1; }
extern "C" KIT_EXPORT int KitClose() { return 0; }
extern "C" int KitHelper() { return 2; }
extern "C" KIT_EXPORT int KitExtra() { return 3; }
KIT_EXPORT extern const int KIT_SIZE;
const int KIT_SIZE = 300;
namespace kit { KIT_EXPORT int Count(int n) { return n + 1; } }
class KIT_EXPORT CKit {
public:
    virtual ~CKit();
    virtual int Size() const;
};
CKit::~CKit() = default;
int CKit::Size() const { return KIT_SIZE; }
'''

CLEAN = '''/* The kit's entry points. */
{
  global:
    KitOpen;
    KitClose;
    KIT_SIZE;
    extern "C++" {
      "kit::Count(int)";
      CKit::*;
      "vtable for CKit";
      "typeinfo for CKit";
      "typeinfo name for CKit";
    };
  local:
    *;
};
'''

# name, (text replaced, its replacement) in the clean script, exit status,
# the line expected after the library's path.
CASES = [
    ('clean script', None, 0, 'exports its 11 names'),
    ('a plain name no symbol has', ('KitClose;', 'KitClose;\n    KitReopen;'), 1,
     'missing: KitReopen'),
    ('a hidden function named', ('KitClose;', 'KitClose;\n    KitHelper;'), 1,
     'missing: KitHelper'),
    ('a C++ name no function has', ('"kit::Count(int)";', '"kit::Count(int)";\n      "kit::Count(long)";'),
     1, 'missing: C++ name kit::Count(long)'),
    ('a C++ pattern that matches nothing', ('CKit::*;', 'CKit::*;\n      CKits::*;'), 1,
     'missing: C++ names CKits::*'),
    ('a quoted name is not a pattern', ('"kit::Count(int)";', '"kit::Count(*)";'), 1,
     'missing: C++ name kit::Count(*)'),
    ('without local, what the script does not name comes out', ('  local:\n    *;\n', ''), 1,
     'unexpected (1): KitExtra'),
]


def check(library, *args):
    result = subprocess.run([sys.executable, SCRIPT, library, *args],
                            capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout.splitlines(), result.stderr


class CheckExportsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix='check_exports_')
        source = os.path.join(cls.temp, 'kit.cpp')
        with open(source, 'w') as f:
            f.write(SOURCE)
        cls.object = os.path.join(cls.temp, 'kit.o')
        subprocess.run([OPTIONS.cxx_compiler, '-c', '-fPIC', '-fvisibility=hidden', source,
                        '-o', cls.object], check=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp)

    def link(self, script_text):
        script = os.path.join(self.temp, 'kit.map')
        with open(script, 'w') as f:
            f.write(script_text)
        library = os.path.join(self.temp, 'libkit.so')
        subprocess.run([OPTIONS.cxx_compiler, '-shared', self.object, '-o', library,
                        '-Wl,--version-script=' + script], check=True, timeout=120)
        return library, script

    def test_planted_lines(self):
        for name, change, status, line in CASES:
            with self.subTest(name):
                text = CLEAN
                if change:
                    self.assertIn(change[0], text)
                    text = text.replace(change[0], change[1], 1)
                library, script = self.link(text)
                code, out, err = check(library, '--map', script)
                self.assertEqual(err, '')
                self.assertEqual(code, status, '\n'.join(out))
                self.assertIn('%s %s' % (library, line) if status else 'ok: %s %s' % (library, line),
                              out)

    def test_names_given_as_arguments(self):
        library, _ = self.link(CLEAN)
        cases = [
            ('the plain names', ['KitOpen', 'KitClose', 'KIT_SIZE'], 1, 'unexpected (8): '),
            ('a name too many', ['KitOpen', 'KitGone'], 1, 'missing: KitGone'),
        ]
        for name, names, status, start in cases:
            with self.subTest(name):
                code, out, _ = check(library, *names)
                self.assertEqual(code, status)
                self.assertTrue(any(l.startswith('%s %s' % (library, start)) for l in out), out)

    def test_a_script_without_global_section(self):
        library, script = self.link(CLEAN)
        with open(script, 'w') as f:
            f.write('{ local: *; };\n')
        code, _, err = check(library, '--map', script)
        self.assertEqual(code, 1)
        self.assertIn('no global section', err)


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--cxx-compiler', default='c++')
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
