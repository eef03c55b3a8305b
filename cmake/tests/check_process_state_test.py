#!/usr/bin/python3
"""Runs cmake/check_process_state.py over a small tree of three floors that
it writes itself, clean and with one fault planted at a time: a setter or a
slot filled from a higher floor, a header with a side effect at static
initialisation, a class name two folders define in one namespace (a name
in two namespaces passes), process-wide state that
its folder's README does not list; and the same code where the README lists
what it must.

  check_process_state_test.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(os.path.dirname(HERE), 'check_process_state.py')

README = """# A tree of three floors

| folder | floor | what it holds |
|---|---|---|
| `low/` | 0 | the bottom |
| `mid/` | 1 | over it |
| `top/` | 2 | over both |
| `helpers/` | - | build helpers |
"""


def folder_readme(title, listed=''):
    return (f'# `{title}/`\n\n## What it holds\n\nCode.\n\n## Floor and what it may include\n\n'
            f'Floor 0.\n\n## Settings\n\nNone.\n\n## Tests\n\nNo tests.\n\n'
            f'## Process-wide state\n\n{listed}')


# The clean tree: a clock handed in through the object that uses it, state
# that each README lists, constants, the names a typedef gives a class body
# (`} NAME, *PNAME;` declares types, not pointers), references to constants,
# functions' declarations, function-local statics and test code.
FILES = {
    'README.md': README,
    'low/README.md': folder_readme('low', '- `g_nOpened`: files opened, for the trace.\n'
                                          '- `CLow::s_nCount`: live objects.\n'),
    'low/Low.h': ('#pragma once\n'
                  'typedef unsigned (*PFN_TICK)();\n'
                  'class ILowClock { public: virtual unsigned Now() = 0; };\n'
                  'class CLow {\npublic:\n    explicit CLow(ILowClock& clock);\n'
                  '    static void SetName(const char* name);\n'
                  '    static int s_nCount;\n    static const int kMax = 4;\n'
                  '    void SetClock(PFN_TICK pfn);\n};\n'
                  'extern int g_nOpened;\n'
                  'void LowSetTraceLevel(int nLevel);\n'
                  'constexpr int kLowSize = 16;\n'
                  'const char* const kLowName = "low";\n'
                  'inline int LowTwice(int n) { static int s_nCalls; ++s_nCalls; return 2 * n; }\n'),
    'low/Low.cpp': ('#include "low/Low.h"\n'
                    'int g_nOpened = 0;\nint CLow::s_nCount = 0;\n'
                    'namespace {\nconst unsigned kTable[] = {1, 2, 3};\nstruct Cursor { int n; };\n}\n'
                    'static const int kLocal = 3;\n'),
    'low/LowTypes.h': ('#pragma once\n'
                       'typedef struct tagLowPair {\n    int a;\n} LowPair, *PLowPair;\n'
                       'typedef enum { kLowA, kLowB } LowKind, *PLowKind;\n'
                       'typedef struct {\n    struct { int n; } inner;\n} * PLowNest;\n'
                       'const struct { int n; } kLowOrigin = {0};\n'
                       'int LowCount(const char* psz, int n = 0);\n'
                       'void LowFill(int a[4], std::array<int, 2> b, CLow& low);\n'
                       'const CLow kLowDefault(nullptr, 3);\n'
                       'extern "C" int (*LowCloseHook(int, int (*)(int)))(int);\n'
                       'extern const int (&kLowRow)[4];\n'
                       'const CLow& kLowRef = kLowDefault;\nCLow const& kLowSame = kLowDefault;\n'),
    'mid/README.md': folder_readme('mid'),
    'mid/Mid.h': ('#pragma once\n#include "low/Low.h"\n'
                  'class CMid : public CLow {\npublic:\n    using CLow::CLow;\n};\n'),
    'mid/Mid.cpp': ('#include "mid/Mid.h"\n'
                    'void MidStart() { CLow::SetName("mid"); LowSetTraceLevel(2); }\n'
                    'namespace {\nstruct Cursor { int m; };\n}\n'),
    'top/README.md': folder_readme('top'),
    'top/Top.cpp': ('#include "mid/Mid.h"\n'
                    'void TopRun(CMid& mid, PFN_TICK pfn) { mid.SetClock(pfn); }\n'),
    'top/tests/Top_test.cpp': 'int g_nTestRuns = 0;\nclass CLow { int n; };\n',
    'helpers/Helper.h': '#pragma once\nint g_nHelperState = 0;\n',
}

# name, what is planted (file, text appended), the README lines added
# (folder, text), the lines expected before the summary.
CASES = [
    ('clean tree', [], [], []),
    ('a static setter of a function, called from a floor up',
     [('low/Low.h', 'class CLowHooks {\npublic:\n    static void SetTickSource(PFN_TICK pfn);\n};\n'),
      ('top/Top.cpp', 'void TopHook(PFN_TICK pfn) { CLowHooks::SetTickSource(pfn); }\n')], [],
     ['top/Top.cpp:3: calls CLowHooks::SetTickSource (low/ 0, low/Low.h:19) from floor 2, and '
      'low/README.md does not list it under "Process-wide state"']),
    ('a free setter of an interface, called from a floor up',
     [('low/Low.h', 'void LowInstallClock(ILowClock* pClock);\n'),
      ('mid/Mid.cpp', 'void MidClock(ILowClock* p) { LowInstallClock(p); }\n')], [],
     ['mid/Mid.cpp:6: calls LowInstallClock (low/ 0, low/Low.h:17) from floor 1, and '
      'low/README.md does not list it under "Process-wide state"']),
    ('a setter whose prefix ends in a capital, called from a floor up',
     [('low/Low.h', 'void PDSetTickSource(PFN_TICK pfn);\n'),
      ('mid/Mid.cpp', 'void MidTick(PFN_TICK p) { PDSetTickSource(p); }\n')], [],
     ['mid/Mid.cpp:6: calls PDSetTickSource (low/ 0, low/Low.h:17) from floor 1, and '
      'low/README.md does not list it under "Process-wide state"']),
    ('a setter a floor up, listed with its reason',
     [('low/Low.h', 'void LowInstallClock(ILowClock* pClock);\n'),
      ('mid/Mid.cpp', 'void MidClock(ILowClock* p) { LowInstallClock(p); }\n')],
     [('low', '- `LowInstallClock`: the C entry point has no context to carry it.\n')], []),
    ('a setter called on its own floor, one of a number from above',
     [('low/Low.h', 'void LowSetClock(PFN_TICK pfn);\n'),
      ('low/Low.cpp', 'unsigned Tick() { return 0; }\nvoid LowStart() { LowSetClock(&Tick); }\n')],
     [], []),
    ('a slot of a header that a floor up assigns',
     [('low/Low.h', 'extern PFN_TICK g_pfLowTick;\n'), ('low/Low.cpp', 'PFN_TICK g_pfLowTick;\n'),
      ('top/Top.cpp', 'void TopTick(PFN_TICK pfn) { g_pfLowTick = pfn; }\n')], [],
     ['low/Low.cpp:9: keeps process-wide state g_pfLowTick, which low/README.md does not list '
      'under "Process-wide state"',
      'low/Low.h:17: keeps process-wide state g_pfLowTick, which low/README.md does not list '
      'under "Process-wide state"',
      'top/Top.cpp:3: assigns g_pfLowTick (low/ 0, low/Low.h:17) from floor 2, and '
      'low/README.md does not list it under "Process-wide state"']),
    ('the slot, listed with its reason',
     [('low/Low.h', 'extern PFN_TICK g_pfLowTick;\n'), ('low/Low.cpp', 'PFN_TICK g_pfLowTick;\n'),
      ('top/Top.cpp', 'void TopTick(PFN_TICK pfn) { g_pfLowTick = pfn; }\n')],
     [('low', '- `g_pfLowTick`: the C entry point has no context to carry it.\n')], []),
    ('a header that fills a slot at static initialisation',
     [('mid/Mid.h', 'unsigned MidTick();\ninline bool g_bMidInstalled = (g_nOpened = 1, true);\n'),
      ('mid/README.md', '- `g_bMidInstalled`: planted.\n')], [],
     ['mid/Mid.h:8: g_bMidInstalled is initialised with a side effect (an assignment or a '
      'setter\'s call) in a header: every unit that includes it runs it']),
    ('a header that calls a setter at static initialisation',
     [('mid/Mid.h', 'static const bool kMidRegistered = (LowSetTraceLevel(1), true);\n')], [],
     ['mid/Mid.h:7: kMidRegistered is initialised with a side effect (an assignment or a '
      'setter\'s call) in a header: every unit that includes it runs it']),
    ('a class name two folders define',
     [('top/Top.h', '#pragma once\nclass CLow {\n    int m;\n};\n')], [],
     ['low/Low.h:4: defines class CLow, which top/Top.h:2 defines too',
      'top/Top.h:2: defines class CLow, which low/Low.h:4 defines too']),
    ('one class name in three namespaces',
     [('low/Low.h', 'namespace aqe {\nclass CResample {\n    int n;\n};\n}\n'),
      ('top/Top.h', '#pragma once\nclass CResample {\n    int m;\n};\nnamespace aqe {\n'
                    'const int kTopRates[] = {8000, 16000};\nnamespace inner {\n'
                    'struct CResample { int k; };\n}\n}\n')], [], []),
    ('a class two folders define in one namespace, spelt two ways',
     [('low/Low.h', 'namespace aqe {\nnamespace inner {\nclass CResample {\n    int n;\n};\n}\n}\n'),
      ('top/Top.h', '#pragma once\nnamespace aqe {\nnamespace {\nstruct CResample { int m; };\n}\n'
                    'struct CFirst { int m; };\n}\nnamespace aqe::inner {\nclass CResample {\n'
                    '    int m;\n};\n}\n')], [],
     ['low/Low.h:19: defines class aqe::inner::CResample, which top/Top.h:9 defines too',
      'top/Top.h:9: defines class aqe::inner::CResample, which low/Low.h:19 defines too']),
    ('a class of a source outside an unnamed namespace',
     [('top/Top.cpp', 'struct CMid { int n; };\n')], [],
     ['mid/Mid.h:3: defines class CMid, which top/Top.cpp:3 defines too',
      'top/Top.cpp:3: defines class CMid, which mid/Mid.h:3 defines too']),
    ('state of every kind that no README lists',
     [('mid/Mid.cpp', 'int g_nMidRuns;\nstatic unsigned s_dwLast = 0;\nconst char* g_pszMidName = "m";\n'
       'namespace {\nint g_nHidden[4] = {0};\n}\nunsigned (*g_pfMidTick)() = nullptr;\n'
       'struct { int n; } g_midCursor[] = {{1}, {2}};\nstruct MidCloser {\n    ~MidCloser();\n} s_midCloser;\n'
       'CMidTrace g_midTrace("mid", 4);\nCMidLink g_midLink(&g_nMidRuns);\n'
       'int& g_rMidRuns = g_nMidRuns;\nstd::vector<const CMid>& g_midList = MidList();\n'),
      ('mid/Mid.h', 'struct CMidState {\n    static inline int s_nLive = 0;\n};\n'
       'extern thread_local int g_nMidDepth;\n'
       'class CMidHidden {\n    int m_n;\n\nprotected:\n    static int s_nHidden;\n};\n')], [],
     ['mid/Mid.cpp:6: keeps process-wide state g_nMidRuns, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:7: keeps process-wide state s_dwLast, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:8: keeps process-wide state g_pszMidName, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:10: keeps process-wide state g_nHidden, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:12: keeps process-wide state g_pfMidTick, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:13: keeps process-wide state g_midCursor, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:16: keeps process-wide state s_midCloser, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:17: keeps process-wide state g_midTrace, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:18: keeps process-wide state g_midLink, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:19: keeps process-wide state g_rMidRuns, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:20: keeps process-wide state g_midList, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.h:8: keeps process-wide state s_nLive, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.h:10: keeps process-wide state g_nMidDepth, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.h:15: keeps process-wide state s_nHidden, which mid/README.md does not list '
      'under "Process-wide state"']),
    ('several declarators in one statement, one a slot a floor up assigns',
     [('mid/Mid.cpp', 'int g_nMidA, *g_pMidB = nullptr,\n    g_aMidC[2] = {1, 2};\n'
       'std::map<int, int> g_midMap, g_midMap2;\nconst int kMidA = 1, kMidB = 2;\n'),
      ('low/Low.h', 'extern int g_nLowX, g_nLowY;\n'),
      ('low/README.md', '- `g_nLowX`: planted.\n'),
      ('top/Top.cpp', 'void TopSet() { g_nLowY = 1; }\n')], [],
     ['low/Low.h:17: keeps process-wide state g_nLowY, which low/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:6: keeps process-wide state g_nMidA, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:6: keeps process-wide state g_pMidB, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:7: keeps process-wide state g_aMidC, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:8: keeps process-wide state g_midMap, which mid/README.md does not list '
      'under "Process-wide state"',
      'mid/Mid.cpp:8: keeps process-wide state g_midMap2, which mid/README.md does not list '
      'under "Process-wide state"',
      'top/Top.cpp:3: assigns g_nLowY (low/ 0, low/Low.h:17) from floor 2, and '
      'low/README.md does not list it under "Process-wide state"']),
    ('the same state, listed',
     [('mid/Mid.cpp', 'int g_nMidRuns;\nstatic unsigned s_dwLast = 0;\n'),
      ('mid/Mid.h', 'struct CMidState {\n    static inline int s_nLive = 0;\n};\n')],
     [('mid', '- `g_nMidRuns`, `s_dwLast` (`Mid.cpp`): the runs.\n'
              '- `CMidState::s_nLive`: live states.\n')], []),
]


class CheckProcessStateTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='check_process_state_test.')
        self.addCleanup(shutil.rmtree, self.root)

    def write(self, files, readme_lines=()):
        shutil.rmtree(self.root)
        os.makedirs(self.root)
        contents = dict(files)
        for folder, text in readme_lines:
            contents[f'{folder}/README.md'] += text
        for path, text in contents.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)

    def run_check(self, *args):
        return subprocess.run([sys.executable, SCRIPT, '--root', self.root, *args],
                              capture_output=True, text=True, timeout=60)

    def test_cases(self):
        for name, planted, readme_lines, expected in CASES:
            with self.subTest(name):
                files = dict(FILES)
                for path, text in planted:
                    files[path] = files.get(path, '') + text
                self.write(files, readme_lines)
                result = self.run_check('--fail')
                lines = result.stdout.splitlines()
                self.assertEqual(lines[:-1], expected, result.stdout + result.stderr)
                self.assertTrue(lines[-1].startswith(f'check_process_state: {len(expected)} findings'),
                                lines[-1])
                self.assertEqual(result.returncode, 1 if expected else 0, result.stdout)

    def test_without_fail_and_only(self):
        files = dict(FILES)
        files['mid/Mid.cpp'] += 'int g_nMidRuns;\n'
        files['top/Top.cpp'] += 'int g_nTopRuns;\n'
        self.write(files)
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(len(result.stdout.splitlines()), 3, result.stdout)
        result = self.run_check('--fail', '--only', 'top/')
        self.assertEqual(result.returncode, 1)
        self.assertEqual([l.split(':')[0] for l in result.stdout.splitlines()[:-1]], ['top/Top.cpp'])

    def test_readme_without_floors(self):
        self.write({'README.md': '# No table\n'})
        result = self.run_check('--fail')
        self.assertEqual(result.returncode, 2)
        self.assertIn('check_process_state:', result.stderr)


if __name__ == '__main__':
    unittest.main()
