#!/usr/bin/env python3
"""dvreplay's frames on a private Xvfb (96 dpi) of a slide page whose
animations are played by a person's input at the window, not by recorded
events: the red square enters with a wipe from the left on the main
sequence's click, the blue bar flies in from the left when the square is
clicked (an interactive sequence whose trigger shape the square is). A key
(right arrow) on the page plays the wipe, a click on the square the fly-in;
in a second run of two such pages, asking on the first for all of the next
slide at once shows the second with its square at once, without a frame of
the wipe. Frames are compared with numpy's picture of the page
(replay_anim_test.py's model). At most 0.5 % of the pixels may be off by
more than 32 levels.

usage: replay_input_test.py DVREPLAY WORKDIR"""
import contextlib
import io
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "anim", "tests"))
import replay_anim_test as anim  # noqa: E402
import replay_fixture as fx  # noqa: E402
import replay_run as run  # noqa: E402
import slide_page as sp  # noqa: E402

with contextlib.redirect_stdout(io.StringIO()):
    import anim_golden as ag  # noqa: E402

W, H, FRAME, NAME, DURATION = anim.W, anim.H, anim.FRAME, anim.NAME, anim.DURATION
INPUT = 0xFFFFFFFE
XK_RIGHT = 0xFF53
SQUARE_GROUP = (1 << 18) | 2
BAR_GROUP = (1 << 18) | 3
check = run.Checks()


def page_tables():
    """The page of replay_anim_test.py with the fly-in moved to a sequence
    of its own that a click on the square starts."""
    shapes, groups = anim.shapes_and_groups()
    ids = iter(range(anim.ANIM + 1, anim.ANIM + 100))
    timeline, main, inter = next(ids), next(ids), next(ids)
    wipe, fly = next(ids), next(ids)
    b = [next(ids) for _ in range(4)]
    t = [next(ids) for _ in range(4)]
    recs = [ag.record(128, timeline, struct.pack("<BIB", 0, main, 1) + struct.pack("<I", inter), 4),
            ag.record(129, main, struct.pack("<H", 1) + struct.pack("<I", wipe), 4),
            ag.record(129, inter, struct.pack("<H", 1) + struct.pack("<I", fly), 4)]

    def effect(eid, group, kind, behaviours, trigger_shape):
        head = struct.pack("<IH", group, 0)
        timing = ag.timing(Duration=DURATION, TriggerType=1, TriggerShape=trigger_shape)
        return ag.record(130, eid, head + ag.nested(timing) + struct.pack("<H", kind) + ag.nested(ag.parameters()) +
                         ag.nested(ag.information()) + struct.pack("<HHHB", 0, 0, 0, 0) +
                         struct.pack("<H", len(behaviours)) + b"".join(struct.pack("<I", x) for x in behaviours), 4)

    recs.append(effect(wipe, SQUARE_GROUP, 22, b[0:2], ag.NONE))
    recs.append(effect(fly, BAR_GROUP, 2, b[2:4], SQUARE_GROUP))
    recs += anim.behaviour_records(b, t)
    return sp.page_tables(NAME, shapes, groups, [(recs, 256)])


def replay(dvreplay, work, name, tables, inputs, pages=1):
    """dvreplay's lines and frames folder for the pages (each the tables)
    with the first shown at 500 ms, and the inputs (time, bytes) after it."""
    frames = run.fresh_dir(os.path.join(work, name + "-frames"))
    blocks = os.path.join(work, name + "-blocks")
    os.makedirs(blocks, exist_ok=True)
    R = fx.RECORDING
    items = [(0, R, fx.new_document())]
    for n in range(pages):
        record = sp.kdoc.page(n, NAME, 0, -1, tables, FRAME)
        with open(os.path.join(blocks, str(1000 + n)), "wb") as f:
            f.write(record)
        items.append((100 + n, R, fx.pdu(3, Action=1, PageID=n, DocumentID=fx.DOC, PageWidth=FRAME[0],
                                         PageHeight=FRAME[1], Param=0) +
                      record[:sp.kdoc.head_size(NAME)] + fx.text(NAME) + struct.pack("<I", 1000 + n)))
    items += [(400, R, fx.switch_document()), (500, R, fx.change_page(0))]
    items += [(t, INPUT, b) for t, b in inputs]
    items.append((4500, R, fx.pdu(22, Action=3, DocumentID=fx.DOC, PageID=0, X=0, Y=0, Param=0)))
    rec = os.path.join(work, name + ".rec")
    with open(rec, "wb") as f:
        f.write(fx.records(items))
    with run.xvfb() as display:
        tpp = run.twips_per_pixel(display)
        lines = run.dvreplay(dvreplay, frames, (W, H), blocks, rec, display)
    return lines, frames, tpp


def scale(lines, tpp):
    notes = run.view_information(lines)
    check("view information", bool(notes))
    check.stop_if_failed()
    page_w = struct.unpack("<I", notes[0][:4])[0]
    kx = page_w / float(FRAME[0])
    return kx, kx * tpp[0] / tpp[1]


def framed(lines, t0, t1):
    return [x for x in lines if x.get("frames") and t0 <= x["time"] < t1]


def plays(lines, frames, t0, want, name):
    """The effect started by the input at t0 plays over its duration: its
    frames follow the model (want(p), p from 0 to 1, the start found within
    50 ms) and its last one is its final state."""
    ticks = framed(lines, t0, t0 + DURATION + 200)
    check(name + ": frames on its ticks", len(ticks) >= DURATION // 60, str(len(ticks)))
    best = None
    for start in range(t0, t0 + 50, 10):
        errs = []
        for x in ticks:
            p = 1.0 if x["time"] >= t0 + DURATION else max(0.0, (x["time"] - start) / float(DURATION))
            errs.append(run.off(run.picture(frames, x["frames"][-1]), want(p)))
        if errs and (best is None or max(errs) < max(best)):
            best = errs
    if best:
        print("%s: %d frames, at most %d pixels off" % (name, len(best), max(best)))
        check(name + ": every frame within 0.5 % of the pixels", max(best) <= 0.005 * W * H, str(max(best)))
    # Not all at once: half way, the picture is neither the start nor the end.
    mid = [x for x in ticks if t0 + DURATION * 0.4 <= x["time"] <= t0 + DURATION * 0.6]
    check(name + ": frames half way", bool(mid))
    if mid:
        pic = run.picture(frames, mid[0]["frames"][-1])
        check(name + ": half way is neither start nor end",
              run.off(pic, want(0.0)) > 0.005 * W * H and run.off(pic, want(1.0)) > 0.005 * W * H)


def main():
    dvreplay, work = sys.argv[1], check.private_work(sys.argv[2])
    tables = page_tables()

    # A key, then a click on the square (its middle: 3000 twips, 200 pixels
    # at 15 twips a pixel).
    key, click = 1000, 2600
    lines, frames, tpp = replay(dvreplay, work, "input", tables,
                               [(key, b"K" + struct.pack("<I", XK_RIGHT)),
                                (click, b"C" + struct.pack("<ii", 200, 200))])
    inputs = [x.get("input") for x in lines if "input" in x]
    check("both inputs taken", inputs == ["key %d" % XK_RIGHT, "click 200 200"], str(inputs))
    kx, ky = scale(lines, tpp)
    before = framed(lines, 0, key)
    check("the page is painted", bool(before))
    if before:
        n = run.off(run.picture(frames, before[-1]["frames"][-1]), anim.model(kx, ky, None, None))
        check("before the key neither shape shows", n <= 0.005 * W * H, str(n))
    plays(lines, frames, key, lambda p: anim.model(kx, ky, p, None), "the key's wipe")
    between = framed(lines, key + DURATION + 200, click)
    for x in between:
        n = run.off(run.picture(frames, x["frames"][-1]), anim.model(kx, ky, 1.0, None))
        check("between: the square alone at %d" % x["time"], n <= 0.005 * W * H, str(n))
    plays(lines, frames, click, lambda p: anim.model(kx, ky, 1.0, p), "the click's fly-in")

    # All of the slide at once: the square's final state with the first
    # frame after the ask, no wipe between; the bar's sequence waits.
    ask = 1000
    lines, frames, tpp = replay(dvreplay, work, "next", tables, [(ask, b"N")], pages=2)
    check("the ask taken", [x.get("input") for x in lines if "input" in x] == ["next slide"])
    kx, ky = scale(lines, tpp)

    def pos(x):
        docs = [d for d in x["docs"] if d["id"] == fx.DOC]
        return docs[0].get("pos") if docs else None

    check("the first page shown before the ask", pos([x for x in lines if x.get("time", 0) < ask][-1]) == 0)
    check("the second page shown after it", pos(lines[-1]) == 1, str(pos(lines[-1])))
    after = framed(lines, ask, ask + DURATION + 500)
    check("frames after the ask", bool(after))
    if after:
        check("shown within 100 ms", after[0]["time"] <= ask + 100, str(after[0]["time"]))
    for x in after:
        n = run.off(run.picture(frames, x["frames"][-1]), anim.model(kx, ky, 1.0, None))
        check("after the ask: the square whole at %d" % x["time"], n <= 0.005 * W * H, str(n))
    check.report()


if __name__ == "__main__":
    main()
