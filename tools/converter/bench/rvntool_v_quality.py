#!/usr/bin/python3
"""Picture quality of `rvntool v` after damage, beside ffmpeg on the same
damaged stream.

For each row a libx264 stream of ffmpeg's test picture is recorded as the
camera sender writes it and damaged (rvn_quality_recording); `rvntool v`
converts the recording, and ffmpeg decodes the same damaged stream as a
standard RTP receiver hands it over. Every source frame outside a pause is
scored by the Y-PSNR of the picture shown at its time (the last picture out
at or before it; mid grey before the first) against the source frame as the
recorded stream decodes. rvntool re-encodes, ffmpeg does not: ffmpeg's error
of each frame is charged with rvntool's own error on the loss-free recording,
so that only what damage costs is compared. The table gives the mean and the
10th percentile of each, and the frames rvntool leaves out although every
packet of theirs arrived.

  rvntool_v_quality.py --rvntool BIN --maker BIN --out DIR [--small]
                       [--patterns N]

--small runs the short version the test suite runs. The script fails (exit
1) when rvntool falls below ffmpeg on either figure of a row, or leaves out a
frame whose packets all arrived. --patterns N adds, for each random-loss
row, the same loss in N - 1 other random patterns, and the mean of rvntool's
lead over ffmpeg on each figure over all N (these rows are not checked: the
table's own are).
"""

import argparse
import functools
import os
import re
import subprocess
import sys

import numpy as np

# name, GOP, profile, damage, whether every packet arrives. The baseline
# streams are CAVLC; the main-profile one is CABAC (a lost frame there has
# the decoder module write its stand-ins under a PPS of its own).
ROWS = [
    ("1 % random loss, GOP 30", 30, "baseline", "loss=1", False),
    ("5 % random loss, GOP 30", 30, "baseline", "loss=5", False),
    ("one lost packet, GOP 250 (frame 149)", 250, "baseline", "lose=149", False),
    ("one lost packet, GOP 250, CABAC", 250, "main", "lose=149", False),
    ("pause ending mid-GOP, GOP 30", 30, "baseline", "pause=5000-6500", True),
    ("reordering by 50 packets, GOP 30", 30, "baseline", "reorder=50", True),
]

FPS = 30


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def stream_name(gop, profile):
    return f"gop{gop}" if profile == "baseline" else f"gop{gop}_{profile}"


# Rows of one stream follow each other: the last stream's frames are kept
# (one at a time: they take a gigabyte at the full size).
@functools.lru_cache(maxsize=1)
def source(out, width, height, seconds, gop, profile):
    """The recorded stream and its frames as it decodes (Y planes)."""
    es = os.path.join(out, f"src_{stream_name(gop, profile)}.h264")
    if not os.path.exists(es):
        run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
             f"testsrc2=size={width}x{height}:rate={FPS}", "-frames:v", str(seconds * FPS),
             "-c:v", "libx264", "-profile:v", profile, "-bf", "0", "-g", str(gop), "-keyint_min", str(gop),
             "-x264-params", "scenecut=0", "-pix_fmt", "yuv420p", "-f", "h264", es + ".tmp"])
        os.replace(es + ".tmp", es)
    return es, luma(decode(es, ["-f", "h264"]), width, height)


def decode(path, input_args):
    """Raw I420 pictures and the time stamps of each, as ffmpeg outputs them."""
    p = run(["ffmpeg", "-nostdin", "-v", "info", "-y", "-copyts", "-threads", "1"] + input_args + ["-i", path,
             "-vf", "showinfo",
             "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"])
    stamps = [int(m) for m in re.findall(rb"\] n:\s*\d+ pts:\s*(-?\d+)", p.stderr)]
    return p.stdout, stamps


def luma(raw_and_stamps, width, height):
    raw, stamps = raw_and_stamps
    size = width * height * 3 // 2
    frames = np.frombuffer(raw, dtype=np.uint8)[: len(raw) // size * size].reshape(-1, size)
    return frames[:, : width * height].astype(np.float64), stamps


def shown(times, pictures, at, grey):
    """The picture shown at each time: the last one out at or before it."""
    order = np.argsort(times, kind="stable")
    t = np.asarray(times)[order]
    idx = np.searchsorted(t, at, side="right") - 1
    return np.array([pictures[order[i]] if i >= 0 else grey for i in idx])


def mse(a, b):
    return ((a - b) ** 2).mean(axis=1)


def psnr(m):
    return 10 * np.log10(255.0 ** 2 / np.maximum(m, 1e-10))


def pauses(folder):
    path = os.path.join(folder, "pause_time.txt")
    spans = []
    if os.path.exists(path):
        for line in open(path):
            a, b = line.split()
            spans.append((int(a), int(b)))
    return spans


def convert(args, folder, width, height):
    """rvntool's pictures with their times on the pause-free time line, and
    the frames that came out."""
    prefix = os.path.join(folder, "cam")
    p = subprocess.run([args.rvntool, "v", os.path.join(folder, "cam.idx"), os.path.join(folder, "cam.dat"),
                        prefix], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        sys.exit(f"rvntool failed on {folder}: {p.stderr.decode(errors='replace')}")
    times, pictures = [], []
    for name in sorted(os.listdir(folder)):
        m = re.fullmatch(r"cam_(\d+)_(\d+)\.avc", name)
        if not m:
            continue
        first = int(m.group(1))
        lines = open(os.path.join(folder, name[:-4] + ".off")).read().split("\n")
        offsets = [int(line.split()[0]) for line in lines if line.strip()]
        (y, _) = luma(decode(os.path.join(folder, name), ["-f", "h264"]), width, height)
        if len(y) != len(offsets):
            sys.exit(f"{name}: {len(offsets)} index lines but {len(y)} pictures")
        times += [first + o for o in offsets]
        pictures += list(y)
    return times, pictures


def score(args, gop, profile, damage, width, height, src_y, clean_mse):
    folder = os.path.join(args.out, f"{stream_name(gop, profile)}_{damage.replace('=', '_')}")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    es = os.path.join(args.out, f"src_{stream_name(gop, profile)}.h264")
    run([args.maker, es, folder, str(FPS), damage])
    frame_ms = [int(line.split()[1]) for line in open(os.path.join(folder, "frames.txt"))]
    spans = pauses(folder)
    kept = [f for f, ms in enumerate(frame_ms) if not any(a <= ms < b for a, b in spans)]
    # The converter's time line leaves the pauses out.
    converted_ms = [frame_ms[f] - sum(b - a for a, b in spans if b <= frame_ms[f]) for f in kept]
    grey = np.full(width * height, 128.0)

    times, pictures = convert(args, folder, width, height)
    ours = mse(shown(times, pictures, converted_ms, grey), src_y[kept])
    out_frames = set(times)
    left_out = sum(1 for t in converted_ms if t not in out_frames)
    if clean_mse is None:
        return psnr(ours), None, left_out, ours
    (y, stamps) = luma(decode(os.path.join(folder, "standard.ivf"), []), width, height)
    theirs = mse(shown(stamps, list(y), [frame_ms[f] for f in kept], grey), src_y[kept]) + clean_mse[kept]
    return psnr(ours), psnr(theirs), left_out, ours


def figures(values):
    return values.mean(), np.percentile(values, 10)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rvntool", required=True)
    parser.add_argument("--maker", required=True, help="rvn_quality_recording")
    parser.add_argument("--out", required=True)
    parser.add_argument("--small", action="store_true")
    parser.add_argument("--patterns", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    width, height, seconds = (160, 96, 8) if args.small else (640, 360, 20)

    print(f"{width}x{height}, {seconds} s at {FPS} fps; Y-PSNR in dB per source frame, mean / 10th percentile")
    print(f"{'row':42} {'rvntool v':>15} {'ffmpeg':>15} {'left out':>9}")
    failed = []
    clean = {}
    figures_of = {}  # (GOP, profile, damage): rvntool's and ffmpeg's figures
    for gop, profile in sorted({(row[1], row[2]) for row in ROWS}):
        _, (src_y, _) = source(args.out, width, height, seconds, gop, profile)
        *_, clean[gop, profile] = score(args, gop, profile, "none", width, height, src_y, None)
        mean, p10 = figures(psnr(clean[gop, profile]))
        label = f"loss-free, GOP {gop}" + ("" if profile == "baseline" else ", CABAC")
        print(f"{label:42} {mean:6.2f} / {p10:6.2f}")
    for name, gop, profile, damage, all_arrive in ROWS:
        _, (src_y, _) = source(args.out, width, height, seconds, gop, profile)
        ours, theirs, left_out, _ = score(args, gop, profile, damage, width, height, src_y, clean[gop, profile])
        (om, op), (tm, tp) = figures(ours), figures(theirs)
        figures_of[gop, profile, damage] = (om, op), (tm, tp)
        print(f"{name:42} {om:6.2f} / {op:6.2f} {tm:6.2f} / {tp:6.2f} {left_out:9d}")
        if om < tm or op < tp:
            failed.append(f"{name}: rvntool {om:.2f} / {op:.2f} dB below ffmpeg's {tm:.2f} / {tp:.2f}")
        if all_arrive and left_out:
            failed.append(f"{name}: {left_out} frames left out though every packet arrived")
    if args.patterns > 1:
        print("other random patterns (rvntool's lead over ffmpeg, mean / 10th percentile, dB):")
        for name, gop, profile, damage, _ in ROWS:
            if not damage.startswith("loss="):
                continue
            _, (src_y, _) = source(args.out, width, height, seconds, gop, profile)
            # Pattern 1 is the table's row.
            (om, op), (tm, tp) = figures_of[gop, profile, damage]
            leads = [(om - tm, op - tp)]
            for seed in range(2, args.patterns + 1):
                ours, theirs, _, _ = score(args, gop, profile, f"{damage}@{seed}", width, height, src_y,
                                           clean[gop, profile])
                (om, op), (tm, tp) = figures(ours), figures(theirs)
                leads.append((om - tm, op - tp))
                print(f"{name + f', pattern {seed}':42} {om:6.2f} / {op:6.2f} {tm:6.2f} / {tp:6.2f}")
            mean = np.mean(leads, axis=0)
            print(f"{name + ', lead over all patterns':42} {mean[0]:+6.2f} / {mean[1]:+6.2f}")
    for line in failed:
        print("FAIL " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
