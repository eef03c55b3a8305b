#!/usr/bin/env python3
"""dvreplay's frames on a private Xvfb (96 dpi) of a slide page with slide
animations played by recorded animation events: a red square enters with a
wipe from the left, then a blue rectangle flies in from the left, each on a
click (event 129 of an animation-event PDU). The page, its shapes and its
timeline are written field by field (slide_page.py, anim_golden.py's
records); every frame a tick of an effect sends is compared with numpy's
picture of it: the wipe's mask from transition_masks.py's wipe at the
effect's progress, the fly-in's position from the motion's from and to in
1/10000 of the slide, rounded half away from zero. At most 0.5 % of the
pixels may be off by more than 32 levels.

usage: replay_anim_test.py DVREPLAY WORKDIR"""
import contextlib
import io
import os
import struct
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "anim", "tests"))
import replay_fixture as fx  # noqa: E402
import replay_run as run  # noqa: E402
import slide_page as sp  # noqa: E402
import transition_masks as tm  # noqa: E402

with contextlib.redirect_stdout(io.StringIO()):
    import anim_golden as ag  # noqa: E402

W, H = 1024, 768
FRAME = (15360, 11520)
NAME = "Animated"
DURATION = 1000
check = run.Checks()


# The shapes in twips: (position, size, colour).
SQUARE = ((1500, 1500), (3000, 3000), (255, 0, 0))
BAR = ((6000, 6000), (6000, 1500), (0, 0, 255))
# The fly-in starts half the slide's width to the left.
FLY_FROM = -5000
# Animation records live in the page's third table.
ANIM = 2 << 18


def shapes_and_groups():
    """The slide's background first (a white rectangle of the page's size,
    slider type 4), then the two shapes: (shapes, groups)."""
    shapes, groups = [], []
    for i, (pos, size, rgb) in enumerate((((0, 0), FRAME, (255, 255, 255)), SQUARE, BAR)):
        fill, shape = 2 * i + 1, 2 * i + 2
        shapes += [sp.colour_fill(fill, rgb), sp.autoshape(shape, 1, size[0], size[1], fill)]
        groups.append(sp.group((1 << 18) | (i + 1), shape, pos, size, i + 1, 4 if i == 0 else 1))
    return shapes, groups


def behaviour_records(b, t):
    """The records of the wipe's behaviours (b[0:2]) and the fly-in's
    (b[2:4]) with their typed parts (t): each effect shown at its start,
    then the filter or the motion."""
    recs = []
    kinds = [(8, 1), (7, DURATION), (8, 1), (1, DURATION)]
    for bid, tid, (kind, duration) in zip(b, t, kinds):
        recs.append(ag.record(131, bid, struct.pack("<BB", 0, 0) + ag.nested(ag.timing(Duration=duration)) +
                              struct.pack("<BI", kind, tid), 1))
    typed = [(8, (8, (1, 1))), (7, (18, 23, 1)), (8, (8, (1, 1))), (1, (0, 0, FLY_FROM, 0, 0, 0, [], []))]
    for tid, (kind, fields) in zip(t, typed):
        recs.append(ag.record(131 + kind, tid, ag.typed_body(kind, fields, False), 4 if kind in (1, 5) else 1))
    return recs


def page_tables():
    shapes, groups = shapes_and_groups()
    ids = iter(range(ANIM + 1, ANIM + 100))
    timeline, sequence = next(ids), next(ids)
    wipe, fly = next(ids), next(ids)
    b = [next(ids) for _ in range(4)]
    t = [next(ids) for _ in range(4)]
    recs = [ag.record(128, timeline, struct.pack("<BIB", 0, sequence, 0), 4),
            ag.record(129, sequence, struct.pack("<H", 2) + struct.pack("<II", wipe, fly), 4)]

    def effect(eid, group, index, kind, behaviours):
        head = struct.pack("<IH", group, index)
        return ag.record(130, eid, head + ag.nested(ag.timing(Duration=DURATION, TriggerType=1)) +
                         struct.pack("<H", kind) + ag.nested(ag.parameters()) + ag.nested(ag.information()) +
                         struct.pack("<HHHB", 0, 0, 0, 0) + struct.pack("<H", len(behaviours)) +
                         b"".join(struct.pack("<I", x) for x in behaviours), 4)

    recs.append(effect(wipe, (1 << 18) | 2, 0, 22, b[0:2]))
    recs.append(effect(fly, (1 << 18) | 3, 1, 2, b[2:4]))
    recs += behaviour_records(b, t)
    return sp.page_tables(NAME, shapes, groups, [(recs, 256)])


def rnd(v):
    return int(v + 0.5) if v > 0 else -int(0.5 - v)


def box(pos, size, kx, ky):
    l, t = rnd(pos[0] * kx), rnd(pos[1] * ky)
    return l, t, l + int(abs(size[0]) * kx + 0.5), t + int(abs(size[1]) * ky + 0.5)


def model(kx, ky, wipe_p, fly_p):
    """The page with the square wiped in to wipe_p (None: hidden) and the
    bar flown in to fly_p (None: hidden)."""
    img = np.full((H, W, 3), 255, np.int32)
    if wipe_p is not None:
        (pos, size, rgb) = SQUARE
        l, t, r, b = box(pos, size, kx, ky)
        if wipe_p >= 1.0:
            img[t:b, l:r] = rgb
        else:
            # The mask covers the drawing rectangle: the shape and 90 twips
            # around it.
            ml, mt, mr, mb = box((pos[0] - 90, pos[1] - 90), (size[0] + 180, size[1] + 180), kx, ky)
            mw, mh = mr - ml, mb - mt
            m = tm.Mask(mw, mh)
            tm.wipe(m, mh, tm.f32(wipe_p), 'left')
            shown = np.array(m.rows[:mh], bool)[:, :mw]
            region = np.zeros((H, W), bool)
            region[mt:mb, ml:mr] = shown
            shape = np.zeros((H, W), bool)
            shape[t:b, l:r] = True
            img[region & shape] = rgb
    if fly_p is not None:
        (pos, size, rgb) = BAR
        x = rnd(pos[0] + FRAME[0] * (FLY_FROM + (0 - FLY_FROM) * tm.f32(min(fly_p, 1.0))) / 10000.0)
        l, t, r, b = box((x, pos[1]), size, kx, ky)
        img[t:b, max(l, 0):max(r, 0)] = rgb
    return img


def main():
    dvreplay, work = sys.argv[1], check.private_work(sys.argv[2])
    out_frames = run.fresh_dir(os.path.join(work, "frames"))
    tables = page_tables()
    blocks = os.path.join(work, "blocks")
    sp.write_block(blocks, NAME, tables, FRAME)

    def click(t, context):
        """A step forward with the presenter's context before it."""
        return (t, fx.RECORDING, fx.pdu(24, Action=129, PageID=0, DocumentID=fx.DOC, Param=0, Param1=0,
                                        AnimContext=context))

    R = fx.RECORDING
    clicks = (1000, 2500)
    items = [(0, R, fx.new_document()), (100, R, sp.append_page(NAME, tables, FRAME)),
             (400, R, fx.switch_document()), (500, R, fx.change_page(0)),
             # Nothing played yet; then the main sequence (0) waiting for
             # its second effect with the first one finished.
             click(clicks[0], {"PageNo": 0, "Sequences": [], "Effects": []}),
             click(clicks[1], {"PageNo": 0, "Sequences": [[0, 1, 0]], "Effects": [[0, 0, 1, DURATION]]}),
             (4000, R, fx.pdu(22, Action=3, DocumentID=fx.DOC, PageID=0, X=0, Y=0, Param=0))]
    rec = os.path.join(work, "anim.rec")
    with open(rec, "wb") as f:
        f.write(fx.records(items))

    with run.xvfb() as display:
        tpp = run.twips_per_pixel(display)
        lines = run.dvreplay(dvreplay, out_frames, (W, H), blocks, rec, display)
    pdus = [x for x in lines if "result" in x]
    check("every PDU taken", all(x["result"] == 0 for x in pdus), str([x["result"] for x in pdus]))
    notes = run.view_information(lines)
    check("view information", bool(notes))
    check.stop_if_failed()
    # The page fills the window's width; down, the screen's own twips per
    # pixel (the page's height in pixels is rounded).
    page_w = struct.unpack("<I", notes[0][:4])[0]
    kx = page_w / float(FRAME[0])
    ky = kx * tpp[0] / tpp[1]

    def frame_at(line):
        return run.picture(out_frames, line["frames"][-1])

    off = run.off

    # Before the first click the page shows neither shape.
    painted = [x for x in lines if x.get("frames") and x["time"] < clicks[0]]
    check("the page is painted", bool(painted))
    if painted:
        n = off(frame_at(painted[-1]), model(kx, ky, None, None))
        check("before the clicks neither shape shows", n <= 0.005 * W * H, str(n))

    # Each effect's ticks: their frames against the model. Its behaviours
    # start on the first timer tick after the click (the click starts the
    # timer again: within 40 ms); the effect ends, in its final state, when
    # its duration has passed since the click.
    worst = 0
    counts = []
    for k, t0 in enumerate(clicks):
        ticks = [x for x in lines if x.get("frames") and t0 <= x["time"] < t0 + DURATION + 200]
        counts.append(len(ticks))
        check("effect %d: frames on its ticks" % k, len(ticks) >= DURATION // 60, str(len(ticks)))
        best = None
        for start in range(t0, t0 + 50, 10):
            errs = []
            for x in ticks:
                p = 1.0 if x["time"] >= t0 + DURATION else max(0.0, (x["time"] - start) / float(DURATION))
                want = model(kx, ky, p, None) if k == 0 else model(kx, ky, 1.0, p)
                errs.append(off(frame_at(x), want))
            if errs and (best is None or max(errs) < max(best[1])):
                best = (start, errs)
        if not best:
            continue
        start, errs = best
        worst = max(worst, max(errs))
        print("effect %d: %d frames from %d ms, at most %d pixels off" % (k, len(errs), start, max(errs)))
        check("effect %d: every frame within 0.5 %% of the pixels" % k, max(errs) <= 0.005 * W * H,
              str(max(errs)))
        # The effect moves: its frames are not all one picture.
        check("effect %d: the frames change" % k, len({x["frames"][-1] for x in ticks}) > 5)
    # At the end both shapes stand where the page puts them.
    last = [x for x in lines if x.get("frames")][-1]
    n = off(frame_at(last), model(kx, ky, 1.0, 1.0))
    check("the end: both shapes in place", n <= 0.005 * W * H, str(n))
    check.report()


if __name__ == "__main__":
    main()
