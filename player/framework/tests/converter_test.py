#!/usr/bin/env python3
"""rvnplay as a converter over the shipped engine, provider, readers and the
video engine's encoder, on a private Xvfb.

Conversion: a 10 s window (H264_BEGIN_TIME 5000, H264_END_TIME 15000) of
the application-sharing meeting of appshare_meeting_writer at 640 x 360 and
H264_BITRATE 2000 prints "Video data conversion N% complete" texts over the
window and a newline and exits 0; the renamed ".avc"/".off" pair decodes at
640 x 360 with one picture per picture line of its index (the index's sizes
walking the stream whole); the encoder got 2 048 000 bit/s.
The same window on a 16-bit screen converts too, without a GDK complaint.
The engine tests' container shares no documents (its table of contents
names some, its sessions hold none): converting it ends with status 3.
Export: with no end time and TOC_FILE set, the table of contents is written
as XML that xmllint accepts, with the container's events, and snapshot
names from an MP4_FILE holding quotes; the process ends by itself.

usage: converter_test.py --rvnplay P --out DIR --fixture meeting.svk --trace-reader R --as-writer W
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.dom.minidom

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "provider", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "appshare", "viewer", "tests"))
import appshare_scene as sc  # noqa: E402
import conversions  # noqa: E402
from host_test import check, meeting_args, player_env, read_trace, start_xvfb, stop, wind_up  # noqa: E402
from feeder_engine_test import with_version  # noqa: E402


def prepare(tmp, name, fixture):
    home = os.path.join(tmp, name)
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n')
    return home


def run_player(args, display, home, svk, extra, timeout):
    env = player_env(args, display, home)
    # The players' own leak reports are not this test's subject.
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1"
    env.update(extra)
    try:
        # Bytes, decoded as text only here.
        p = subprocess.run([args.rvnplay, svk], env=env, cwd=home, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout)
        err = p.stderr.decode(errors="replace")
        # Whole beside the run, for a look when a check fails.
        with open(os.path.join(home, "player.err"), "w") as f:
            f.write(err)
        return p.returncode, p.stdout.decode(errors="replace"), err
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        return None, out, "timed out"


def convert_window(args, display, tmp, name, svk, extra):
    """The 10 s window from 5 s at 640 x 360 into a folder of its own: the
    player's home, that folder and run_player's answer."""
    home = prepare(tmp, name, args.fixture)
    outdir = os.path.join(tmp, name + "-out")
    os.makedirs(outdir)
    variables = {"H264_BEGIN_TIME": "5000", "H264_END_TIME": "15000", "H264_WIDTH": "640", "H264_HEIGHT": "360",
                 "H264_FILE": os.path.join(outdir, "conv")}
    variables.update(extra)
    return home, outdir, run_player(args, display, home, svk, variables, 90)


def main():
    args = meeting_args(("Xvfb", "ffprobe", "xmllint"), ("as-writer",))
    if not args:
        return 1

    tmp = tempfile.mkdtemp(prefix="pfwconv")
    svk = os.path.join(tmp, "meeting.svk")
    with open(args.fixture, "rb") as f, open(svk, "wb") as o:
        o.write(with_version(f.read(), 0x10000))
    # The sharing meeting: its scene beside the JPEG the writer reads.
    scene = os.path.join(tmp, "meeting.scene")
    shutil.copy(os.path.join(HERE, "..", "..", "..", "appshare", "viewer", "tests", "meeting.scene"), scene)
    sc.write_jpeg(tmp)
    sharing = os.path.join(tmp, "sharing.svk")
    subprocess.run([args.as_writer, scene, sharing], check=True, stdout=subprocess.DEVNULL)
    xvfb, display = start_xvfb("1280x800x24")
    try:
        # The engine tests' container holds no shared documents to convert.
        home = prepare(tmp, "none-shared", args.fixture)
        nothing = os.path.join(tmp, "nothing")
        os.makedirs(nothing)
        code, out, err = run_player(args, display, home, svk, {
            "H264_BEGIN_TIME": "5000", "H264_END_TIME": "15000", "H264_FILE": os.path.join(nothing, "conv")}, 90)
        check(code == 3 and "nothing to convert: no shared documents or applications can be shown from 0:00:05 to "
              "0:00:15" in err, "no shared documents: status 3 with the cause (%r, %s)" % (code, err[-600:]))
        check(os.listdir(nothing) == [], "no shared documents: no output %r" % os.listdir(nothing))

        # The conversion of a 10 s window.
        home, outdir, (code, out, err) = convert_window(args, display, tmp, "conv", sharing,
                                                        {"H264_BITRATE": "2000"})
        check(code == 0, "the conversion exits 0 (%r, %s)" % (code, err[-600:]))
        # Each progress text follows a carriage return, written over the
        # last; the run's end closes them with a newline, before the host's
        # own lines on the framework's notices.
        lines = out.rstrip("\n").split("\n")
        texts = lines[0].split("\r")
        progress = [re.match(r"^Video data conversion (\d+)% complete \[\d\d:\d\d:\d\d/00:00:49\]$", t)
                    for t in texts[1:]]
        check(texts[0] == "" and len(progress) > 5 and all(progress), "progress texts %r" % (texts[:3] + texts[-3:]))
        check(lines[1:] and all(t.startswith("rvnplay: notice ") for t in lines[1:]) and
              lines[-1].startswith("rvnplay: notice 200 0: "), "the notices' lines come last %r" % lines[-3:])
        percents = [int(m.group(1)) for m in progress if m]
        # The play bar's share of the whole recording (the window is 5 s to
        # 15 s of 49 s): it rises, and the end puts the bar at the total.
        check(percents and all(0 <= v <= 100 for v in percents) and percents[-1] == 100 and
              percents[-2] <= 40 and percents == sorted(percents), "the percentage ends at 100 %r" % percents[-5:])
        pairs = sorted(glob.glob(os.path.join(outdir, "conv_*_*.avc")))
        check(len(pairs) >= 1, "a renamed pair %r" % os.listdir(outdir))
        check(not glob.glob(os.path.join(outdir, "conv_[0-9]*[0-9].avc")) or
              all(re.search(r"conv_\d+_\d+\.avc$", p) for p in glob.glob(os.path.join(outdir, "*.avc"))),
              "no pair is left unrenamed %r" % os.listdir(outdir))
        for avc in pairs:
            n = len(conversions.picture_stamps(avc, check))
            p = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", avc],
                               stdout=subprocess.PIPE, text=True)
            check(p.stdout.strip() == "h264,640,360,%d" % n and n > 0,
                  "%s decodes at 640x360 with %d picture lines: %r" % (os.path.basename(avc), n, p.stdout.strip()))
        texts = read_trace(args.trace_reader, home)
        check(any("CH264EncodeProxy::Initialize, out_file=%s" % os.path.join(outdir, "conv") in t and
                  "bitrate=2048000" in t and "width=640, height=360" in t for t in texts),
              "the encoder starts at 2048000 bit/s")
        check(any("Stop RVN Player" in t for t in texts), "the player stops at the window's end")

        # On a 16-bit screen the information page's picture is made at the
        # screen's depth: the same conversion ends whole, with no GDK
        # complaint.
        xvfb16, display16 = start_xvfb("1280x800x16")
        try:
            _, outdir16, (code, out, err) = convert_window(args, display16, tmp, "conv16", sharing, {})
        finally:
            stop(xvfb16)
        check(code == 0 and "CRITICAL" not in err and glob.glob(os.path.join(outdir16, "conv_*_*.avc")),
              "a 16-bit screen converts (%r, %s)" % (code, err[-600:]))

        # The table of contents as XML, with quotes in the media name.
        home = prepare(tmp, "toc", args.fixture)
        toc = os.path.join(tmp, "toc.xml")
        mp4 = os.path.join(tmp, 'my "best" & <last> rec.v2.mp4')
        # An export builds the encoder too: its stem stays in the test's folder
        # (the fixed default's is pinned by Converter_test).
        export_stem = os.path.join(tmp, "export")
        code, out, err = run_player(args, display, home, svk,
                                    {"TOC_FILE": toc, "MP4_FILE": mp4, "H264_FILE": export_stem}, 60)
        check(code == 0, "the export exits 0 (%r, %s)" % (code, err[-600:]))
        check(os.path.exists(toc), "the XML file is written")
        if os.path.exists(toc):
            lint = subprocess.run(["xmllint", "--noout", toc], stderr=subprocess.PIPE, text=True)
            check(lint.returncode == 0, "xmllint accepts it %s" % lint.stderr)
            doc = xml.dom.minidom.parse(toc)
            items = [(int(i.getAttribute("timestamp")), int(i.getAttribute("session")), int(i.getAttribute("type")))
                     for i in doc.getElementsByTagName("item")]
            check(items[0] == (1000, 100, 256) and items[-1] == (60000, 100, 259) and
                  (5000, 6, 20) in items and (30000, 6, 20) in items and
                  [t for t, _, _ in items] == sorted(t for t, _, _ in items),
                  "the container's events in order %r" % items)
            stem = mp4[:mp4.rfind(".")]
            names = [f.getAttribute("name") for f in doc.getElementsByTagName("file")]
            check(all(n.startswith(stem + "-") for n in names), "snapshot names from the stem %r" % names)
        golden = os.path.join(HERE, "ref", "toc_sharing.xml")
        lint = subprocess.run(["xmllint", "--noout", golden], stderr=subprocess.PIPE, text=True)
        check(lint.returncode == 0, "xmllint accepts the golden sharing example %s" % lint.stderr)
        texts = read_trace(args.trace_reader, home)
        check(any("out_file=%s," % export_stem in t for t in texts),
              "the export's output stem %r" % [t for t in texts if "out_file" in t])
        # Without MP4_FILE's folder no thumbnail list lands at the root.
        home = prepare(tmp, "none", args.fixture)
        code, out, err = run_player(args, display, home, svk,
                                    {"TOC_FILE": os.path.join(tmp, "toc2.xml"), "H264_FILE": export_stem}, 60)
        check(code == 0 and os.path.exists(os.path.join(tmp, "toc2.xml")), "an export without MP4_FILE")
        check(not os.path.exists("/thumbnail_0.info") or
              os.path.getmtime("/thumbnail_0.info") < os.path.getmtime(svk), "no thumbnail list at the root")
    finally:
        status = wind_up(xvfb, tmp, "converter")
    return status


if __name__ == "__main__":
    sys.exit(main())
