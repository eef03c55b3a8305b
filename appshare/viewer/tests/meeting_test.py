#!/usr/bin/env python3
"""The sharing of meeting.scene written by appshare_meeting_writer and
played through the shipped librvnascli.so by appshare_meeting_play on
private Xvfb servers at depths 24, 16 and 8: after each group of the
scene the 1024 x 768 frame is the picture appshare_scene.py draws with
numpy and Pillow (as the depth shows it): lossless areas exactly, the
JPEG that Pillow coded within 1 of Pillow's decoding (within the 5-6-5
step at 16, the palette's at 8), what the engine coded lossily (JPEG, DLC)
at 30 dB PSNR or more (24 dB at depth 8, whose palette colours lie about 51
levels apart), text as Xlib draws it in the font the viewer matches, the
pointer composited exactly (not at depth 8, whose colour map hands out
pixels of its own). Skips into either session
after a key frame show the group reached, as playing did. A copy with cut
and flipped records plays to the end without a crash. With --jumps, at
depth 24 only: jumps to 23 times over both sessions, one after the other,
each show the picture the play-through showed at that time in every 64 x 64
area of the desktop.

usage: meeting_test.py WRITER PLAYER MODULE RVNARM SCENE WORKDIR [--jumps]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "player", "framework", "tests"))
import appshare_scene as sc  # noqa: E402
from host_test import start_xvfb, stop  # noqa: E402

# Skips, each just after a key frame, and the groups they reach.
SKIPS = [10800, 27800]
# Jumps over both sessions, before, between and after their key frames
# (classic 3000 and 10000; key-frame format 24000, 25000, 28000 and 42000,
# the last after fills of other areas): at depth 24 the picture of each is
# the picture the play-through shows at that time, in every 64 x 64 area of
# the desktop.
JUMPS = [3300, 4500, 6500, 8500, 9800, 10200, 12000, 19000, 24500, 25050, 25500, 26500, 27200, 28050, 28500,
         29500, 32000, 35000, 40000, 41500, 42050, 43000, 45000]
JUMP_DB = 30.0
JUMP_AREA = 64
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(what + (": " + detail if detail else ""))


def psnr(a, b):
    mse = float(((a.astype(np.float64) - b) ** 2).mean()) if a.size else 0.0
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def problems(got, want, depth, shown8=None):
    """What of a frame (or a window's picture) is not its picture."""
    out = []
    ref = sc.at_depth(want, depth, shown8)
    got = got.astype(np.int32)
    diff = np.abs(got - ref).max(axis=2)
    kinds = want.kind
    exact = kinds == sc.EXACT
    off = int((diff[exact] > 0).sum())
    if off:
        out.append("lossless pixels exact: %d of %d off" % (off, int(exact.sum())))
    near = kinds == sc.NEAR
    if near.any():
        worst = int(diff[near].max())
        limit = 1 if depth == 24 else (9 if depth == 16 else 60)
        if worst > limit:
            out.append("the Pillow JPEG within %d: off by %d" % (limit, worst))
    lossy = kinds == sc.LOSSY
    if lossy.any():
        p = psnr(got[lossy], ref[lossy])
        limit = 24 if depth == 8 else 30
        if p < limit:
            out.append("lossy areas at %d dB: %.1f dB" % (limit, p))
    pointer = kinds == sc.POINTER
    if pointer.any() and depth != 8:
        off = int((diff[pointer] > 0).sum())
        if off:
            out.append("the pointer exact: %d of %d off" % (off, int(pointer.sum())))
    return out


def compare(name, got, want, depth, shown8=None):
    for p in problems(got, want, depth, shown8):
        check(name + ": " + p, False)


def read_texts(lines, folder):
    texts = {}
    for x in lines:
        if "text" in x:
            grey = np.asarray(Image.open(os.path.join(folder, "text-%d.pgm" % x["text"])))
            texts[x["text"]] = (x["x"], x["y"], grey)
    return texts


def play(player, module, rvnarm, parts, out, display, extra):
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, DISPLAY=display)
    r = subprocess.run([player, module, rvnarm, parts, out] + extra, capture_output=True, text=True, timeout=240,
                       env=env)
    lines = [json.loads(x) for x in r.stdout.splitlines() if x.startswith("{")]
    return r, lines


def damaged(parts, folder, after):
    """A copy of the parts whose data file has, from offset `after` on,
    records cut short and bytes flipped inside records."""
    shutil.copytree(parts, folder)
    path = os.path.join(folder, "data.bin")
    data = bytearray(open(path, "rb").read())
    offsets = []
    at = 72
    while at + 10 <= len(data):
        n = int.from_bytes(data[at:at + 4], "little")
        offsets.append((at, n))
        at += 10 + n
    for k, (at, n) in enumerate(offsets):
        if at < after:
            continue
        if k % 5 == 2 and n > 40:
            for j in range(20, min(n, 400), 37):
                data[at + 10 + j] ^= 0x5A
        if k % 7 == 3 and n > 20:
            # The record claims more than it has: its PDU is cut short.
            data[at:at + 4] = (n + 1000).to_bytes(4, "little")
    with open(path, "wb") as f:
        f.write(bytes(data[:len(data) - 7]))
    return folder


def check_jumps(lines, out):
    """Each jump's picture against the play-through's at its time; the time
    each took (skip command to its first frame, as the harness hands the
    records over) is printed."""
    took = {x["skip"]: x["ms"] for x in lines if "skip" in x}
    for t in JUMPS:
        paths = [os.path.join(out, "%s%d.ppm" % (kind, t)) for kind in ("skip", "at")]
        if not all(os.path.exists(p) for p in paths):
            check("jump to %d: both pictures" % t, False, "missing")
            continue
        jumped, played = (np.asarray(Image.open(p).convert("RGB")) for p in paths)
        db = psnr(jumped, played)
        areas = [(x, y) for y in range(0, played.shape[0], JUMP_AREA) for x in range(0, played.shape[1], JUMP_AREA)]
        wrong = [(x, y) for x, y in areas if psnr(jumped[y:y + JUMP_AREA, x:x + JUMP_AREA],
                                                    played[y:y + JUMP_AREA, x:x + JUMP_AREA]) < JUMP_DB]
        print("jump to %d: %.1f dB against the play-through, %d of %d areas below %.0f dB, %s ms" %
              (t, db, len(wrong), len(areas), JUMP_DB, took.get(t)))
        check("jump to %d shows the play-through's picture in every area" % t, jumped.shape == played.shape and
              not wrong, "%.1f dB, areas %r" % (db, wrong[:12]))


def main():
    writer, player, module, rvnarm, scene_path, root = sys.argv[1:7]
    jumps = sys.argv[7:] == ["--jumps"]
    # A folder of this run's own under the one named: runs of the test at
    # once never share one. Removed when the checks pass, kept otherwise.
    global WORK
    os.makedirs(root, exist_ok=True)
    work = WORK = tempfile.mkdtemp(prefix="run.", dir=root)
    scene_copy = os.path.join(work, "meeting.scene")
    shutil.copy(scene_path, scene_copy)
    sc.write_jpeg(work)
    parts = os.path.join(work, "parts")
    os.makedirs(parts)
    r = subprocess.run([writer, scene_copy, os.path.join(work, "meeting.svk"), parts], capture_output=True,
                       text=True, timeout=120)
    check("the writer writes the meeting", r.returncode == 0, r.stderr[-2000:])
    if r.returncode != 0:
        return report()
    scene = sc.Scene(scene_copy)
    groups = dict(scene.groups())
    extra = ["--text", scene_copy]
    skips = [] if jumps else SKIPS
    for t in skips:
        extra += ["--skip", str(t)]
    for t in JUMPS if jumps else []:
        extra += ["--jump", str(t), "--at", str(t)]
    for depth in (24,) if jumps else (24, 16, 8):
        xvfb, display = start_xvfb("1280x1024x%d" % depth)
        try:
            out = os.path.join(work, "d%d" % depth)
            r, lines = play(player, module, rvnarm, parts, out, display, extra)
            check("depth %d: the player plays every session" % depth, r.returncode == 0,
                  "status %d: %s" % (r.returncode, r.stderr[-2000:]))
            pictures = sc.draw(scene, read_texts(lines, out))
            shown8 = sc.read_palette8(os.path.join(out, "palette8.txt")) if depth == 8 else None
            played = {x["group"]: x for x in lines if "group" in x}
            for name in groups:
                check("depth %d: a frame after %s" % (depth, name), name in played, str(sorted(played)))
            for name, t in groups.items():
                for prefix in [""] + ["skip%d-" % s for s in skips if s <= t and scene.session_of(s) ==
                                      scene.session_of(t)]:
                    path = os.path.join(out, prefix + name + ".ppm")
                    if not os.path.exists(path):
                        check("depth %d: frame %s%s" % (depth, prefix, name), False, "missing")
                        continue
                    got = np.asarray(Image.open(path).convert("RGB"))
                    check("depth %d: frame %s%s of 1024 x 768" % (depth, prefix, name), got.shape == (768, 1024, 3),
                          str(got.shape))
                    if got.shape == (768, 1024, 3):
                        compare("depth %d, %s%s" % (depth, prefix, name), got, pictures[name], depth, shown8)
            if jumps:
                check_jumps(lines, out)
            elif depth == 24:
                with open(os.path.join(parts, "groups.txt")) as f:
                    first_end = int(f.readline().split()[2])
                bad = damaged(parts, os.path.join(work, "damaged"), first_end)
                r, lines = play(player, module, rvnarm, bad, os.path.join(work, "d24-damaged"), display, [])
                check("damaged: plays to the end", r.returncode == 0 and "AddressSanitizer" not in r.stderr and "ThreadSanitizer" not in r.stderr and
                      "runtime error" not in r.stderr, "status %d: %s" % (r.returncode, r.stderr[-2000:]))
                # The first group lies before any damage.
                first = scene.groups()[0][0]
                path = os.path.join(work, "d24-damaged", first + ".ppm")
                if os.path.exists(path):
                    compare("damaged, %s" % first, np.asarray(Image.open(path).convert("RGB")), pictures[first],
                            24)
        finally:
            stop(xvfb)
    return report()


WORK = None


def report():
    for f in failures:
        print("FAIL", f)
    if failures:
        print("kept %s" % WORK)
        return 1
    if WORK:
        shutil.rmtree(WORK, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
