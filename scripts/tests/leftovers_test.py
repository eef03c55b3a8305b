#!/usr/bin/env python3
"""What scripts/test reports a test run left behind (lib.sh's
rvn_leftovers_start and rvn_leftovers_report), run by bash over a shared
folder of the test's own: a clean run removes its folder and says nothing;
entries left in the run's folder fail it, listed, and stay there; entries
made in the shared folder fail it too unless another test run was at work,
when they are listed as possibly its own; what a failed try said it kept
is moved out of the way without failing it; the tests that failed or timed
out are named beside what the run left. Where the kernel tells who made an
entry of the shared folder (entry-makers, as root), an entry the run made
fails it even while another run is at work, and one another program made
is listed as that program's. The finder of other runs sees a ctest that the
shell did not start, and a program it did not start begun since the run
began.
"""
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

# The clone the scripts come from.
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# The run as scripts/test makes it, the tests' work given as shell commands
# ($run is their folder, $shared the shared one, $out CTest's output);
# "other" makes the finder of other runs say yes.
SCRIPT = r"""
source "$1/scripts/lib.sh"
shared=$2 work=$3 other=$4 state=$5 makers=$6
[ "$makers" = 1 ] || rvn_entry_makers=false
if [ "$other" = 1 ]; then rvn_other_run_seen() { return 0; }; else rvn_other_run_seen() { return 1; }; fi
rvn_leftovers_start "$state" "$shared"
run=$rvn_run_tmp out=$state.out
echo "run=$run"
: >"$out"
eval "$work"
rvn_leftovers_report "$out"
"""


class LeftoversTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="leftovers_test_")

    def tearDown(self):
        shutil.rmtree(self.temp, ignore_errors=True)

    def run_script(self, name, work, other=False, makers=False):
        """The run over a shared folder of its own holding one folder from
        before; its status, its folder, the shared folder and its lines."""
        shared = os.path.join(self.temp, name.replace(" ", "-"))
        os.makedirs(os.path.join(shared, "there-before"))
        self.state = shared + ".state"
        proc = subprocess.run(["bash", "-c", SCRIPT, "leftovers", ROOT, shared, work, "1" if other else "0",
                               self.state, "1" if makers else "0"], capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.stderr, "")
        lines = proc.stdout.splitlines()
        self.assertTrue(os.path.isdir(os.path.join(shared, "there-before")))
        return proc.returncode, lines[0][len("run="):], shared, lines[1:]

    def test_reports(self):
        cases = [
            ("clean", "mkdir $run/made && rmdir $run/made", False, 0, False, []),
            ("left in the run's folder", "mkdir -p $run/home.x/logs && echo hi >$run/cipher.bin", False, 1, True, [
                "leftovers: the tests left 2 entries in their temporary folder {run} (kept there):",
                "    cipher.bin (regular file, 3 bytes)",
                "    home.x/ (a folder holding 1 entry)",
            ]),
            ("made in the shared folder", "mkdir $shared/escaped.1", False, 1, False, [
                "leftovers: the tests made 1 entry in {shared}, outside their temporary folder:",
                "    escaped.1/ (a folder holding 0 entries)",
            ]),
            ("made there while another run was at work", ": >$shared/maybe", True, 0, False, [
                "leftovers: 1 entry appeared in {shared} while the tests ran, outside their temporary folder; "
                "another test run or program on this machine was at work too, so they may be its own:",
                "    maybe (regular empty file, 0 bytes)",
            ]),
            # A test program that died before it removed its home.
            ("left after failed tests",
             "mkdir -p $run/oxbase-test-Ab12/logs; printf 'The following tests FAILED:\\n\\t  7 - base_misc.Crash "
             "(SEGFAULT)\\n\\t 12 - rvnvid.video_panel (Timeout)\\nErrors while running CTest\\n' >>$out",
             False, 1, True, [
                 "leftovers: after 2 failed or timed-out tests (base_misc.Crash (SEGFAULT), rvnvid.video_panel "
                 "(Timeout)), the tests left 1 entry in their temporary folder {run} (kept there):",
                 "    oxbase-test-Ab12/ (a folder holding 1 entry)",
             ]),
            # A try that failed and said so in CTest's output; a line that
            # names a path elsewhere moves nothing.
            ("kept by a failed try",
             "mkdir -p $run/dmg.1/x; echo \"case 3: kept $run/dmg.1\" >>$out; echo \"kept /elsewhere/y\" >>$out",
             False, 0, False, [
                 "leftovers: 1 entry that failed tries kept for a look, moved to {state}/kept:",
                 "    dmg.1/ (a folder holding 1 entry)",
             ]),
        ]
        for name, work, other, status, kept, want in cases:
            with self.subTest(name):
                got, run, shared, lines = self.run_script(name, work, other)
                self.assertEqual(os.path.dirname(run), shared)
                self.assertEqual(lines, [w.format(run=run, shared=shared, state=self.state) for w in want])
                self.assertEqual(got, status)
                # A folder with something in it is kept for a look.
                self.assertEqual(os.path.isdir(run), kept)
        self.assertTrue(os.path.isdir(os.path.join(self.state, "kept", "dmg.1", "x")))

    def test_makers(self):
        # What the run makes in the shared folder fails it though another
        # run is at work; what a program outside the run (this one, the
        # run's parent) makes meanwhile is listed as that program's. Where
        # the kernel will not tell (not root), the rule of other runs holds.
        probe = subprocess.Popen([os.path.join(ROOT, "scripts", "entry-makers"), str(os.getpid()), "X=y",
                                  os.devnull, self.temp], stdout=subprocess.PIPE, text=True)
        available = probe.stdout.readline().startswith("ready")
        probe.kill()
        probe.wait()
        probe.stdout.close()
        go, done = os.path.join(self.temp, "go"), os.path.join(self.temp, "done")
        os.mkfifo(go)
        os.mkfifo(done)
        shared = os.path.join(self.temp, "makers")

        def outside():
            with open(go) as f:
                f.read()
            open(os.path.join(shared, "theirs"), "w").close()
            with open(done, "w") as f:
                f.write("made\n")

        helper = threading.Thread(target=outside)
        helper.start()
        work = f"mkdir $shared/ours.d; echo go >{go}; read -r line <{done}"
        status, run, _, lines = self.run_script("makers", work, other=True, makers=True)
        helper.join(60)
        lines = [re.sub(r"\(\d+\)$", "(PID)", line) for line in lines]
        # mkdir may end before its name can be read; it is still the run's.
        lines = [line.replace("made by a program that ended (PID)", "made by mkdir (PID)") if "ours.d/" in line
                 else line for line in lines]
        if not available:
            self.assertEqual(status, 0)
            self.assertEqual(lines[0], f"leftovers: 2 entries appeared in {shared} while the tests ran, outside their "
                             "temporary folder; another test run or program on this machine was at work too, so they "
                             "may be its own:")
            return
        self.assertEqual(lines, [
            f"leftovers: the tests made 1 entry in {shared}, outside their temporary folder:",
            "    ours.d/ (a folder holding 0 entries), made by mkdir (PID)",
            f"leftovers: 1 entry appeared in {shared} while the tests ran, made by programs outside the run:",
            f"    theirs (regular empty file, 0 bytes), made by {self.program()} (PID)",
        ])
        self.assertEqual(status, 1)
        self.assertFalse(os.path.exists(run))

    @staticmethod
    def program():
        with open("/proc/self/comm") as f:
            return f.read().strip()

    def test_other_runs(self):
        # A ctest that the asking shell did not start is another run.
        ctest = os.path.join(self.temp, "ctest")
        shutil.copy(shutil.which("sleep"), ctest)
        other = subprocess.Popen([ctest, "30"])
        try:
            proc = subprocess.run(["bash", "-c", 'source "$1/scripts/lib.sh"; rvn_other_run_seen', "finder",
                                   ROOT], capture_output=True, text=True, timeout=60)
            self.assertEqual(proc.returncode, 0, proc.stderr)
        finally:
            other.kill()
            other.wait()

    def test_other_programs(self):
        # A program that the asking shell did not start, begun since the
        # time asked about, is at work beside the tests; none begins after
        # a time to come.
        since = int(time.time()) - 1
        other = subprocess.Popen(["sleep", "30"])
        try:
            for start, seen in ((since, 0), (since + 3600, 1)):
                proc = subprocess.run(["bash", "-c", 'source "$1/scripts/lib.sh"; rvn_other_program_seen "$2"',
                                       "finder", ROOT, str(start)], capture_output=True, text=True, timeout=60)
                self.assertEqual((proc.returncode, proc.stderr), (seen, ""), start)
        finally:
            other.kill()
            other.wait()


if __name__ == "__main__":
    unittest.main(verbosity=2)
