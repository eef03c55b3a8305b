#!/usr/bin/env python3
"""The shipped oxconfshell.so as a browser plug-in container loads it: the C
container (oxconf_container) is started from a copy named like a browser
program, in a temporary HOME with a browser profile, and the launcher starts
either the recording stand-in of rvnplay or the real rvnplay from the
install folder. Every run waits for the container's output pipes to close,
which the detached player holds until it ends."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
FAILURE = re.compile(r"^StartRvn ===> (nothing started|fork fail [12]|execl fail)")
LINE = re.compile(r"^\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3} PID = (\d+) TID = \d+\]->(.*)$")


class Launch:
    """One container run: its output, events, the stand-in's record, the
    trace lines it added."""

    def __init__(self, proc, out, err, record, trace):
        self.returncode = proc.returncode
        self.out = out
        self.err = err
        self.record = record
        self.trace = trace
        m = re.search(r"container pid=(\d+)", out)
        self.pid = int(m.group(1)) if m else None
        self.events = re.findall(r"event type=(-?\d+) param=(-?\d+) after=([\d.]+)", out)

    def traced(self, text):
        return [msg for _, msg in self.trace if text in msg]


class LauncherTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="oxconf")
        self.home = os.path.join(self.tmp, "home")
        self.torva = os.path.join(self.tmp, "torva")
        os.makedirs(self.home)
        os.makedirs(self.torva)
        # The day's log exists, so the launcher traces into it.
        self.log = os.path.join(self.torva, time.strftime("trv_audio_%Y%m%d.log"))
        fd = os.open(self.log, os.O_CREAT | os.O_WRONLY, 0o600)
        os.close(fd)
        self.inst = os.path.join(self.home, "apps", "1.0")
        os.makedirs(self.inst)
        self.stub_out = os.path.join(self.tmp, "stub.txt")
        self.player(ARGS.stub)
        self.browser = self.browser_copy("ff", "firefox-bin", extra=["firefox"])

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    @staticmethod
    def failures(run):
        """The run's traced reports of a failed launch."""
        return [msg for _, msg in run.trace if FAILURE.match(msg)]

    def read_param(self, name):
        with open(os.path.join(self.inst, name)) as f:
            return "\n" + f.read()

    def param_files(self):
        return sorted(f for f in os.listdir(self.inst) if f.startswith("torvaparameters.txt"))

    def player(self, program):
        """The install folder's player: a link to the real rvnplay (which
        finds its framework beside its own file), or a copy of another
        program."""
        path = os.path.join(self.inst, "rvnplay")
        if os.path.lexists(path):
            os.unlink(path)
        if program == ARGS.rvnplay:
            os.symlink(program, path)
            return
        shutil.copy(program, path)

    def browser_copy(self, folder, name, extra=()):
        """A copy of the container under a browser program's name, with
        executable files beside it."""
        d = os.path.join(self.tmp, folder)
        os.makedirs(d, exist_ok=True)
        path = os.path.join(d, name)
        shutil.copy(ARGS.container, path)
        for other in extra:
            with open(os.path.join(d, other), "w") as f:
                f.write("#!/bin/sh\n")
            os.chmod(os.path.join(d, other), 0o755)
        return path

    def profile(self, name, pid, prefs):
        d = os.path.join(self.home, ".mozilla", "firefox", name)
        os.makedirs(d)
        os.symlink("127.0.0.1:+%d" % pid, os.path.join(d, "lock"))
        with open(os.path.join(d, "prefs.js"), "w") as f:
            f.write(prefs)

    def run_container(self, params, options=(), home=None, browser=None, lock=None, env=None, torva=None):
        """Runs the container; lock(pid) is called with the container's pid
        before it launches; env adds to its environment; torva is the
        runtime home (the test's own by default)."""
        extra = env or {}
        env = dict(os.environ)
        env.update(extra)
        env["TORVA_MS_HOME"] = torva or self.torva
        env["RVN_STUB_OUT"] = self.stub_out
        if home is None:
            env.pop("HOME", None)
        else:
            env["HOME"] = home
        if os.path.exists(self.stub_out):
            os.unlink(self.stub_out)
        start = os.path.getsize(self.log) if os.path.isfile(self.log) else 0
        argv = [browser or self.browser, ARGS.library, "--go-on-stdin", *options]
        argv += ["%s=%s" % kv for kv in params]
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        if lock:
            lock(proc.pid)
        # The pipes close when the container and the player it started end.
        out, err = proc.communicate("go\n", timeout=60)
        record = None
        if os.path.exists(self.stub_out):
            record = {"argv": [], "file": []}
            in_file = False
            with open(self.stub_out) as f:
                text = f.read()
            for line in text.splitlines():
                if in_file:
                    if line == "end":
                        break
                    record["file"].append(line)
                elif line == "file:":
                    in_file = True
                elif line.startswith("argv="):
                    record["argv"].append(line[5:])
                else:
                    key, _, value = line.partition("=")
                    record[key] = value
        trace = []
        if os.path.isfile(self.log) and not os.path.islink(self.log):
            with open(self.log) as f:
                f.seek(start)
                for line in f.read().splitlines():
                    m = LINE.match(line)
                    if m:
                        trace.append((int(m.group(1)), m.group(2)))
                    else:
                        # A message that held a line end goes on.
                        self.assertTrue(trace, "trace line %r" % line)
                        trace[-1] = (trace[-1][0], trace[-1][1] + "\n" + line)
        run = Launch(proc, out, err, record, trace)
        self.assertEqual(run.returncode, 0, err)
        self.assertNotIn("Sanitizer", err)
        return run

    def expect_one_notice(self, run):
        """One exit notice, param 0: the launcher's work is over, whatever
        became of the player."""
        self.assertEqual(len(run.events), 1, run.out)
        kind, got, after = run.events[0]
        self.assertEqual((kind, got), ("0", "0"))
        # A 20 ms GLib timeout added as the launch returns.
        self.assertGreaterEqual(float(after), 20.0)
        self.assertLess(float(after), 5000.0)

    ROOT = [("HbtProductRoot", "apps"), ("HbtProductVersion", "1.0")]
    MANUAL = ('user_pref("network.proxy.type", 1);\n'
              'user_pref("network.proxy.http", "10.0.0.8");\n'
              'user_pref("network.proxy.http_port", 3128);\n'
              'user_pref("network.proxy.ssl", "tls.example");\n'
              'user_pref("network.proxy.ssl_port", 8443);\n')

    def test_launch_twice(self):
        self.profile("ours.default", os.getpid(), self.MANUAL)
        self.profile("other.default", 999999, 'user_pref("network.proxy.http", "6.6.6.6");\n')
        params = self.ROOT + [("meeting", "4242"),
                              ("note", "x\nproxyhttpip = 6.6.6.6"),
                              ("browserexecname", "/tmp/evil"),
                              ("bad name ", "v"), ("x:na\u00efve", "w")]
        pids = set()
        for _ in range(2):
            run = self.run_container(params, home=self.home)
            self.expect_one_notice(run)
            rec = run.record
            self.assertIsNotNone(rec, run.err)
            pid = int(rec["pid"])
            pids.add(pid)
            param_file = os.path.join(self.inst, "torvaparameters.txt%d" % pid)
            self.assertEqual(rec["argv"], ["rvnplay", "--online", param_file, self.inst])
            self.assertNotEqual(int(rec["ppid"]), run.pid)
            self.assertNotEqual(pid, run.pid)
            self.assertEqual(rec["mode"], "600")
            # Only the standard streams reach the player.
            self.assertEqual(sorted(int(fd) for fd in rec["fds"].split(",")), [0, 1, 2])
            self.assertEqual(rec["file"], [
                "HbtProductRoot = apps", "HbtProductVersion = 1.0", "meeting = 4242", "x:na\u00efve = w",
                "browserexecname = " + os.path.join(self.tmp, "ff", "firefox"),
                "proxyhttpip = 10.0.0.8", "proxyhttpport = 3128",
                "proxyhttpsip = tls.example", "proxyhttpsport = 8443"])
            # The grandchild traced under the player's pid, the rest under the container's.
            self.assertIn((pid, "StartRvn ===> achParamFileName = " + param_file), run.trace)
            self.assertIn((pid, "StartRvn ===> achFilePath = " + self.inst), run.trace)
            self.assertIn((run.pid, "StartRvn ===> wait for child process exit"), run.trace)
            self.assertIn((run.pid, "TimerProc ===> g_pfnEventHandler, XOxConfExit"), run.trace)
            self.assertEqual(len(run.traced("StartRvn ===> child process exit")), 1)
            self.assertTrue(run.traced("browserexecname skipped"))
            self.assertTrue(run.traced("note skipped"))
            self.assertTrue(run.traced("bad name  skipped"))
        self.assertEqual(len(pids), 2)

    def test_real_rvnplay(self):
        # The real player takes what the launcher hands it, reads the file
        # and removes it: a file that names nothing to play is refused, and
        # three launches leave no file behind.
        self.player(ARGS.rvnplay)
        for n in range(3):
            run = self.run_container(self.ROOT + [("meeting", "7")], home=self.home)
            self.expect_one_notice(run)
            self.assertIn("names neither a recording file (recordingfile) nor a server (serveraddress)", run.err)
            self.assertNotIn("usage: rvnplay", run.err)
            self.assertEqual(self.param_files(), [], "after launch %d" % (n + 1))
            self.assertEqual(len(run.traced("StartRvn ===> achShellFileName = " + self.inst + "/rvnplay")), 1)
            self.assertEqual(self.failures(run), [])
        # No player in the install folder: the exec's errno is traced, and
        # the file made for the player stays, named after the failed process.
        os.unlink(os.path.join(self.inst, "rvnplay"))
        run = self.run_container(self.ROOT + [("meeting", "7")], home=self.home)
        self.expect_one_notice(run)
        left = self.param_files()
        self.assertEqual(len(left), 1)
        self.assertIn("\nmeeting = 7\n", self.read_param(left[0]))
        os.unlink(os.path.join(self.inst, left[0]))
        self.assertEqual(self.failures(run), ["StartRvn ===> execl fail, errno = 2"])
        # A parameter file the launch did not make (a planted link at its
        # name) is never removed, by the player nor by the launch.
        self.player(ARGS.rvnplay)
        victim = os.path.join(self.tmp, "victim")
        with open(victim, "w") as f:
            f.write("recordingfile = x\n")
        with open("/proc/sys/kernel/ns_last_pid") as f:
            last = int(f.read())
        planted = [os.path.join(self.inst, "torvaparameters.txt%d" % (last + 1 + k)) for k in range(4000)]
        for path in planted:
            os.symlink(victim, path)
        run = self.run_container(self.ROOT, home=self.home)
        self.expect_one_notice(run)
        self.assertIn("cannot read the parameter file", run.err)
        self.assertTrue(all(os.path.islink(path) for path in planted))
        with open(victim) as f:
            self.assertEqual(f.read(), "recordingfile = x\n")

    def test_failed_players(self):
        # A player that cannot start ends on its own: the launcher does not
        # wait for it and the notice's param is 0 all the same; rvnplay
        # takes its file before it finds that it cannot play, a player that
        # ends at once leaves it.
        ends_early = os.path.join(self.tmp, "ends-early")
        with open(ends_early, "w") as f:
            f.write("#!/bin/sh\nexit 127\n")
        os.chmod(ends_early, 0o755)
        copied = os.path.join(self.tmp, "copied-rvnplay")
        shutil.copy(ARGS.rvnplay, copied)
        cases = [
            ("a copied rvnplay without its framework", copied, {}, 0),
            ("RVNPLAY_FRAMEWORK naming no file", ARGS.rvnplay, {"RVNPLAY_FRAMEWORK": os.path.join(self.tmp, "none.so")},
             0),
            ("a player that ends before it reads its parameters", ends_early, {}, 1),
        ]
        for name, program, env, left in cases:
            with self.subTest(name):
                self.player(program)
                run = self.run_container(self.ROOT + [("recordingfile", "/nowhere/meeting.svk")], home=self.home,
                                         env=env)
                self.expect_one_notice(run)
                self.assertEqual(self.failures(run), [])
                self.assertTrue(run.traced("StartRvn ===> achShellFileName = %s/rvnplay" % self.inst))
                self.assertEqual(len(self.param_files()), left)
                for f in self.param_files():
                    os.unlink(os.path.join(self.inst, f))
                self.assertIsNone(run.record)

    def test_failed_forks(self):
        # A failed first fork starts nothing; a failed second fork ends the
        # child that made it. Each is traced with its errno (EAGAIN), and
        # the notice is the same.
        cases = [
            ("1", "StartRvn ===> fork fail 1, errno = 11", False),
            ("2", "StartRvn ===> fork fail 2, errno = 11", True),
        ]
        for which, line, waited in cases:
            with self.subTest(fork=which):
                run = self.run_container(self.ROOT, options=["--fail-fork", which], home=self.home)
                self.expect_one_notice(run)
                self.assertEqual(self.failures(run), [line])
                self.assertIn("oxconfshell: the player was not started: fork failed "
                              "(Resource temporarily unavailable)\n", run.err)
                self.assertEqual(bool(run.traced("StartRvn ===> wait for child process exit")), waited)
                self.assertFalse(run.traced("StartRvn ===> child process exit"))
                self.assertFalse(run.traced("achParamFileName"))
                self.assertIsNone(run.record)
                self.assertEqual(self.param_files(), [])

    def test_failure_log_home(self):
        # A failed launch (no player in the install folder) is traced and
        # named on standard error: it makes no runtime home nor log folder.
        new = os.path.join(self.tmp, "new-home")
        nobody = os.path.join(self.tmp, "nobody")
        for name, torva in [("a home not there yet", new), ("the test's home", self.torva)]:
            with self.subTest(name):
                run = self.run_container([], home=nobody, torva=torva)
                self.expect_one_notice(run)
                self.assertFalse(os.path.exists(os.path.join(torva, "logs")))
                self.assertIn("oxconfshell: the player was not started: cannot run %s/.torva/rvnplay "
                              "(No such file or directory)\n" % nobody, run.err)
        self.assertFalse(os.path.exists(new))
        self.assertEqual(self.failures(run), ["StartRvn ===> execl fail, errno = 2"])

    def test_install_folder(self):
        cases = [
            (None, [], "/.torva"),
            ("/home/ann", [], "/home/ann/.torva"),
            ("/home/ann/", self.ROOT, "/home/ann/apps/1.0"),
            ("/home/ann", [("HbtProductRoot", "apps")], "/home/ann/apps"),
            ("/home/ann", [("HbtProductVersion", "3")], "/home/ann/.torva/3"),
        ]
        for home, params, folder in cases:
            with self.subTest(home=home, params=params):
                run = self.run_container(params, home=home)
                # No player there: the exec's errno is traced.
                self.expect_one_notice(run)
                self.assertTrue(run.traced("StartRvn ===> achFilePath = " + folder))
                self.assertTrue(run.traced("StartRvn ===> achShellFileName = " + folder + "/rvnplay"))
                self.assertEqual(self.failures(run), ["StartRvn ===> execl fail, errno = 2"])

    def test_hostile_roots(self):
        cases = [
            [("HbtProductRoot", "..")],
            [("HbtProductRoot", "a/b")],
            [("HbtProductRoot", "x\n")],
            [("HbtProductRoot", "apps"), ("HbtProductVersion", "../..")],
            [("HbtProductRoot", "r" * 300)],
        ]
        for params in cases:
            with self.subTest(params=params):
                run = self.run_container(params, home=self.home)
                self.expect_one_notice(run)
                self.assertIsNone(run.record)
                self.assertTrue(run.traced("StartRvn ===> nothing started"))
                self.assertEqual(self.failures(run)[-1], "StartRvn ===> nothing started")
                self.assertIn("oxconfshell: the player was not started: its install folder is refused or too long\n",
                              run.err)
                self.assertFalse(run.traced("wait for child process exit"))
        self.assertEqual([f for f in os.listdir(self.inst) if f != "rvnplay"], [])

    def test_planted_links(self):
        victim = os.path.join(self.tmp, "victim")
        open(victim, "w").close()
        # At the log: the launcher traces nothing rather than follow it.
        os.unlink(self.log)
        os.symlink(victim, self.log)
        run = self.run_container(self.ROOT, home=self.home)
        self.expect_one_notice(run)
        self.assertIsNotNone(run.record)
        self.assertEqual(os.path.getsize(victim), 0)
        os.unlink(self.log)
        open(self.log, "w").close()
        # At every parameter file name the next process ids could take.
        with open("/proc/sys/kernel/ns_last_pid") as f:
            last = int(f.read())
        with open("/proc/sys/kernel/pid_max") as f:
            pid_max = int(f.read())
        # Ids wrap from pid_max to 300.
        planted = [last + 1 + n for n in range(4000)]
        planted = [p if p < pid_max else 300 + p - pid_max for p in planted]
        for pid in planted:
            os.symlink(victim, os.path.join(self.inst, "torvaparameters.txt%d" % pid))
        run = self.run_container(self.ROOT, home=self.home)
        self.expect_one_notice(run)
        pid = int(run.record["pid"])
        self.assertIn(pid, planted, "the player's pid %d was not planted" % pid)
        self.assertEqual(os.path.getsize(victim), 0)
        # The file that cannot be written is passed over without a word.
        self.assertFalse(run.traced("parameter file"))
        for pid in planted:
            os.unlink(os.path.join(self.inst, "torvaparameters.txt%d" % pid))
        # A file an earlier process of the same id left there: written
        # afresh, so that the reader's first match is not a stale line.
        with open("/proc/sys/kernel/ns_last_pid") as f:
            last = int(f.read())
        planted = [last + 1 + n for n in range(4000)]
        planted = [p if p < pid_max else 300 + p - pid_max for p in planted]
        for pid in planted:
            with open(os.path.join(self.inst, "torvaparameters.txt%d" % pid), "w") as f:
                f.write("HbtProductRoot = stale\n")
        run = self.run_container(self.ROOT, home=self.home)
        self.expect_one_notice(run)
        self.assertIn(int(run.record["pid"]), planted)
        self.assertEqual(run.record["file"][:2], ["HbtProductRoot = apps", "HbtProductVersion = 1.0"])

    def test_profiles(self):
        http_only = 'user_pref("network.proxy.http", "10.0.0.8");\nuser_pref("network.proxy.http_port", 80);\n'
        cases = [
            ("lock names the container", "self", 1, http_only, ["proxyhttpip = 10.0.0.8", "proxyhttpport = 80"]),
            ("lock names its parent", "parent", 1, http_only, ["proxyhttpip = 10.0.0.8", "proxyhttpport = 80"]),
            ("lock names another", "other", 1, http_only, []),
            ("type 0", "parent", 0, self.MANUAL, []),
            ("type 2", "parent", 2, self.MANUAL, []),
            ("type 4", "parent", 4, self.MANUAL, []),
            ("type 5", "parent", 5, self.MANUAL, []),
            ("port line before host", "parent", 1,
             'user_pref("network.proxy.http_port", 81);\nuser_pref("network.proxy.http", "h");\n',
             ["proxyhttpip = h", "proxyhttpport = 81"]),
            ("host cut to 256", "parent", 1, 'user_pref("network.proxy.http", "%s");\n' % ("h" * 300),
             ["proxyhttpip = " + "h" * 256, "proxyhttpport = "]),
            # A preference line holds no line end: its values are saved as
            # they are.
            ("tab and control character", "parent", 1,
             'user_pref("network.proxy.http", "a\tb");\nuser_pref("network.proxy.http_port", 8\x01);\n',
             ["proxyhttpip = a\tb", "proxyhttpport = 8\x01"]),
        ]
        for name, who, kind, prefs, lines in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.home, ".mozilla"), ignore_errors=True)
                prefs = prefs + 'user_pref("network.proxy.type", %d);\n' % kind

                def lock(pid, who=who, prefs=prefs):
                    target = {"self": pid, "parent": os.getpid(), "other": 999999}[who]
                    self.profile("p.default", target, prefs)

                run = self.run_container(self.ROOT, home=self.home, lock=lock)
                proxy = [l for l in run.record["file"] if l.startswith("proxy")]
                self.assertEqual(proxy, lines)

    def test_browser_commands(self):
        web = self.browser_copy("web", "browser-bin")
        moz = self.browser_copy("moz", "mozilla-bin", extra=["run-mozilla.sh", "mozilla-xremote-client"])
        # A line end in the program's path would start a line of its own:
        # neither name is saved. Other characters are saved as they are.
        broken = self.browser_copy("a\nproxyhttpip = 6.6.6.6", "firefox-bin", extra=["firefox", "firefox-xremote-client"])
        tabbed = self.browser_copy("a\tb", "firefox-bin", extra=["firefox"])
        cases = [
            (web, ["browserexecname = browser"], True),
            (moz, ["browserclientname = " + os.path.join(self.tmp, "moz", "mozilla-xremote-client"),
                   "browserexecname = " + os.path.join(self.tmp, "moz", "run-mozilla.sh") + " " + moz], False),
            (broken, [], False),
            (tabbed, ["browserexecname = " + os.path.join(self.tmp, "a\tb", "firefox")], False),
        ]
        for browser, lines, unknown in cases:
            with self.subTest(browser=browser):
                run = self.run_container(self.ROOT, home=self.home, browser=browser)
                self.assertEqual([l for l in run.record["file"] if l.startswith("browser")], lines)
                self.assertFalse([l for l in run.record["file"] if "6.6.6.6" in l])
                self.assertEqual(bool(run.traced("StartRvn ===> Unknown browser")), unknown)

    def test_notice(self):
        # A handler set after the notice fired is never called; a destroy
        # within 20 ms leaves the notice to fire with no handler, and an
        # unload leaves no notice to fire into unloaded code.
        for option, fires in [("--handler-late", True), ("--destroy-only", True), ("--destroy-early", False),
                              ("--unload-early", False)]:
            with self.subTest(option):
                run = self.run_container(self.ROOT, options=[option, "--wait", "200"], home=self.home)
                self.assertEqual(run.events, [])
                self.assertIn("done events=0", run.out)
                self.assertIsNotNone(run.record)
                self.assertEqual(bool(run.traced("TimerProc ===> g_pfnEventHandler, XOxConfExit")), fires)
        # Launches the loop has not run between: each notice waits for it.
        run = self.run_container([], options=["--launches", "65"], home=self.home)
        lines = run.out.splitlines()
        returned = [i for i, l in enumerate(lines) if l.startswith("launch returned=")]
        self.assertEqual(len(returned), 65)
        after = [l.split()[1:3] for l in lines[returned[-1] + 1:] if l.startswith("event ")]
        self.assertEqual(after, [["type=0", "param=0"]] * 65, run.out)
        # No table: the default install folder, where no player is.
        run = self.run_container(self.ROOT, options=["--no-table"], home=self.home)
        self.expect_one_notice(run)
        self.assertTrue(run.traced("StartRvn ===> achFilePath = " + self.home + "/.torva"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ["container", "library", "stub", "rvnplay"]:
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
