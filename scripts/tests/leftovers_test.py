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
is listed as that program's, also where its pid was given again to a
process of the run before the entry was looked at. The finder of other runs sees a ctest that the
shell did not start, and a program it did not start begun since the run
began.
"""
import importlib.machinery
import importlib.util
import os
import re
import struct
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


def load_entry_makers():
    path = os.path.join(ROOT, "scripts", "entry-makers")
    loader = importlib.machinery.SourceFileLoader("entry_makers", path)
    spec = importlib.util.spec_from_loader("entry_makers", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


class MakersVerdictTest(unittest.TestCase):
    """entry-makers' judgement of who made an entry, from process events
    made up here and a /proc that tells of whoever holds the pid now."""

    RUN, OTHER_RUN, MARK = 1000, 2000, b"TMPDIR=/tmp/rvn-test.ours"

    def setUp(self):
        self.em = load_entry_makers()

    def message(self, what, stamp, detail):
        em = self.em
        body = em.PROC_EVENT.pack(what, 0, stamp) + detail
        cn = em.CN_MSG.pack(em.CN_IDX_PROC, em.CN_VAL_PROC, 0, 0, len(body), 0)
        return em.NLMSG.pack(em.NLMSG.size + len(cn) + len(body), em.NLMSG_DONE, 0, 0, 0) + cn + body

    def processes(self, lives):
        """lives: (pid, parent, forked at, ended at or None), each forked,
        run and ended in the kernel's messages, some in one datagram."""
        em = self.em
        messages = []
        for pid, parent, forked, ended in lives:
            messages.append((forked, self.message(em.PROC_EVENT_FORK, forked, em.FORK.pack(parent, parent, pid, pid))))
            messages.append((forked, self.message(em.PROC_EVENT_EXEC, forked, struct.pack("=II", pid, pid))))
            if ended is not None:
                messages.append((ended, self.message(em.PROC_EVENT_EXIT, ended, struct.pack("=IIIIII", pid, pid,
                                                                                              0, 17, parent, parent))))
        processes = em.Processes()
        messages.sort(key=lambda m: m[0])
        processes.event(b"".join(m[1] for m in messages[:2]))
        for _, m in messages[2:]:
            processes.event(m)
        return processes

    def test_verdicts(self):
        run, other = self.RUN, self.OTHER_RUN
        cases = [
            # Another run's mktemp ended and its pid went to a process of
            # this run, which /proc now shows with the run's mark.
            ("maker ended, pid given to the run", [(3000, other, 10, 20), (3000, run, 30, None)], 3000, None, 40,
             "other"),
            ("maker ended, pid given to the run and ended", [(3000, other, 10, 20), (3000, run, 30, 35)], 3000, None,
             32, "other"),
            ("maker of the run ended", [(4000, run, 5, None), (4001, 4000, 6, 7)], 4001, None, 8, "ours"),
            # A daemon of the run that left its parent, both ended.
            ("left its parent, ended", [(5000, run, 1, 3), (5001, 5000, 2, 4)], 5001, None, 9, "ours"),
            # Its parent's pid was the run's before, another run's when it forked.
            ("parent's pid reused", [(6000, run, 1, 10), (6000, other, 45, None), (6001, 6000, 50, 55)], 6001, None,
             60, "other"),
            ("running maker of the run", [(7000, run, 1, None)], 7000, (b"A=1", run, "sh"), 9, "ours"),
            # A daemon a test started, reparented, its mark in its environment.
            ("running daemon with the mark", [], 7100, (b"A=1\0" + self.MARK + b"\0", 1, "squid"), 9, "ours"),
            ("running program outside", [], 7200, (b"A=1", 1, "cron"), 9, "other"),
            ("ended, never heard of", [], 7300, None, 9, "other"),
        ]
        # What /proc tells of a pid the cases give: a process of this run;
        # of the other run's shell: a child of init.
        fake = {"environ": b"A=1\0" + self.MARK + b"\0", "comm": b"mktemp\n"}

        def read_proc(pid, what):
            if what == "stat":
                return f"{pid} (a (b) c) S {1 if pid == other else run} 0".encode()
            return fake[what]
        self.em.read_proc = read_proc
        for name, lives, pid, alive, now, want in cases:
            with self.subTest(name):
                who, _ = self.em.verdict(self.processes(lives), pid, alive, run, self.MARK, now)
                self.assertEqual(who, want)
        # The name of a program read after it ended may be of a process
        # given its pid since; one read before it ended is its own.
        later = time.monotonic_ns() + 10**12
        for ended, program in ((20, "a program that ended"), (later, "mktemp")):
            with self.subTest(ended=ended):
                processes = self.processes([(4001, run, 6, ended)])
                self.assertEqual(self.em.verdict(processes, 4001, None, run, self.MARK, ended + 1), ("ours", program))

    def test_many_generations(self):
        # A pid given again and again holds a bounded record; its last
        # process is still placed.
        lives = [(3000, self.OTHER_RUN, 10 * n, 10 * n + 5) for n in range(1000)] + [(3000, self.RUN, 10005, 10006)]
        processes = self.processes(lives)
        self.assertLessEqual(len(processes.generations[3000]), self.em.KEPT_GENERATIONS)
        self.assertEqual(self.em.verdict(processes, 3000, None, self.RUN, self.MARK, 10007)[0], "ours")

    def test_seen_alive(self):
        # A process that ended, not yet waited for, still shows in /proc;
        # its pidfd tells it ended.
        child = subprocess.Popen(["sleep", "30"])
        pidfd = os.pidfd_open(child.pid)
        try:
            seen = self.em.seen_alive(child.pid, pidfd)
            self.assertEqual((seen[1], seen[2]), (os.getpid(), "sleep"))
            child.kill()
            os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
            self.assertTrue(os.path.exists(f"/proc/{child.pid}/stat"))
            self.assertIsNone(self.em.seen_alive(child.pid, pidfd))
            self.assertIsNone(self.em.seen_alive(child.pid, self.em.FAN_NOPIDFD))
        finally:
            os.close(pidfd)
            child.kill()
            child.wait()


if __name__ == "__main__":
    unittest.main(verbosity=2)
