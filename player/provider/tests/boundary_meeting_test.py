#!/usr/bin/env python3
"""Meetings whose recorded data fall on the provider's read pieces, made by
the project's writers, converted by the shipped rvnplay with no DISPLAY
(and once on a display): the same pictures as the same meeting with a
dense index, and no line calling anything damaged.

The sharing meeting (appshare_meeting_writer): a classic session of 24-bit
bitmaps, its data well past 10 MiB, with records of nothing drawn ("pad")
placed so that where the provider's 1 MiB piece ends a record begins 1, 2,
... 10 bytes (a record head) before it, one case a piece (a piece begins at
the record the one before did not hold whole). Its sparse index is the
writer's, one key frame for all the data, so the first request asks for
all of it; its dense index names a key frame at every record of its own
time, so that each request covers about a second of the session, under a
piece. Both convert to the same bytes; the sparse one again on a display.

The documents meeting (rvndv_meeting_writer): a page whose picture is a
JPEG of noise, so that its cache block, one record, is longer than a piece
(the cache index names each block by its offset and length: there is no
sparser index). Converted, every picture while that page shows matches
dvmeeting's frame of it, which hands the module each block whole from the
cache file, at 30 dB PSNR or more.

usage: boundary_meeting_test.py --rvnplay P --out DIR --as-writer W --dv-writer W --dv-pages P --dvmeeting D
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, os.path.join(ROOT, "docshare", "playback", "tests"))
import conversions  # noqa: E402
import meeting_scene  # noqa: E402
from host_test import start_xvfb, stop  # noqa: E402
from transcript_ref import container, files_of  # noqa: E402

PIECE = 1 << 20
RECORD_HEAD = 10
FILE_HEAD = 72
SHARING, SHARING_INDEX = 0x10C, 0x10D
DOCUMENTS_CACHE = 0x10A
KEY_FRAME = 16
# The smallest record of nothing drawn the writer makes, and the largest
# one at a time (past it the encoding's lengths grow a byte).
PAD_LEAST, PAD_MOST = 300, 16000
FAILED = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        FAILED.append(what)


def run(cmd):
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        raise SystemExit("%s: status %d: %s" % (cmd[0], proc.returncode, proc.stderr[-800:]))


def records(data):
    """(offset in the file, size, time stamp) of each record of a data file."""
    at, out = FILE_HEAD, []
    while at + RECORD_HEAD <= len(data):
        size, stamp = struct.unpack_from("<II", data, at)
        out.append((at, size + RECORD_HEAD, stamp))
        at += size + RECORD_HEAD
    return out


def sharing_scene(bitmaps, spacing, pads=()):
    """A classic session of a white desktop and 24-bit bitmaps on a grid of
    160 x 120 cells, one every spacing ms from 3100 on; pads are (time,
    size) records of nothing drawn."""
    ops = [(3000, "desktop 1024 768"), (3000, "fill 0 0 1024 768 ffffff"), (3000, "keyframe")]
    for i in range(bitmaps):
        ops.append((3100 + spacing * i, "bitmap 24 %d %d 160 120 %d zip" % (i % 6 * 160, i // 6 % 6 * 120, 11 + i)))
    ops += [(t, "pad %d" % size) for t, size in pads]
    ops.sort(key=lambda op: op[0])
    end = 3100 + spacing * bitmaps + 1000
    return end, "end %d\nsession classic 3000 %d\n" % (end + 2000, end) + "".join(
        "%d %s\n" % op for op in ops)


def write_sharing(args, tmp, name, scene):
    folder = os.path.join(tmp, name)
    os.makedirs(folder)
    path = os.path.join(folder, "scene")
    with open(path, "w") as f:
        f.write(scene)
    svk = os.path.join(folder, "meeting.svk")
    run([args.as_writer, path, svk, folder])
    with open(svk, "rb") as f:
        return svk, f.read()


def placed_pads(recs, request_at, cases):
    """Records of nothing drawn before chosen records, each of its own time
    just before the one it moves, so that a record begins cases[n] bytes
    before the n-th piece's end; the records of one time stay together."""
    firsts = [r for n, r in enumerate(recs) if n == 0 or recs[n - 1][2] != r[2]]
    pads, shift, piece_at, targets = [], 0, request_at, []
    for k in cases:
        target = piece_at + PIECE - k
        moved = [r for r in firsts if r[0] + shift <= target - PAD_LEAST]
        at, _, stamp = moved[-1]
        total = target - (at + shift)
        parts = -(-total // PAD_MOST)
        for n in range(parts):
            pads.append((stamp - 1, total // parts + (1 if n < total % parts else 0)))
        shift += total
        targets.append(target)
        piece_at = target
    return pads, targets


def index_record(offset, t):
    body = struct.pack("<IHIIIIIII", offset, 0, t, 0, KEY_FRAME, 0, 0, 0, 0)
    return struct.pack("<I", len(body) + 4) + body


def dense(svk):
    """The container with a key frame in the sharing index at the first
    record of every time stamp."""
    files = files_of(svk)
    data = next(body for tag, _, body in files if tag == SHARING)
    recs = records(data)
    index = b"".join(index_record(at, t) for n, (at, _, t) in enumerate(recs) if n == 0 or recs[n - 1][2] != t)
    return container([(tag, seq, body[:FILE_HEAD] + index if tag == SHARING_INDEX else body)
                      for tag, seq, body in files])


def convert(args, tmp, name, svk, window, display=None):
    """The conversion's job, checked to end well and call nothing damaged."""
    job, code, err = conversions.run(args, display, os.path.join(tmp, name), svk, window, 600)
    said = [line for line in err.splitlines() if line.startswith("rvnplay:") and "converting" not in line]
    check(code == 0, "%s: the conversion exits 0 (%r)" % (name, code))
    check(not [line for line in said if "damaged" in line or "missing" in line or "cut" in line],
          "%s: nothing is called damaged or missing: %r" % (name, said))
    return job


def sharing(args, tmp):
    # About half a megabyte a second: a request of the dense index, a
    # second and a bit of the session, stays under a piece.
    bitmaps, spacing, cases = 230, 100, list(range(1, RECORD_HEAD + 1))
    _, plain = write_sharing(args, tmp, "sharing-plain", sharing_scene(bitmaps, spacing)[1])
    files = {tag: body for tag, _, body in files_of(plain)}
    request_at = struct.unpack_from("<I", files[SHARING_INDEX], FILE_HEAD + 4)[0]
    pads, targets = placed_pads(records(files[SHARING]), request_at, cases)
    end, scene = sharing_scene(bitmaps, spacing, pads)
    svk, sparse = write_sharing(args, tmp, "sharing", scene)
    starts = {at for at, _, _ in records(next(b for t, _, b in files_of(sparse) if t == SHARING))}
    check(all(t in starts for t in targets),
          "records begin 1 to %d bytes before each piece's end: %r" % (RECORD_HEAD, [t in starts for t in targets]))
    dense_svk = os.path.join(tmp, "sharing", "dense.svk")
    with open(dense_svk, "wb") as f:
        f.write(dense(sparse))
    window = {"H264_BEGIN_TIME": "1500", "H264_END_TIME": str(end - 1000 + 500), "H264_WIDTH": "640",
              "H264_HEIGHT": "480", "H264_FPS": "2"}
    first = convert(args, tmp, "sharing-sparse", svk, window).digests()
    check(first == convert(args, tmp, "sharing-dense", dense_svk, window).digests(),
          "the sharing converts to the same bytes with its sparse and its dense index")
    return svk, window, first


# The documents: a first page of a rectangle, then the noise's page from
# 1500 ms of the scene on; the scene's times DOCS_START ms into the
# recording, which starts at 1000 ms.
DOCS_START, DOCS_END, MEETING_START = 2600, 4500, 1000
DOCS_SCENE = {
    "document": {"title": "Noise", "pages": [
        {"name": "Intro", "size": [14400, 10770],
         "shapes": [{"type": 1, "at": [1200, 1200], "size": [4800, 3000], "fill": [40, 90, 200]}]},
        {"name": "Noise", "size": [14400, 10770],
         "picture": {"jpeg": "picture.jpg", "at": [900, 900], "size": [12600, 8970]}}]},
    "end": DOCS_END,
    "events": [[0, "new_document"], [100, "append_page", 0], [200, "append_page", 1], [400, "switch_document"],
               [500, "page", 0], [1500, "page", 1]],
}
NOISE_SHOWN = 1500 + 260
W, H = 768, 576


def noise_picture(path):
    """A JPEG of 1600 x 1200 pixels of grey noise, 2.4 MB (grey: H.264's
    pictures keep a quarter of the colour's detail)."""
    import numpy as np
    from PIL import Image
    grey = np.random.default_rng(5).integers(0, 256, (1200, 1600), dtype=np.uint8)
    Image.fromarray(np.stack([grey] * 3, axis=2)).save(path, quality=98)


def documents(args, tmp, display):
    meeting_scene.picture = noise_picture
    folder, harness = os.path.join(tmp, "docs"), os.path.join(tmp, "docs-scene")
    meeting_scene.write(DOCS_SCENE, folder, start=DOCS_START, tool=args.dv_pages)
    meeting_scene.write(DOCS_SCENE, harness, tool=args.dv_pages)
    svk = os.path.join(tmp, "docs.svk")
    run([args.dv_writer, svk, folder, str(DOCS_START - 100), str(DOCS_START + DOCS_END)])
    with open(svk, "rb") as f:
        cache = next(body for tag, _, body in files_of(f.read()) if tag == DOCUMENTS_CACHE)
    longest = max(size for _, size, _ in records(cache))
    check(longest > PIECE, "a record of the documents' cache is longer than a piece: %d bytes" % longest)
    # Noise needs the bits.
    window = {"H264_BEGIN_TIME": str(DOCS_START - MEETING_START),
              "H264_END_TIME": str(DOCS_START + DOCS_END - MEETING_START), "H264_BITRATE": "20000"}
    job = convert(args, tmp, "documents", svk, window)
    shots = os.path.join(tmp, "docs-shots")
    os.makedirs(shots)
    env = dict(os.environ, DISPLAY=display, HOME=harness)
    r = subprocess.run([args.dvmeeting, os.path.join(args.out, "librvndv.so"), os.path.join(harness, "index.rec"),
                        os.path.join(harness, "cache.idx"), os.path.join(harness, "cache.dat"), str(DOCS_END), shots,
                        "--size", "%dx%d" % (W, H), str(NOISE_SHOWN)], capture_output=True, text=True, timeout=240,
                       env=env)
    check(r.returncode == 0, "dvmeeting plays the scene: %s" % r.stderr[-600:])
    from PIL import Image
    import numpy as np
    shown = np.asarray(Image.open(os.path.join(shots, "%d.ppm" % NOISE_SHOWN)).convert("RGB"))
    noise = [(t, pic) for t, pic in conversions.pictures(job, W, H, check)
             if DOCS_START + NOISE_SHOWN <= t <= DOCS_START + DOCS_END - 100]
    db = [(t, round(conversions.psnr(pic, shown), 1)) for t, pic in noise]
    check(len(noise) >= 8 and min(d for _, d in db) >= 30,
          "the %d pictures of the noise's page match dvmeeting's at 30 dB: %r" % (len(noise), db))


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "as-writer", "dv-writer", "dv-pages", "dvmeeting"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("rvnplay", "out", "as_writer", "dv_writer", "dv_pages", "dvmeeting"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    tmp = tempfile.mkdtemp(prefix="boundary-")
    xvfb = None
    FAILED.append("the test did not run to its end")
    try:
        svk, window, first = sharing(args, tmp)
        xvfb, display = start_xvfb("1024x768x24")
        documents(args, tmp, display)
        check(convert(args, tmp, "sharing-display", svk, window, display).digests() == first,
              "on a display the sparse index's meeting converts to the same bytes")
        FAILED.remove("the test did not run to its end")
    finally:
        if xvfb:
            stop(xvfb)
        if FAILED:
            print("kept for a look: %s" % tmp)
        else:
            shutil.rmtree(tmp, ignore_errors=True)
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
