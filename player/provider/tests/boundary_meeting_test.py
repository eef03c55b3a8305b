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

usage: boundary_meeting_test.py --rvnplay P --out DIR --as-writer W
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
import conversions  # noqa: E402
from host_test import start_xvfb, stop  # noqa: E402
from transcript_ref import container, files_of  # noqa: E402

PIECE = 1 << 20
RECORD_HEAD = 10
FILE_HEAD = 72
SHARING, SHARING_INDEX = 0x10C, 0x10D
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
    job, code, err = conversions.run(args, display, os.path.join(tmp, name), svk, window, 600)
    said = [line for line in err.splitlines() if line.startswith("rvnplay:") and "converting" not in line]
    check(code == 0, "%s: the conversion exits 0 (%r)" % (name, code))
    check(not [line for line in said if "damaged" in line or "missing" in line or "cut" in line],
          "%s: nothing is called damaged or missing: %r" % (name, said))
    return job.digests()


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
    first = convert(args, tmp, "sharing-sparse", svk, window)
    check(first == convert(args, tmp, "sharing-dense", dense_svk, window),
          "the sharing converts to the same bytes with its sparse and its dense index")
    return svk, window, first


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "as-writer"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("rvnplay", "out", "as_writer"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    tmp = tempfile.mkdtemp(prefix="boundary-")
    xvfb = None
    try:
        svk, window, first = sharing(args, tmp)
        xvfb, display = start_xvfb("1024x768x24")
        check(convert(args, tmp, "sharing-display", svk, window, display) == first,
              "on a display the sparse index's meeting converts to the same bytes")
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
