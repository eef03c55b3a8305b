#!/usr/bin/env python3
"""What dvreplay's frame checks share: a private Xvfb at 96 dpi, the
screen's size as the X server reports it, a run of dvreplay writing PNG
frames, the frames read back, and the list of failed checks."""
import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "player", "framework",
                                "tests"))
from host_test import stop  # noqa: E402


class Checks:
    """Failed checks, printed at the end; report() exits 1 if any failed."""

    def __init__(self):
        self.failures = []
        self.work = None

    def private_work(self, root):
        """A new folder of this run's own under root: two runs of one test at
        once (side by side, or from copies of a tree) never share one.
        report() removes it when every check passed and keeps it for a look
        otherwise."""
        os.makedirs(root, exist_ok=True)
        self.work = tempfile.mkdtemp(prefix="run.", dir=root)
        return self.work

    def __call__(self, what, ok, detail=""):
        if not ok:
            self.failures.append(what + (": " + detail if detail else ""))

    def report(self):
        for f in self.failures:
            print("FAIL", f)
        if self.failures:
            if self.work:
                print("kept " + self.work)
            sys.exit(1)
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)
        print("ok")
        sys.exit(0)

    def stop_if_failed(self):
        if self.failures:
            self.report()


def start_xvfb():
    """A private Xvfb at 96 dpi: the process and its display."""
    rfd, wfd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x24", "-dpi", "96",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(wfd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(rfd, 16)
        if not chunk:
            break
        number += chunk
    os.close(rfd)
    return xvfb, ":" + number.decode().strip()


@contextlib.contextmanager
def xvfb():
    """A private Xvfb for the block: its display."""
    server, display = start_xvfb()
    try:
        yield display
    finally:
        stop(server)


def screen(display):
    """The screen's pixels and millimetres across and down (xdpyinfo)."""
    out = subprocess.run(["xdpyinfo", "-display", display], capture_output=True, text=True, timeout=30).stdout
    m = re.search(r"dimensions:\s+(\d+)x(\d+) pixels \((\d+)x(\d+) millimeters\)", out)
    return tuple(int(v) for v in m.groups())


def twips_per_pixel(display):
    """Twips per pixel across and down, from the screen's pixels and
    millimetres as the X server reports them."""
    px, py, mx, my = screen(display)
    return mx * 1440 / (px * 25.4), my * 1440 / (py * 25.4)


def fresh_dir(path):
    """The folder, made empty."""
    os.makedirs(path, exist_ok=True)
    for name in os.listdir(path):
        os.unlink(os.path.join(path, name))
    return path


def dvreplay(exe, frames, size, blocks, rec, display):
    """dvreplay's lines (JSON) for the recording, its frames written to
    frames at size (w, h); a failed run, or one that drew without the
    drawing library, stops the test."""
    out = subprocess.run([exe, "--frames", frames, "--size", "%dx%d" % size, "--blocks", blocks, rec],
                         capture_output=True, text=True, timeout=120, env=dict(os.environ, DISPLAY=display))
    if out.returncode != 0:
        raise SystemExit("dvreplay: status %d\n%s" % (out.returncode, out.stderr))
    if "drawing library" in out.stderr:
        raise SystemExit("dvreplay drew without its drawing library (is it built?)\n%s" % out.stderr)
    return [json.loads(x) for x in out.stdout.splitlines()]


def picture(frames, name):
    """A frame as an int32 RGB array."""
    return np.asarray(Image.open(os.path.join(frames, name)).convert("RGB")).astype(np.int32)


def off(a, b, levels=32):
    """Pixels of a and b apart by more than levels in any channel (the
    channels or-ed one by one: a reduction over the last axis of three costs
    eight times as much)."""
    d = a - b
    np.abs(d, out=d)
    far = d > levels
    return int(np.count_nonzero(far[..., 0] | far[..., 1] | far[..., 2]))


def view_information(lines):
    """The payloads of the view-information notices (1281) of the lines."""
    return [bytes.fromhex(n["payload"]) for x in lines for n in x.get("notices", []) if n["code"] == 1281]
