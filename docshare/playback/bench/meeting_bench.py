#!/usr/bin/python3
"""Times an hour-long meeting's document sharing replayed through the
module with dvmeeting_bench on a private Xvfb at 1280 x 720: 60 pages (the
meeting scene's three pages in turn with their transitions: 40 of them, a
fade or a wipe, played on the record clock), 600 annotations (ten a page:
lines, rectangles and strokes) and 3600 moves of a participant's pointer
(one a second), every frame sent and counted. Prints the replay factor
(recorded time over wall time; the target is 20), pages shown per second,
frames, the record time the transitions took, and the peak resident size
at 10 and at 60 minutes; fails when no frame was sent, no transition
played, the replay factor is below its target or the latter size is more
than 10 % above the former.

usage: meeting_bench.py DVMEETING_BENCH DVSCENEPAGES [MINUTES]
(a release tree: scripts/bench, or cmake --build build/release --target
dvmeeting_bench dvscenepages oxgzip oxjpeg oxpng)
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import meeting_scene  # noqa: E402
import replay_frames_test as rf  # noqa: E402

MINUTE = 60000
# Recorded time over wall time.
TARGET = 20


def hour_scene(minutes):
    with open(os.path.join(HERE, "..", "tests", "meeting.scene.json")) as f:
        base = json.load(f)
    templates = [dict(p) for p in base["document"]["pages"]]
    pages = [dict(templates[n % len(templates)], name="Slide %d" % (n + 1)) for n in range(minutes)]
    events = [[0, "new_document"]] + [[10 + 5 * n, "append_page", n] for n in range(minutes)]
    events.append([400, "switch_document"])
    kinds = ["line", "rectangle", "stroke"]
    for m in range(minutes):
        t0 = m * MINUTE + 500
        timed = [(t0, ["page", m])]
        for i in range(10):
            x, y = 1000 + 1200 * i, 6000 + 300 * i
            kind = kinds[i % 3]
            # Ids are a byte wide and a page's own.
            a = {"id": 10 * (m % 25) + i + 1, "page": m, "width": 45, "colour": [30 * i % 256, 0, 255 - 20 * i]}
            if kind == "stroke":
                a["points"] = [[x, y], [x + 800, y + 900], [x + 300, y + 2000]]
            else:
                a["from"], a["to"] = [x, y], [x + 900, y + 1800]
            timed.append((t0 + 2000 + 5000 * i, [kind, a]))
        for s in range(60):
            at = [1500 + (s * 997) % 11000, 1500 + (s * 613) % 8000]
            timed.append((t0 + 700 + 1000 * s,
                          ["pointer", {"id": 4, "node": 9, "at": at, "colour": [200, 0, 200], "label": "Bob"}]))
        events += [[t] + e for t, e in sorted(timed, key=lambda x: x[0])]
    return {"document": {"title": "Hour", "pages": pages}, "end": minutes * MINUTE + 1000, "events": events}


def main():
    bench, pages_tool = sys.argv[1:3]
    minutes = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    scene = hour_scene(minutes)
    pointers = sum(1 for e in scene["events"] if e[1] == "pointer")
    annots = sum(1 for e in scene["events"] if e[1] in ("line", "rectangle", "stroke"))
    transitions = sum(1 for p in scene["document"]["pages"][1:] if p.get("transition"))
    with tempfile.TemporaryDirectory(prefix="dvbench") as tmp:
        meeting_scene.write(scene, tmp, tool=pages_tool)
        xvfb, display = rf.start_xvfb()
        try:
            reports = [str(10 * MINUTE)] if minutes > 10 else []
            r = subprocess.run([bench, os.path.join(tmp, "index.rec"), os.path.join(tmp, "cache.idx"),
                                os.path.join(tmp, "cache.dat"), str(scene["end"]), "1280x720"] + reports,
                               capture_output=True, text=True, env=dict(os.environ, DISPLAY=display, HOME=tmp))
        finally:
            xvfb.terminate()
            xvfb.wait()
    lines = [json.loads(x) for x in r.stdout.splitlines() if x.startswith("{")]
    if r.returncode != 0 or not lines:
        print("dvmeeting_bench failed (%d): %s" % (r.returncode, r.stderr[-2000:]))
        return 1
    last = lines[-1]
    recorded = scene["end"] / 1000.0
    print("%d minutes: %d pages, %d transitions, %d annotations, %d pointer moves, 1280 x 720" %
          (minutes, minutes, transitions, annots, pointers))
    print("replayed in %.1f s: replay factor %.1f (target %d), %.2f pages/s, %d frames (%.0f frames/s)" %
          (last["wall_s"], recorded / last["wall_s"], TARGET, minutes / last["wall_s"], last["frames"],
           last["frames"] / last["wall_s"]))
    print("transitions took %.1f s of the record" % (last["transition_ms"] / 1000.0))
    if not last["frames"]:
        print("FAIL: no frame was sent")
        return 1
    if transitions and not last["transition_ms"]:
        print("FAIL: the scene's transitions did not play")
        return 1
    if recorded / last["wall_s"] < TARGET:
        print("FAIL: replay factor %.1f, below its target of %d" % (recorded / last["wall_s"], TARGET))
        return 1
    for x in lines:
        print("at %3d min: peak RSS %.1f MiB, %d frames, %.1f s" %
              (x["at"] // MINUTE, x["peak_rss_kib"] / 1024.0, x["frames"], x["wall_s"]))
    if len(lines) >= 2:
        growth = (lines[-1]["peak_rss_kib"] - lines[0]["peak_rss_kib"]) / float(lines[0]["peak_rss_kib"])
        print("peak RSS from 10 to %d min: %+.1f %%" % (minutes, 100 * growth))
        if growth > 0.10:
            print("FAIL: the peak resident size grew by more than 10 %")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
