#!/usr/bin/env python3
"""End-to-end checks of libplayerframe as its host program loads it.

Each case copies the shipped libplayerframe.so, libtrvbase.so and
libmvxclient.so into a
folder of its own, with the logging test engine as rvnpse.so (or without
one), runs rvnplay on it without a display and reads what the engine was
asked (its log) and what the user interface was told (the framework's
enciphered trace file "rvn2.log", read with trace_reader.py).
"""
import argparse
import base64
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

KEY = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"
IV = "000102030405060708090a0b0c0d0e0f"
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL: " + what, file=sys.stderr)


_LAST_READ = {}


def read_trace(reader, home, stamped=False):
    """The texts of the framework's trace file in home/logs; stamped, as
    (seconds since the epoch, text) pairs with the record's time."""
    path = os.path.join(home, "logs", "rvn2.log")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        data = whole_records(f.read())
    if not data:
        return []
    # The waits read the trace again and again: what has not grown since
    # is not read through again.
    key = (reader, path)
    if _LAST_READ.get(key, (None,))[0] != data:
        out = subprocess.run([sys.executable, reader, "/dev/stdin", "--key", KEY, "--iv", IV], input=data,
                             stdout=subprocess.PIPE, check=True).stdout.decode()
        _LAST_READ[key] = (data, out)
    out = _LAST_READ[key][1]
    texts = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 7:
            text = bytes.fromhex(fields[6]).decode("utf-8", "replace")
            texts.append((int(fields[2]) + int(fields[3]) / 1000.0, text) if stamped else text)
    return texts


def whole_records(data):
    """A trace file's bytes up to its last whole record: the player writes
    the file while a test reads it, and the header or a record written as
    it is read is there whole at the next read. None while the header is
    not (its length is at byte 8, each record's at its first two bytes);
    what is malformed is kept for the reader to refuse."""
    if len(data) < 10 or len(data) < struct.unpack_from("<H", data, 8)[0]:
        return None
    at = struct.unpack_from("<H", data, 8)[0]
    while at + 2 <= len(data):
        length = struct.unpack_from("<H", data, at)[0]
        if length == 0:
            return data
        if at + length > len(data):
            break
        at += length
    return data[:at]


class Case:
    def __init__(self, args, engine, replay=""):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix="pfwhost")
        shutil.copy(args.framework, os.path.join(self.dir, "libplayerframe.so"))
        shutil.copy(args.trvbase, os.path.join(self.dir, "libtrvbase.so"))
        # The video engine the framework links, from the framework's folder.
        shutil.copy(os.path.join(os.path.dirname(args.framework), "libmvxclient.so"),
                    os.path.join(self.dir, "libmvxclient.so"))
        if engine:
            shutil.copy(engine, os.path.join(self.dir, "rvnpse.so"))
        self.home = os.path.join(self.dir, "home")
        # A saved recording's file, which rvnplay without a display looks
        # for before it starts anything; the stub engine reads nothing of it.
        self.recording = os.path.join(self.dir, "meeting.qmv")
        open(self.recording, "wb").close()
        os.makedirs(os.path.join(self.home, "logs"), mode=0o700)
        os.makedirs(os.path.join(self.home, "conf"), mode=0o700)
        self.log = os.path.join(self.dir, "engine.log")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("LD_LIBRARY_PATH", None)
        env.update({
            "RVNPLAY_FRAMEWORK": os.path.join(self.dir, "libplayerframe.so"),
            "TORVA_MS_HOME": self.home,
            "TORVA_TRACE_KEY": KEY,
            "TORVA_TRACE_IV": IV,
            "PFW_STUB_LOG": self.log,
            "PFW_STUB_REPLAY": replay,
        })
        self.env = env
        self.proc = None

    def start(self, *argv):
        self.proc = subprocess.Popen([self.args.rvnplay] + list(argv), env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def run(self, *argv):
        self.start(*argv)
        out, err = self.proc.communicate(timeout=60)
        return self.proc.returncode, out, err

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        out, err = self.proc.communicate(timeout=60)
        return self.proc.returncode, out, err

    def engine_lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def wait_engine(self, prefix, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if any(l.startswith(prefix) for l in self.engine_lines()):
                return True
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        return False

    def trace(self):
        return read_trace(self.args.trace_reader, self.home)

    def traced(self, text):
        return any(text in t for t in self.trace())

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def b64(data):
    return base64.b64encode(data).decode()


def meeting_args(tools, paths=()):
    """The options of the tests that play the meeting container, and the
    further paths a test takes (all made absolute); None, with a line, when
    one of the tools is missing."""
    parser = argparse.ArgumentParser()
    names = ("rvnplay", "out", "fixture", "trace-reader") + tuple(paths)
    for name in names:
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in names:
        name = name.replace("-", "_")
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for tool in tools:
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return None
    return args


def player_env(args, display, home):
    """rvnplay's environment: this display, home and trace key, the shipped
    framework, and the converter's variables left out."""
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    for var in ("H264_WIDTH", "H264_HEIGHT", "H264_BEGIN_TIME", "H264_END_TIME", "H264_FPS", "H264_BITRATE",
                "H264_FILE", "MP4_FILE", "TOC_FILE", "AS_THUMBNAIL_INTERVAL"):
        env.pop(var, None)
    env.update({
        "DISPLAY": display,
        "HOME": home,
        "TORVA_MS_HOME": home,
        "TORVA_TRACE_KEY": KEY,
        "TORVA_TRACE_IV": IV,
        "RVNPLAY_FRAMEWORK": os.path.join(args.out, "libplayerframe.so"),
    })
    # The player loads and unloads modules whose libraries (pango, fontconfig,
    # the codecs) keep dynamic thread-local data; the address sanitizer's own
    # record of those blocks goes stale across the unloads and its leak scan
    # at exit can then crash on a freed one. glibc keeps the blocks on the heap
    # with the thread pointing at them, so the scan sees them without it.
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_tls_get_addr=0"
    return env


def stop(proc, grace=10):
    """Ends a child of the test within a bound: SIGTERM, SIGKILL after the
    grace (a server that hangs in its shutdown holds the test no longer),
    then reaped."""
    proc.terminate()
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def wind_up(xvfb, tmp, what):
    """Stops the private Xvfb, removes tmp (kept for a look when a check
    failed) and gives the test's exit status."""
    stop(xvfb)
    if not FAILURES:
        shutil.rmtree(tmp, ignore_errors=True)
        print(what + " checks passed")
        return 0
    print("kept " + tmp, file=sys.stderr)
    print("%d failures" % len(FAILURES), file=sys.stderr)
    return 1


def start_xvfb(screen, stderr=subprocess.DEVNULL):
    """A private Xvfb of this screen size ("WxHxD"): the process and its display.
    It does not reset when its last client goes: a client connecting while
    it resets (the window manager after a first probe) would be refused."""
    rfd, wfd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
                            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=stderr)
    os.close(wfd)
    # Xvfb writes the number and then a newline: closing the pipe before the
    # newline arrives makes that second write fail and Xvfb exit.
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(rfd, 16)
        if not chunk:
            break
        number += chunk
    os.close(rfd)
    number = number.decode().strip()
    return xvfb, ":" + number


def displayed(args):
    xvfb_log = tempfile.TemporaryFile(mode="w+")
    xvfb, display = start_xvfb("1024x768x24", xvfb_log)
    # Audio, then chat, sharing and documents, whose modules are not beside
    # the framework: each kind says so in its own line.
    kinds = (20, 1, 4, 6)
    sa_item = b"".join(struct.pack("<3I", 12 + 8, kind, 0) + struct.pack("<2I", 10000, 70000) for kind in kinds)
    sa = struct.pack("<6I", 24 + len(sa_item), 1700000000, 10000, 70000, len(kinds), 24) + sa_item
    rows = [(10000, 100, 256, b"Meeting started"), (40000, 1, 0, b"Chat opened")]
    body = b"".join(struct.pack("<6I", 24 + len(t), tm, st, ev, 0, 0) + t for tm, st, ev, t in rows)
    toc = struct.pack("<6I", 24 + len(body), 16, 0, 0, len(rows), 24) + body
    files = []
    for name, data in (("sa", sa), ("toc", toc)):
        path = os.path.join(tempfile.gettempdir(), "pfw_%s_%d.bin" % (name, os.getpid()))
        with open(path, "wb") as f:
            f.write(data)
        files.append(path)
    case = Case(args, args.stub_pse, "blob:100:5002:%s,blob:100:5001:%s,time:80000" % tuple(files))
    case.env["DISPLAY"] = display
    env = dict(os.environ, DISPLAY=display)
    try:
        case.start("/rec/meeting.qmv")
        check(case.wait_engine("Replayed"), "display: engine asked for init data")
        wid = ""
        state = ""
        # Slow under sanitizers on a loaded machine: up to 30 s.
        for _ in range(300):
            found = subprocess.run(["xdotool", "search", "--name", "^Lumora$"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            for candidate in found:
                info = subprocess.run(["xwininfo", "-id", candidate], env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True).stdout
                state = [l.strip() for l in info.splitlines() if "Map State" in l]
                if state and "IsViewable" in state[0]:
                    wid = candidate
                    break
            if wid:
                break
            time.sleep(0.1)
        if not wid:
            listing = subprocess.run(["xwininfo", "-root", "-tree"], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True).stdout
            xvfb_log.seek(0)
            print("display %s, player running: %s, Xvfb exit status %r, last state %r, windows:\n%s\nXvfb:\n%s" %
                  (display, case.proc.poll() is None, xvfb.poll(), state, listing[-1500:], xvfb_log.read()[-1500:]),
                  file=sys.stderr)
        check(wid != "", "display: the main window is shown")
        time.sleep(0.5)
        check(case.proc.poll() is None, "display: the player is still running")
        if wid:
            # A window just mapped may not be painted yet: look again until it
            # shows something (up to 30 s on a loaded machine).
            shot = os.path.join(case.dir, "main.xwd")
            end = time.time() + 30
            while True:
                subprocess.run(["xwd", "-silent", "-id", wid, "-out", shot], env=env, check=False)
                std = subprocess.run(["convert", "xwd:" + shot, "-format", "%[fx:standard_deviation]", "info:"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
                painted = std != "" and float(std) > 0.01
                if painted or time.time() > end:
                    break
                time.sleep(0.2)
            check(painted, "display: the window shows something (%r)" % std)
        rc, out, err = case.stop()
        check(rc == 0, "display: exit status %d (%s)" % (rc, err[-400:]))
        trace = case.trace()
        check(any("Play Duration 10000 to 70000" in t for t in trace), "display: session activity loaded")
        # Audio and sharing end their line, documents do not; a panel names
        # its module.
        failed = [t for t in trace if t.startswith("InsertObject error")]
        check(sorted(failed) == sorted(["InsertObject error\n", "InsertObject error Chat", "InsertObject error\n",
                                        "InsertObject error"]), "display: module lines %r" % failed)
        check(not any("0x0x" in t for t in trace if t.startswith("CAS::CreateObject")), "display: sharing's view line")
        # The view's address whole: a 64-bit one is not cut to 32 bits.
        views = [t for t in trace if t.startswith("CAS::CreateObject")]
        check(views and all(re.match(r"CAS::CreateObject, 0x[0-9a-f]{9,}, ", t) for t in views),
              "display: sharing's view address %r %r" % (views, [t for t in trace if "SetContainer" in t]))
    finally:
        if case.proc and case.proc.poll() is None:
            case.proc.kill()
            case.proc.wait()
        stop(xvfb)
        xvfb_log.close()
        for path in files:
            os.remove(path)
        case.close()


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "framework", "trvbase", "stub-pse", "stub-nobind", "stub-nullcc", "probe",
                 "trace-reader"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()

    # No engine library: notice 200 with parameter 0, the handle kept, the
    # user interface told error 257.
    case = Case(args, None)
    rc, out, err = case.run(case.recording)
    check(rc == 1, "no engine: exit status %d" % rc)
    check("rvnplay: notice 200 0" in out, "no engine: notice 200 (%r)" % out)
    check("could not start" in err, "no engine: message (%r)" % err)
    check(case.traced("error 257: Some files for the recording player are damaged"), "no engine: UI told 257")
    case.close()

    # An engine without RVNSetPSEInterface: 258, and the engine is unloaded.
    case = Case(args, args.stub_nobind)
    rc, out, err = case.run(case.recording)
    check(rc == 1 and "rvnplay: notice 200 0" in out, "no bind: exit %d, %r" % (rc, out))
    check(case.traced("error 258: The recording player installation package"), "no bind: UI told 258")
    check(case.engine_lines() == ["RVNNewInstance 0 0", "RVNDeleteInstance"],
          "no bind: engine calls %r" % case.engine_lines())
    case.close()

    # An engine that binds without its module face: 258 as well, nothing is
    # asked of the half-bound engine, and it is unloaded.
    case = Case(args, args.stub_nullcc)
    rc, out, err = case.run(case.recording)
    check(rc == 1 and "rvnplay: notice 200 0" in out, "half bound: exit %d, %r" % (rc, out))
    check(case.traced("error 258: The recording player installation package"), "half bound: UI told 258")
    check(case.engine_lines() == ["RVNNewInstance 0 0", "RVNSetPSEInterface", "RVNDeleteInstance"],
          "half bound: engine calls %r" % case.engine_lines())
    case.close()

    # A saved recording: opened locally by path; the engine's status and a
    # table-of-contents blob reach the user interface. The load then fails
    # (3003) without an error id: without a display nobody could close the
    # player, so it ends by itself with status 1, saying so.
    toc = os.path.join(tempfile.gettempdir(), "pfw_toc_%d.bin" % os.getpid())
    with open(toc, "wb") as f:
        f.write(struct.pack("<6I", 24, 16, 0, 0, 0, 24))
    case = Case(args, args.stub_pse,
                "conn:3002,blob:100:5001:%s,blob:100:5004:%s,data:4003:40,time:1234,conn:3003" % (toc, toc))
    case.start(case.recording)
    check(case.wait_engine("Replayed"), "file: engine asked for init data")
    out, err = case.proc.communicate(timeout=60)
    rc = case.proc.returncode
    os.remove(toc)
    lines = case.engine_lines()
    check(rc == 1 and "rvnplay: the recording cannot be played: loading it failed" in err,
          "file: exit status %d (%s)" % (rc, err))
    check("RequestInitData local=1 size=44 addr=%s port=0 enc=0 ticket= random= site=0 record=0 "
          "option=0:" % case.recording in lines, "file: request %r" % lines)
    check("CancelInitData 0" in lines, "file: 3003 cancels the init request")
    check(lines[-1] == "RVNDeleteInstance", "file: engine deleted last %r" % lines[-1:])
    trace = case.trace()
    for want in ("connection state 2", "CRVNMainFrame::OnHandleCommand, nCmdId=2. TOC Data", "data state 3 (40)",
                 "play time 1234", "connection state 3"):
        check(any(want in t for t in trace), "file: UI told %r" % want)
    # The user list reaches the frame, which takes nothing of it and says
    # nothing.
    check(not any("nCmdId=4" in t for t in trace), "file: the user list is not named")
    case.close()

    # Launch parameters.
    packet = struct.pack("<7I", 11, 20, 21, 12, 1003, 4, 0)
    items = ["1", "rec.example.net", "8443", "2", "TICKET", "6", "RANDOMNUM", "4", "1001", "2002", "0",
             str(len(b64(packet))), b64(packet), "10.0.0.1", "0", "10.0.0.2", "3128", "firefox",
             b64(b"http://home/"), "abc", b64(b"http://two/"), ""]
    params = os.path.join(tempfile.gettempdir(), "pfw_params_%d.txt" % os.getpid())
    with open(params, "w") as f:
        f.write("\n".join(items) + "\n")
    case = Case(args, args.stub_pse)
    case.start("--params", params)
    check(case.wait_engine("Replayed"), "params: engine asked for init data")
    rc, out, err = case.stop()
    lines = case.engine_lines()
    want = ("RequestInitData local=0 size=44 addr=rec.example.net port=8443 enc=2 ticket=%s random=%s site=1001 "
            "record=2002 option=28:%s" % (b"TICKET".hex(), b"RAND".hex(), packet.hex()))
    check(want in lines, "params: request %r" % lines)
    check("SetProxyAddr 10.0.0.2 3128 2" in lines, "params: second proxy set")
    check(not any(l.startswith("SetProxyAddr 10.0.0.1") for l in lines), "params: first proxy with port 0 not set")
    check("CRVNMainFrame::SetURLs, Browser=firefox, HomepageURL=http://home/, URL1=, URL2=http://two/, Version="
          in case.trace(), "params: links and empty version")
    case.close()

    # The engine cannot get the init data (error 159): the recording is
    # opened again, online, from the source the player remembers.
    case = Case(args, args.stub_pse, "error:159")
    case.start(case.recording)
    check(case.wait_engine("RequestInitData local=0"), "159: opened again online %r" % case.engine_lines())
    case.stop()
    # The source's whole address, in hexadecimal after "0x" (a 64-bit heap
    # address has more than 8 digits: nothing cut to 32 bits).
    reopen = [t for t in case.trace() if t.startswith("CRVNMainFrame::RVNReOpenFile")]
    check(len(reopen) == 1 and re.fullmatch(r"CRVNMainFrame::RVNReOpenFile, dwLocal=0, m_pSInfo2=0x[0-9a-f]{9,16}",
                                              reopen[0]) is not None, "159: the line %r" % reopen)
    case.close()

    # An option text whose length is not a multiple of 4, and a null length.
    for length, text in (("7", "Zm9vYmE"), ("", b64(packet)), ("99", b64(packet))):
        items[11], items[12] = length, text
        with open(params, "w") as f:
            f.write("\n".join(items) + "\n")
        case = Case(args, args.stub_pse)
        case.start("--params", params)
        check(case.wait_engine("Replayed"), "option %r: engine asked" % length)
        case.stop()
        check(any(l.startswith("RequestInitData") and l.endswith("option=0:") for l in case.engine_lines()),
              "option %r: dropped %r" % (length, case.engine_lines()))
        case.close()

    # Numbers beyond their field are taken as 0, not cut to its width; a
    # stated length beyond its text gives no more than the text.
    items[11], items[12] = str(len(b64(packet))), b64(packet)
    for name, port, enc, ticket, ticket_len, want in (
            ("too large", "70000", "300", "abc", "64", "port=0 enc=0 ticket=%s" % b"abc".hex()),
            ("at the bounds", "65535", "255", "abc", "2", "port=65535 enc=255 ticket=%s" % b"ab".hex()),
            ("small", "80", "80", "TICKET", "6", "port=80 enc=80 ticket=%s" % b"TICKET".hex())):
        items[2], items[3], items[4], items[5] = port, enc, ticket, ticket_len
        with open(params, "w") as f:
            f.write("\n".join(items) + "\n")
        case = Case(args, args.stub_pse)
        case.start("--params", params)
        check(case.wait_engine("Replayed"), "numbers %s: engine asked" % name)
        case.stop()
        check(any(l.startswith("RequestInitData local=0 size=44 addr=rec.example.net %s random=" % want)
                  for l in case.engine_lines()), "numbers %s: request %r" % (name, case.engine_lines()))
        case.close()
    os.remove(params)

    # On a display: the player's window comes up with the replayed
    # recording's table of contents and stays after the play time passes
    # the end (playing stops; the process goes on).
    if shutil.which("Xvfb") and shutil.which("xdotool") and shutil.which("xwd"):
        displayed(args)

    # A host of its own: the notice carries the host's data pointer, the
    # handle is kept without an engine, a remote source given by path names
    # no address, and every entry point ignores a null handle.
    case = Case(args, None)
    probe = [args.probe, os.path.join(case.dir, "libplayerframe.so")]
    out = subprocess.run(probe + ["remote", "/rec/p.qmv"], env=case.env, stdout=subprocess.PIPE,
                         text=True).stdout
    check(out.splitlines() == ["notice 200 0 data", "handle kept"], "probe: %r" % out)
    case.close()
    case = Case(args, args.stub_pse)
    probe = [args.probe, os.path.join(case.dir, "libplayerframe.so")]
    out = subprocess.run(probe + ["remote", "/rec/p.qmv"], env=case.env, stdout=subprocess.PIPE,
                         text=True).stdout
    check(out.splitlines() == ["handle kept"], "probe remote: %r" % out)
    check(case.traced("no recording named (local=0)"), "probe remote: the UI got a null address")
    check(not any(l.startswith("RequestInitData") for l in case.engine_lines()), "probe remote: nothing opened")
    out = subprocess.run(probe + ["nulls"], env=case.env, stdout=subprocess.PIPE, text=True).stdout
    check(out.strip() == "nulls ignored", "probe nulls: %r" % out)
    case.close()

    # Usage errors.
    rc = subprocess.run([args.rvnplay], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    check(rc == 2, "usage: exit status %d" % rc)
    rc = subprocess.run([args.rvnplay, "--params", "/nonexistent/params"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL).returncode
    check(rc == 1, "missing params file: exit status %d" % rc)

    if FAILURES:
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    print("all host checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
