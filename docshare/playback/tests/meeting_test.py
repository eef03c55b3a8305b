#!/usr/bin/env python3
"""A meeting's document sharing from its scene file, played through librvndv.so
by dvmeeting on a private Xvfb (96 dpi), on a stepped clock (as in converter
mode): what each step shows does not depend on the machine's speed. The
scene's three pages (preset autoshapes, a JPEG picture, text in the document's
PFR font) are written through the document model (dvscenepages), its events by
the scene writer. Checks: a frame after every page change, annotation, wipe,
laser pointer and pointer move; a little after each event the frame against
the scene drawn by pycairo and Pillow (meeting_pages.py), at most 1 % of the
pixels off by more than 32 levels, each figure's pixels found in its colour
within a pixel both ways, the laser pointer's red dot and the pointer at their
twips; the fade and the wipe of the two page transitions frame by frame (a
fade's pixels between the two pages, its ten steps the new page at one tenth
of its levels more each, a wipe's pixels of one page or the other with the new
page's share growing); then copies whose cache file is cut inside a page's
block, or whose cache index lacks a page's block, play to their end all the
same: the lost pages white under their drawings. A scene of a page whose text
is not ASCII (Latin, Greek, Cyrillic, a dash and CJK the font lacks): each
line's glyph run against Pillow's drawing of the line's characters in the
document's PFR font, where it begins and ends and its pixels, and not like the
drawing of its UTF-8 bytes taken one by one; a scene file that is not UTF-8 is
refused by dvscenepages.

usage: meeting_test.py DVMEETING LIBRVNDV DVSCENEPAGES SCENE WORKDIR"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import meeting_pages as mp  # noqa: E402
import meeting_scene  # noqa: E402
import replay_frames_test as rf  # noqa: E402
from replay_run import Checks, stop  # noqa: E402

W, H = 1024, 768
# A snapshot is taken this long after each event (or just before the next).
SETTLE = 260
check = Checks()


def snapshot_times(scene):
    events = scene["events"]
    out = []
    for i, (t, *_) in enumerate(events):
        nxt = events[i + 1][0] if i + 1 < len(events) else scene["end"]
        out.append(min(t + SETTLE, nxt - 40))
    return out


def transitions(scene):
    """(time, effect) of each page change onto a page with a transition."""
    pages = scene["document"]["pages"]
    return [(t, pages[a]["transition"]["effect"]) for t, kind, *args in scene["events"]
            for a in args[:1] if kind == "page" and isinstance(pages[a], dict) and "transition" in pages[a]]


def frame(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int32)


def play(tools, display, folder, scene, keeps):
    """dvmeeting's status, its JSON lines and the snapshot folder."""
    shots = os.path.join(folder, "frames")
    os.makedirs(shots, exist_ok=True)
    for name in os.listdir(shots):
        os.unlink(os.path.join(shots, name))
    env = dict(os.environ, DISPLAY=display, HOME=folder)
    args = [tools["dvmeeting"], tools["rvndv"], os.path.join(folder, "index.rec"), os.path.join(folder, "cache.idx"),
            os.path.join(folder, "cache.dat"), str(scene["end"]), shots, "--stepped"]
    for t in keeps:
        args += ["--keep", "%d:%d" % (t, t + 40)]
    r = subprocess.run(args + [str(s) for s in snapshot_times(scene)], capture_output=True, text=True, timeout=240,
                       env=env)
    lines = [json.loads(x) for x in r.stdout.splitlines() if x.startswith("{")]
    return r, lines, shots


def off_pixels(got, want):
    far = np.abs(got - want) > 32
    return int(np.count_nonzero(far[..., 0] | far[..., 1] | far[..., 2]))


def check_pointers(name, got, state, k):
    """The laser pointer's red dot and the pointer's colour at their twips."""
    if state["laser"]:
        ex, ey = mp.px(state["laser"]["at"], k)
        near = got[ey - 6:ey + 7, ex - 6:ex + 7]
        red = np.argwhere((near == (255, 0, 0)).all(axis=2))
        check(name + ": the laser pointer's red dot at its twips", len(red) >= 5, "%d red pixels" % len(red))
    if state["pointer"]:
        x, y = mp.px(state["pointer"]["at"], k)
        inked = np.argwhere((got == tuple(state["pointer"]["colour"])).all(axis=2))
        check(name + ": the pointer in its colour", len(inked) >= 20, str(len(inked)))
        if len(inked):
            (y0, x0), (y1, x1) = inked.min(axis=0), inked.max(axis=0)
            check(name + ": the pointer at its twips", x0 - 2 <= x <= x1 + 2 and y0 - 2 <= y <= y1 + 2,
                  "(%d, %d) against %s..%s" % (x, y, (x0, y0), (x1, y1)))
            # One pointer: nothing of an earlier place stays drawn.
            check(name + ": only the pointer's place in its colour", x - x0 <= 80 and x1 - x <= 4 and
                  y - y0 <= 20 and y1 - y <= 20, "(%d, %d) against %s..%s" % (x, y, (x0, y0), (x1, y1)))


def without_picture(scene, n, k, want, got, lost):
    """Both pictures with the page's JPEG picture whitened: its many colours
    are compared by their levels alone."""
    spec = scene["document"]["pages"][n]
    if not isinstance(spec, dict) or "picture" not in spec or n in lost:
        return want, got
    l, t, r, b = mp.box((k, k), spec["picture"]["at"], spec["picture"]["size"])
    want, got = want.copy(), got.copy()
    for a in (want, got):
        a[max(t - 1, 0):b + 1, max(l - 1, 0):r + 1] = 255
    return want, got


def check_frames(name, scene, folder, lines, shots, lost, text):
    """Each event's frames and snapshot against the drawing."""
    steps = [x for x in lines if "time" in x]
    events = mp.states(scene)
    cache = {}
    for i, ((t, kind, state), at) in enumerate(zip(events, snapshot_times(scene))):
        if kind in ("new_document", "append_page", "switch_document"):
            continue
        nxt = events[i + 1][0] if i + 1 < len(events) else scene["end"]
        # The document switched to shows its first page at once: a first
        # page change to it may find its frame sent at the switch.
        since = t
        if kind == "page" and state["page"] == 0 and events[i - 1][1] == "switch_document":
            since = events[i - 1][0]
        sent = [x for x in steps if since <= x["time"] < nxt]
        check("%s: a frame after %s at %d" % (name, kind, t), bool(sent), "none before %d" % nxt)
        path = os.path.join(shots, "%d.ppm" % at)
        if not os.path.exists(path):
            check("%s: snapshot at %d" % (name, at), False)
            continue
        got = frame(path)
        want = mp.drawing(scene, folder, state, W, H, cache, lost, text)
        off = off_pixels(got, want)
        check("%s: %s at %d within 1 %% of the drawing" % (name, kind, t), off <= 0.01 * W * H,
              "%d pixels off" % off)
        k = mp.scale(scene, state["page"], W, H)
        check_pointers("%s: %s at %d" % (name, kind, t), got, state, k)
        if not state["laser"] and not state["pointer"]:
            # Stronger: each colour's pixels found in it within a pixel in
            # the other picture, both ways (a figure missing, on the wrong
            # page or out of place fails whole).
            want, got = without_picture(scene, state["page"], k, want, got, lost)
            inked = int((want != 255).any(axis=2).sum())
            missing, extra = rf.unmatched(want, got), rf.unmatched(got, want)
            check("%s: %s at %d: the drawing's figures" % (name, kind, t),
                  missing <= 0.05 * inked and extra <= 0.05 * max(inked, 400),
                  "%d missing, %d extra of %d" % (missing, extra, inked))


def check_transitions(scene, folder, shots):
    """The page changes' fade and wipe, frame by frame, between the page
    shown before (with its drawings) and the new page."""
    events = mp.states(scene)
    cache = {}
    for t, effect in transitions(scene):
        i = [e[0] for e in events].index(t)
        old = mp.drawing(scene, folder, events[i - 1][2], W, H, cache)
        new = mp.drawing(scene, folder, events[i][2], W, H, cache)
        n = 0
        while os.path.exists(os.path.join(shots, "keep-%d-%d.ppm" % (t, n))):
            n += 1
        frames = [frame(os.path.join(shots, "keep-%d-%d.ppm" % (t, j))) for j in range(n)]
        what = "the %s at %d" % ("fade" if effect == 0x0701 else "wipe", t)
        between = [f for f in frames if off_pixels(f, old) > 0.02 * W * H and off_pixels(f, new) > 0.02 * W * H]
        check(what + ": frames between the two pages", len(between) >= 3,
              "%d of %d frames" % (len(between), len(frames)))
        shares, levels = [], []
        for j, f in enumerate(frames):
            if effect == 0x0701:
                # The new page comes up from black.
                inside = (f <= new + 40).all(axis=2).mean()
                check(what + ": frame %d lies between black and the new page" % j, inside >= 0.99, "%.4f" % inside)
                levels.append(float(f.mean()))
            else:
                near_old = (np.abs(f - old) <= 32).all(axis=2)
                near_new = (np.abs(f - new) <= 32).all(axis=2)
                either = (near_old | near_new).mean()
                check(what + ": frame %d shows one page or the other" % j, either >= 0.99, "%.4f" % either)
                shares.append(float((near_new & ~near_old).mean()))
        if levels:
            check(what + ": the new page brightens", all(b >= a - 0.5 for a, b in zip(levels, levels[1:])),
                  str(["%.1f" % v for v in levels]))
            # Each of the fade's steps is a frame of its own (a step may be
            # sent twice): the k-th of ten is the new page at k tenths.
            steps = [f for j, f in enumerate(frames) if j == 0 or (f != frames[j - 1]).any()]
            check(what + ": ten steps", len(steps) == 10, "%d distinct frames of %d" % (len(steps), len(frames)))
            for k, f in enumerate(steps[:10], 1):
                off = int((np.abs(f - new * k / 10) > 32).any(axis=2).sum())
                check(what + ": step %d is the new page at %d tenths" % (k, k), off <= 0.01 * W * H,
                      "%d pixels off" % off)
        if shares:
            check(what + ": the new page's share grows", all(b >= a - 0.002 for a, b in zip(shares, shares[1:])),
                  str(["%.3f" % s for s in shares]))
        if frames:
            check(what + ": its last frame is the new page", off_pixels(frames[-1], new) <= 0.01 * W * H,
                  "%d pixels off" % off_pixels(frames[-1], new))


def blocks_lost(records, table, damage):
    """The pages whose blocks a damaged copy lacks, and whether the font's
    table survives: the cache holds the table, then the pages in turn."""
    blocks = [(meeting_scene.table_block(), len(table) if table else 0)] + \
             [(meeting_scene.page_block(n), len(r)) for n, r in enumerate(records)]
    cut = damage.get("cut")
    lost, at = set(), 0
    for handle, size in blocks:
        at += size
        if handle in damage.get("missing", ()) or (cut is not None and at > cut):
            lost.add(handle)
    pages = {n for n in range(len(records)) if meeting_scene.page_block(n) in lost}
    return pages, meeting_scene.table_block() not in lost


# A page of text in several scripts (the CJK characters are not in the
# font: they take no room and show as nothing).
TEXT_SCENE = {
    "document": {"title": "Grüße", "pages": [{
        "name": "Grüße", "size": [14400, 10770], "shapes": [],
        "text": {"colour": [0, 0, 0], "height": 720, "lines": [
            {"text": "Grüße – Ελλάδα", "at": [1200, 1800]},
            {"text": "Привет, 東京 ½", "at": [1200, 4800]}]}}]},
    "end": 1200,
    "events": [[0, "new_document"], [100, "append_page", 0], [200, "switch_document"], [300, "page", 0]],
}


def line_run(img, box):
    """The first and last inked column of a line's box and its pixels."""
    part = img[box[1]:box[3], box[0]:box[2]]
    cols = np.nonzero((part < 128).any(axis=2).any(axis=0))[0]
    return (int(cols[0]), int(cols[-1])) if len(cols) else None, part


def psnr(a, b):
    mse = float(((a.astype(np.float64) - b.astype(np.float64)) ** 2).mean())
    return 10 * np.log10(255.0 ** 2 / max(mse, 1e-9))


def check_text_scene(tools, pages_tool, display, work):
    folder = os.path.join(work, "text")
    scene = TEXT_SCENE
    meeting_scene.write(scene, folder, tool=pages_tool)
    r, lines, shots = play(tools, display, folder, scene, [])
    check("text: dvmeeting ends well", r.returncode == 0, "status %d: %s" % (r.returncode, r.stderr[-2000:]))
    path = os.path.join(shots, "%d.ppm" % snapshot_times(scene)[-1])
    check("text: the page's snapshot", os.path.exists(path))
    if not os.path.exists(path):
        return
    got = frame(path)
    spec = scene["document"]["pages"][0]["text"]
    k = mp.scale(scene, 0, W, H)
    font = ImageFont.truetype(os.path.join(folder, "font.pfr"), int(spec["height"] * k))
    for line in spec["lines"]:
        x, y = mp.px(line["at"], k)
        box = (max(x - 10, 0), max(y - 10, 0), W, min(y + int(spec["height"] * k * 1.6), H))

        def drawn(text):
            img = Image.new("RGB", (W, H), (255, 255, 255))
            ImageDraw.Draw(img).text((x, y), text, font=font, fill=(0, 0, 0), anchor="la")
            return np.asarray(img).astype(np.int32)

        name = "text: %r" % line["text"]
        want, bytewise = drawn(line["text"]), drawn(line["text"].encode("utf-8").decode("latin-1"))
        (run, part), (want_run, want_part) = line_run(got, box), line_run(want, box)
        bytes_run, bytes_part = line_run(bytewise, box)
        check(name + ": its glyph run begins and ends where its characters' does",
              run is not None and abs(run[0] - want_run[0]) <= 2 and abs(run[1] - want_run[1]) <= 3,
              "%s against %s (the bytes' run: %s)" % (run, want_run, bytes_run))
        check(name + ": its glyphs are its characters'", psnr(part, want_part) >= 20,
              "%.1f dB" % psnr(part, want_part))
        check(name + ": not its bytes' glyphs", psnr(part, want_part) >= psnr(part, bytes_part) + 3,
              "%.1f dB against %.1f" % (psnr(part, want_part), psnr(part, bytes_part)))

    # Bytes that are not UTF-8 in a scene file are refused, with the reason.
    with tempfile.TemporaryDirectory() as bad:
        path = os.path.join(bad, "scene.json")
        raw = json.dumps(dict(scene, document=dict(scene["document"], font=meeting_scene.FONT)), ensure_ascii=False).encode()
        with open(path, "wb") as f:
            f.write(raw.replace("Ελλάδα".encode(), b"\xc3\x28"))
        r = subprocess.run([pages_tool, path, bad], capture_output=True, text=True, errors="replace")
        check("text: a scene that is not UTF-8 is refused", r.returncode == 1 and "UTF-8" in r.stderr,
              "status %d: %s" % (r.returncode, r.stderr[-400:]))


def main():
    dvmeeting, rvndv, pages_tool, scene_path = sys.argv[1:5]
    work = check.private_work(sys.argv[5])
    tools = dict(dvmeeting=dvmeeting, rvndv=rvndv)
    with open(scene_path) as f:
        scene = json.load(f)
    whole = os.path.join(work, "whole")
    records, table = meeting_scene.write(scene, whole, tool=pages_tool)
    first = len(table or b"") + len(records[0])
    # (name, damage): a lost page shows white under its own annotations,
    # never the page shown before it.
    copies = [
        ("whole", {}),
        # The cache file ends inside the second page's block.
        ("cut", {"cut": first + 40}),
        # The first page's block is not in the cache index.
        ("missing", {"missing": [meeting_scene.page_block(0)]}),
    ]
    xvfb, display = rf.start_xvfb()
    try:
        for name, damage in copies:
            folder = os.path.join(work, name)
            meeting_scene.write(scene, folder, tool=pages_tool, **damage)
            lost, text = blocks_lost(records, table, damage)
            keeps = [t for t, _ in transitions(scene)] if not damage else []
            r, lines, shots = play(tools, display, folder, scene, keeps)
            check(name + ": dvmeeting ends well", r.returncode == 0, "status %d: %s" % (r.returncode, r.stderr[-2000:]))
            ends = [x for x in lines if "end" in x]
            check(name + ": played to the end", len(ends) == 1 and ends[0]["end"] == scene["end"], str(ends))
            if ends:
                check(name + ": the blocks were asked for", ends[0]["requests"] >= 1, str(ends[0]))
            check_frames(name, scene, folder, lines, shots, lost, text)
            if keeps:
                check_transitions(scene, folder, shots)
        check_text_scene(tools, pages_tool, display, work)
    finally:
        stop(xvfb)

    check.report()


if __name__ == "__main__":
    main()
