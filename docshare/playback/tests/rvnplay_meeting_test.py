#!/usr/bin/env python3
"""The meeting writer's meeting with the document sharing of the meeting
scene (its times stretched 2.5 times, from record time 2600 on), written as
a saved recording by rvndv_meeting_writer: the blocks recorded as cache PDUs
enciphered with the meeting's content key. rvnplay plays it over the
shipped engine, provider, conference reader and librvndv.so on a private
Xvfb.

The harness: dvmeeting plays the same scene through librvndv.so with the
engine faked, a frame a little after each event (docshare_playback.meeting
checks those frames against pycairo's and Pillow's drawings of the scene).

Player: the document view's window, dumped with xwd while it plays, shows
those frames: every dump after the first page is either one of them (PSNR
at least 30 dB over the page, the module's 768 x 576 output) or a frame of
a transition between one and the next, and every one of them shows in
some dump; the window then keeps the last one.

Converter (--converter): rvnplay with H264_BEGIN_TIME, H264_END_TIME and
a 1024 x 768 picture writes ".avc"/".off" pairs that ffprobe -count_frames
reads with one picture per index line; the pictures (decoded by ffmpeg)
against dvmeeting's frames of the same scene: every picture past the first
page is within 28 dB PSNR of one of them or a transition's, and every page
shows.

usage: rvnplay_meeting_test.py --rvnplay P --out DIR --writer W --pages DVSCENEPAGES --scene SCENE
           --work DIR --trace-reader R [--converter --dvmeeting D]
"""
import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, os.path.join(ROOT, "player", "provider", "tests"))
import meeting_scene  # noqa: E402
from converter_test import prepare  # noqa: E402
from host_test import FAILURES, check, player_env, read_trace, start_xvfb  # noqa: E402
from real_meeting_test import play_times, wait_for, window  # noqa: E402

STRETCH = 2.5
START = 2600
# The document session in record time, and the recording's end.
SESSION = (2500, 19000)
# The module's output in the player's window (the conversion size).
PW, PH = 768, 576
# Where each picture's best match is written (the test's folder, kept when
# a check fails).
DIAGNOSTICS = None


def psnr(a, b):
    mse = float(((a.astype(np.float32) - b.astype(np.float32)) ** 2).mean())
    return 10 * np.log10(255.0 ** 2 / max(mse, 1e-9))


def judge(what, pictures, refs, min_db):
    """Every picture a reference within min_db, or between one and the next
    (a transition's frame: each pixel as dark as the new page or darker, or
    of one page or the other); every reference shown by some picture (its
    best match, or within half a decibel of it)."""
    shown = set()
    unmatched = []
    log = []
    for i, pic in enumerate(pictures):
        scores = [psnr(pic, ref) for _, ref in refs]
        best = int(np.argmax(scores))
        log.append("%d %.1f %s" % (i, scores[best], refs[best][0]))
        if scores[best] >= min_db:
            # Frames that differ in a few pixels (a laser pointer's dot) are
            # told apart only within the coding's noise.
            shown.update(j for j, v in enumerate(scores) if v >= min_db and v >= scores[best] - 0.5)
            continue
        # A transition goes from one state to the next one.
        p = pic.astype(np.int32)
        between = False
        for j in range(len(refs) - 1):
            a, b = refs[j][1].astype(np.int32), refs[j + 1][1].astype(np.int32)
            faded = (p <= b + 40).all(axis=2).mean() >= 0.99 and p.mean() < b.mean() - 2
            wiped = ((np.abs(p - a) <= 32).all(axis=2) | (np.abs(p - b) <= 32).all(axis=2)).mean() >= 0.99
            between = between or faded or wiped
        if not between:
            unmatched.append("%d (best %.1f dB against %s)" % (i, scores[best], refs[best][0]))
    if DIAGNOSTICS:
        with open(os.path.join(DIAGNOSTICS, what + ".matches"), "w") as f:
            f.write("\n".join(log) + "\n")
    check(not unmatched, "%s: pictures neither the scene's nor a transition's: %s" % (what, unmatched[:5]))
    missing = [refs[i][0] for i in range(len(refs)) if i not in shown]
    check(not missing, "%s: states never shown at %d dB: %s" % (what, min_db, missing))
    return shown


def xwd(env, wid):
    data = subprocess.run(["xwd", "-silent", "-id", wid], env=env, check=True, stdout=subprocess.PIPE).stdout
    rgb = subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=data, check=True,
                         stdout=subprocess.PIPE).stdout
    return rgb


def canvas(env, main):
    """The document view's window: the main window's child of the largest area."""
    tree = subprocess.run(["xwininfo", "-children", "-id", main], env=env, stdout=subprocess.PIPE, text=True).stdout
    best = None
    for line in tree.splitlines():
        parts = line.split()
        if not parts or not parts[0].startswith("0x"):
            continue
        for p in parts:
            if "x" in p and "+" in p and p[0].isdigit():
                w, h = (int(v) for v in p.split("+")[0].split("x"))
                if best is None or w * h > best[1] * best[2]:
                    best = (parts[0], w, h)
    return best


def env_for(args, display, home):
    env = player_env(args, display, home)
    env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("detect_leaks=1", "detect_leaks=0")
    # Under the sanitizers the modules' own loads go through the sanitizer,
    # which does not search the module's run path: the output folder is named.
    env["LD_LIBRARY_PATH"] = args.out
    return env


def play(args, display, tmp, svk, scene, folder):
    home = prepare(tmp, "play", None)
    env = env_for(args, display, home)
    xenv = dict(os.environ, DISPLAY=display)
    proc = subprocess.Popen([args.rvnplay, svk], env=env, cwd=home, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(home, "player.err"), "w"))
    pictures = []
    try:
        main = wait_for(lambda: window(xenv, "Lumora-Weekly review"), 120)
        check(main is not None, "the player's window comes up")
        if not main:
            return
        subprocess.run(["xdotool", "windowsize", main, "1000", "900"], env=xenv)
        view = wait_for(lambda: [c for c in [canvas(xenv, main)] if c and c[1] >= PW and c[2] >= PH], 30)
        check(view, "the document view's window holds the page")
        if not view:
            return
        wid, w, h = view[0]
        last_check = 0
        end = time.time() + 120
        while time.time() < end and proc.poll() is None:
            rgb = np.frombuffer(xwd(xenv, wid), np.uint8)
            if rgb.size == w * h * 3:
                pictures.append(rgb.reshape(h, w, 3)[:PH, :PW].copy())
            if time.time() - last_check > 2:
                last_check = time.time()
                times = play_times(read_trace(args.trace_reader, home))
                # Play time is record time less the recording's start.
                if times and times[-1] > SESSION[1] - 1000 + 300:
                    break
        check(proc.poll() is None, "the player stays up")
    finally:
        proc.terminate()
        proc.wait()
    refs, last = harness_frames(args, display, tmp, scene, folder, PW, PH)
    # What the view shows before the first page (the information page)
    # is no state of the scene.
    first = next((i for i, p in enumerate(pictures) if max(psnr(p, r) for _, r in refs) >= 30), None)
    check(first is not None, "the document view shows the scene (%d dumps)" % len(pictures))
    if first is None:
        return
    judge("rvnplay", pictures[first:], refs, 30)
    check(psnr(pictures[-1], last) >= 30, "the view ends on the scene's last state (%.1f dB)" % psnr(pictures[-1], last))


def harness_frames(args, display, tmp, scene, folder, w, h):
    """dvmeeting's frames of the scene at w x h, a snapshot a little after
    each event, the same pictures once: [(name, picture)], and the last."""
    shots = os.path.join(tmp, "harness-%dx%d" % (w, h))
    os.makedirs(shots)
    events = scene["events"]
    snaps = sorted({min(t + 260, (events[i + 1][0] if i + 1 < len(events) else scene["end"]) - 40)
                    for i, (t, *_) in enumerate(events)})
    env = dict(os.environ, DISPLAY=display, HOME=folder)
    r = subprocess.run([args.dvmeeting, os.path.join(args.out, "librvndv.so"), os.path.join(folder, "index.rec"),
                        os.path.join(folder, "cache.idx"), os.path.join(folder, "cache.dat"), str(scene["end"]),
                        shots, "--size", "%dx%d" % (w, h)] + [str(s) for s in snaps], capture_output=True,
                       text=True, timeout=240, env=env)
    check(r.returncode == 0, "dvmeeting plays the scene: %s" % r.stderr[-800:])
    from PIL import Image
    out, last = [], None
    for s in snaps:
        path = os.path.join(shots, "%d.ppm" % s)
        if os.path.exists(path):
            last = np.asarray(Image.open(path).convert("RGB"))
            if (last != 255).any() and not any((last == o).all() for _, o in out):
                out.append(("harness frame at %d" % s, last))
    return out, last


def convert(args, display, tmp, svk, scene, folder):
    home = prepare(tmp, "conv", None)
    outdir = os.path.join(tmp, "conv-out")
    os.makedirs(outdir)
    env = env_for(args, display, home)
    env.update({"H264_BEGIN_TIME": str(SESSION[0]), "H264_END_TIME": str(SESSION[1]), "H264_WIDTH": "1024",
                "H264_HEIGHT": "768", "H264_BITRATE": "4000", "H264_FILE": os.path.join(outdir, "doc")})
    p = subprocess.run([args.rvnplay, svk], env=env, cwd=home, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=400)
    check(p.returncode == 0, "the conversion exits 0 (%r, %s)" % (p.returncode, p.stderr.decode(errors="replace")[-600:]))
    pairs = sorted(glob.glob(os.path.join(outdir, "doc_*_*.avc")))
    check(pairs, "the conversion writes a renamed pair %r" % os.listdir(outdir))
    pictures = []
    for avc in pairs:
        n = len(open(avc[:-4] + ".off").read().splitlines())
        probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", avc],
                               stdout=subprocess.PIPE, text=True).stdout.strip()
        check(probe == "h264,1024,768,%d" % n and n > 0,
              "%s: ffprobe reads %d pictures at 1024x768: %r" % (os.path.basename(avc), n, probe))
        raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", avc, "-f", "rawvideo", "-pix_fmt", "rgb24",
                              "-"], stdout=subprocess.PIPE, check=True).stdout
        pictures += list(np.frombuffer(raw, np.uint8).reshape(-1, 768, 1024, 3))
    refs, _ = harness_frames(args, display, tmp, scene, folder, 1024, 768)
    first = next((i for i, p in enumerate(pictures) if refs and max(psnr(p, r) for _, r in refs) >= 28), None)
    check(first is not None, "the converted pictures show the scene (%d pictures)" % len(pictures))
    if first is not None:
        judge("converter", pictures[first:], refs, 28)


def main():
    ap = argparse.ArgumentParser()
    for a in ("--rvnplay", "--out", "--writer", "--pages", "--scene", "--work", "--trace-reader", "--dvmeeting"):
        ap.add_argument(a)
    ap.add_argument("--converter", action="store_true")
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool", "xwininfo", "xwd", "convert", "ffprobe", "ffmpeg"):
        if not shutil.which(tool):
            print("missing " + tool)
            return 1
    with open(args.scene) as f:
        scene = meeting_scene.stretched(json.load(f), STRETCH)
    tmp = os.path.join(args.work, "converter" if args.converter else "player")
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    global DIAGNOSTICS
    DIAGNOSTICS = tmp
    # The harness plays from 0; the recording from START on.
    folder = os.path.join(tmp, "scene")
    meeting_scene.write(scene, folder, tool=args.pages)
    recorded = os.path.join(tmp, "recorded")
    meeting_scene.write(scene, recorded, start=START, tool=args.pages)
    svk = os.path.join(tmp, "meeting.svk")
    subprocess.run([args.writer, svk, recorded, str(SESSION[0]), str(SESSION[1])], check=True)
    xvfb, display = start_xvfb("1280x1024x24")
    try:
        if args.converter:
            convert(args, display, tmp, svk, scene, folder)
        else:
            play(args, display, tmp, svk, scene, folder)
    finally:
        xvfb.terminate()
        xvfb.wait()
    if FAILURES:
        print("kept " + tmp, file=sys.stderr)
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    shutil.rmtree(tmp, ignore_errors=True)
    print("checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
