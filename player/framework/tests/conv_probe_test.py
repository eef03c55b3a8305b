#!/usr/bin/env python3
"""The converter's output over the video engine's real encoder, judged by
tools nobody here wrote: ffprobe reads the renamed ".avc" at the conversion
size with one picture per ".off" line that holds one (a key frame's
parameter sets have a line of their own), the lines' sizes walking the
stream whole, and a key frame first; ffmpeg's PSNR
against the frames given is at least 30 dB; pure red decodes red; JPEG
snapshots carry the quality asked for (ImageMagick's identify).

usage: conv_probe_test.py --probe CONV_PROBE
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

import conversions

FAILURES = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        FAILURES.append(what)


def run(cmd, env=None):
    return subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    for tool in ("ffprobe", "ffmpeg", "identify"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1
    tmp = tempfile.mkdtemp(prefix="convprobe")
    env = dict(os.environ, TORVA_MS_HOME=tmp + "/")
    for var in ("H264_WIDTH", "H264_HEIGHT", "H264_FPS", "H264_BITRATE", "H264_FILE"):
        env.pop(var, None)
    try:
        # 100 frames of a moving picture at 768 x 576.
        raw = os.path.join(tmp, "pattern.bgr")
        r = run([args.probe, "pattern", os.path.join(tmp, "pat"), raw, "100"], env)
        check(r.returncode == 0, "the probe encodes the pattern: %s" % r.stderr.strip()[-300:])
        avc = r.stdout.strip()
        m = re.match(r".*/pat_(\d+)_(\d+)\.avc$", avc)
        check(m is not None and os.path.exists(avc), "a renamed pair %r" % avc)
        if m:
            off = avc[:-4] + ".off"
            lines = open(off).read().splitlines()
            check(all(re.match(r"^\d+\t\t\d+\t\d+$", line) for line in lines), "index lines of three numbers")
            index, whole = conversions.index(avc)
            check(whole, "index sizes add up to the stream %d/%d"
                  % (sum(line[2] for line in index), os.path.getsize(avc)))
            # The engine hands the key frame's parameter sets over on their
            # own: the first line is theirs, at the first picture's stamps.
            check(len(index) > 1 and not index[0][3] and index[1][3] and index[0][:2] == index[1][:2],
                  "the parameter sets have a line of their own %r" % index[:2])
            lines = [line for line in index if line[3]]
            p = run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                     "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", avc])
            check(p.stdout.strip() == "h264,768,576,%d" % len(lines) and len(lines) == 100,
                  "ffprobe reads 768x576 h264 with one frame per picture line: %r, %d lines"
                  % (p.stdout.strip(), len(lines)))
            p = run(["ffprobe", "-v", "error", "-show_entries", "frame=pict_type", "-read_intervals", "%+#1",
                     "-of", "csv=p=0", avc])
            check(p.stdout.strip().splitlines()[:1] == ["I"], "the first frame is a key frame %r" % p.stdout)
            # Stamps: the name spans the first and the last input stamp.
            stamps = [line[0] for line in lines]
            first, last = int(m.group(1)), int(m.group(2))
            want_first = stamps[0] + 5000 if stamps[-1] - stamps[0] > 4999 else stamps[0]
            want_last = stamps[-1] - 2000 if stamps[-1] - want_first > 1999 else stamps[-1]
            check((first, last) == (want_first, want_last), "named %d_%d from stamps %d..%d"
                  % (first, last, stamps[0], stamps[-1]))
            check(all(b > a for a, b in zip(stamps, stamps[1:])), "input stamps only go forward")
            p = run(["ffmpeg", "-v", "info", "-nostats", "-f", "h264", "-i", avc, "-f", "rawvideo", "-pix_fmt",
                     "bgr24", "-s", "768x576", "-i", raw, "-lavfi", "psnr", "-f", "null", "-"])
            got = re.search(r"PSNR .*average:([0-9.inf]+)", p.stderr)
            psnr = float(got.group(1)) if got else 0.0
            check(psnr >= 30.0, "PSNR against the pattern %.1f dB" % psnr)

        # Pure red decodes red.
        r = run([args.probe, "red", os.path.join(tmp, "red"), "12"], env)
        check(r.returncode == 0, "the probe encodes red: %s" % r.stderr.strip()[-300:])
        red = r.stdout.strip()
        if os.path.exists(red):
            p = subprocess.run(["ffmpeg", "-v", "error", "-f", "h264", "-i", red, "-frames:v", "1", "-f",
                                "rawvideo", "-pix_fmt", "rgb24", "-"], stdout=subprocess.PIPE)
            px = p.stdout
            n = len(px) // 3
            mean = [sum(px[c::3]) / n for c in range(3)] if n else [0, 0, 0]
            check(n == 768 * 576 and mean[0] > 230 and mean[1] < 30 and mean[2] < 30,
                  "red decodes red: %d pixels, mean %r" % (n, [round(v) for v in mean]))

        # Snapshot quality: below 10 and above 100 save at 100.
        for asked, want in ((5, 100), (50, 50), (150, 100)):
            jpg = os.path.join(tmp, "q%d.jpeg" % asked)
            r = run([args.probe, "jpeg", jpg, str(asked)], env)
            q = run(["identify", "-format", "%Q", jpg]).stdout.strip() if r.returncode == 0 else ""
            check(q == str(want), "quality %d saves at %s (%r)" % (asked, want, q))
        r = run([args.probe, "jpeg", os.path.join(tmp, "no", "such", "dir.jpeg"), "50"], env)
        check(r.returncode == 4, "an unwritable JPEG gives 4 (%d)" % r.returncode)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if FAILURES:
        print("%d checks failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
