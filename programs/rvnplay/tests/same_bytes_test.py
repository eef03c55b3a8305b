#!/usr/bin/env python3
"""rvnplay's conversions give the same bytes on every run.

Two meetings: shared documents whose pages come one after another, each
with its own slide transition, one of every code the document module plays
(the random code 0x0201, which picks one of the others by the page, the
dissolve and the random bars among them), each page crossed by an
annotation drawn before it comes; and appshare_meeting_writer's sharing
meeting (appshare/viewer/tests/meeting.scene: a classic and a key-frame
session). Each is converted three times side by side with no DISPLAY
(every run starts an X server of its own; one of them started with its
standard input, output and error closed) and once on a private Xvfb of
the test's: the four runs' pairs are byte for byte the same. The pairs are
read back too: ffprobe counts one picture per picture line of the index, and the pictures
of the documents change during the random transitions' page changes (they
were drawn, not skipped).

usage: same_bytes_test.py --rvnplay P --out DIR --dv-writer W --pages DVSCENEPAGES --as-writer W
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, os.path.join(ROOT, "docshare", "playback", "tests"))
sys.path.insert(0, os.path.join(ROOT, "appshare", "viewer", "tests"))
import appshare_scene  # noqa: E402
import conversions  # noqa: E402
import meeting_scene  # noqa: E402
from host_test import FAILURES, check, start_xvfb  # noqa: E402

# Every code the document module's transitions play.
CODES = ([0x0101, 0x0102, 0x0201, 0x0301, 0x0302, 0x0401, 0x0402] + list(range(0x0501, 0x0509)) +
         [0x0601, 0x0701] + list(range(0x0801, 0x0809)) + [0x0901, 0x0902] + list(range(0x0A05, 0x0A09)) +
         list(range(0x0B01, 0x0B05)) + [0x0C01, 0x0C02] + list(range(0x0E01, 0x0E05)) +
         list(range(0x0F05, 0x0F16)))
RANDOM = (0x0201, 0x0601, 0x0901, 0x0902)
# The documents' record times: the scene from START, a page every STEP ms.
START = 2000
STEP = 1200
SIZE = [14400, 10770]
W, H = 640, 480
RUN_TIMEOUT = 600


def documents_scene():
    pages = [{"name": "Page 1", "size": SIZE,
              "shapes": [{"type": 1, "at": [0, 0], "size": SIZE, "fill": [250, 250, 250]}]}]
    for n, code in enumerate(CODES):
        # Colours that differ from page to page, so a transition shows.
        fill = [(60 + 37 * n) % 256, (200 - 53 * n) % 256, (120 + 91 * n) % 256]
        pages.append({"name": "Page %d" % (n + 2), "size": SIZE, "transition": {"effect": code, "speed": 1},
                      "shapes": [{"type": 1, "at": [0, 0], "size": SIZE, "fill": fill},
                                 {"type": 9, "at": [2000, 2000], "size": [4000, 4000], "fill": fill[::-1]}]})
    events = [[0, "new_document"]] + [[10 + 5 * n, "append_page", n] for n in range(len(pages))]
    events += [[500, "switch_document"], [600, "page", 0]]
    events += [[700 + 5 * n, "line", {"id": 1, "page": n, "from": [600, 9000 - 60 * n], "to": [13800, 1500],
                                      "width": 60, "colour": [0, 0, 160]}] for n in range(len(pages))]
    events += [[1200 + STEP * n, "page", n + 1] for n in range(len(CODES))]
    return {"document": {"title": "Every transition", "pages": pages}, "end": 1200 + STEP * (len(CODES) + 1),
            "events": events}


def documents(args, tmp):
    scene = documents_scene()
    folder = os.path.join(tmp, "documents")
    meeting_scene.write(scene, folder, start=START, tool=args.pages)
    svk = os.path.join(tmp, "documents.svk")
    end = START + scene["end"]
    subprocess.run([args.dv_writer, svk, folder, str(START - 500), str(end), str(end + 1000)], check=True)
    # The window's times count from the recording's start (1000 in the
    # writer's meetings).
    return svk, {"H264_BEGIN_TIME": "0", "H264_END_TIME": str(end - 1000), "H264_WIDTH": str(W),
                 "H264_HEIGHT": str(H)}


def sharing(args, tmp):
    # The scene's JPEG block lies beside it, made by Pillow.
    scene = os.path.join(tmp, "meeting.scene")
    shutil.copy(os.path.join(ROOT, "appshare", "viewer", "tests", "meeting.scene"), scene)
    appshare_scene.write_jpeg(tmp)
    svk = os.path.join(tmp, "sharing.svk")
    subprocess.run([args.as_writer, scene, svk], check=True)
    return svk, {"H264_BEGIN_TIME": "2000", "H264_END_TIME": "40000", "H264_WIDTH": "1024", "H264_HEIGHT": "768"}


def changes_in_random_transitions(pictures):
    """The picture times at which a random transition's page change shows
    pictures that differ from the one before: at least one each."""
    times = [t for t, _ in pictures]
    out = {}
    for n, code in enumerate(CODES):
        if code not in RANDOM:
            continue
        # The page change's record time as the pictures count it (the
        # recording starts at 1000, the pictures' times at its clock's 0).
        at = START + 1200 + STEP * n
        span = [i for i, t in enumerate(times) if at <= t < at + STEP and i > 0]
        out[code] = sum(1 for i in span if (pictures[i][1] != pictures[i - 1][1]).any())
    return out


def same_bytes(args, display, tmp, name, svk, variables, width, height):
    folders = [os.path.join(tmp, "%s-%d" % (name, i)) for i in range(4)]
    jobs = [conversions.Job(args, None, folder, svk, variables) for folder in folders[:2]]
    # The third with its standard streams closed: nothing of its own text
    # may go into a pair.
    jobs.append(conversions.Job(args, None, folders[2], svk, variables, closed=True))
    jobs.append(conversions.Job(args, display, folders[3], svk, variables))
    results = [(job,) + job.wait(RUN_TIMEOUT) for job in jobs]
    print("%s: four conversions, %d pairs each" % (name, len(results[0][0].digests()) // 2))
    for job, code, err in results:
        check(code == 0, "%s, %s: the conversion exits 0 (%r, %s)" % (name, os.path.basename(job.folder), code,
                                                                     err[-600:]))
    first = results[0][0].digests()
    check(first, "%s: the first run writes its pairs" % name)
    for job, _, _ in results[1:]:
        where = ("on the test's display" if job is jobs[3] else "with its standard streams closed" if job is jobs[2]
                 else "without a display")
        check(job.digests() == first, "%s: the run %s gives the first one's bytes: %r against %r" %
              (name, where, job.digests(), first))
    return conversions.pictures(results[0][0], width, height, check)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rvnplay", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--dv-writer", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--as-writer", required=True)
    args = parser.parse_args()
    for name in ("rvnplay", "out", "dv_writer", "pages", "as_writer"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for tool in ("Xvfb", "xauth", "ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1
    tmp = tempfile.mkdtemp(prefix="rvnsame")
    xvfb, display = start_xvfb("1280x1024x24")
    try:
        svk, variables = documents(args, tmp)
        pictures = same_bytes(args, display, tmp, "documents", svk, variables, W, H)
        for code, n in changes_in_random_transitions(pictures).items():
            check(n >= 1, "documents: the page change with transition %04X shows in changing pictures" % code)
        svk, variables = sharing(args, tmp)
        same_bytes(args, display, tmp, "sharing", svk, variables, 1024, 768)
    finally:
        xvfb.terminate()
        xvfb.wait()
        if not FAILURES:
            shutil.rmtree(tmp, ignore_errors=True)
        else:
            print("kept " + tmp, file=sys.stderr)
    if FAILURES:
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
