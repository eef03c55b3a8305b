#!/usr/bin/env python3
"""Meetings whose shared document has slides animated by their timelines,
written field by field as the scene writer writes a meeting's document
sharing (index.rec, cache.idx, cache.dat; meeting_scene.py), for
rvndv_meeting_writer to make a saved recording of.

A page is a name, its shapes (position and size in twips, colour) and its
main sequence of effects: an entrance by a wipe from the left or a fly-in
from the left, an emphasis that turns the shape by 45 degrees, an exit
that flies it out to the right and hides it; each triggered on click, with
the previous effect or after it, with its duration and delay, a turn
played twice (back and forth) or until the slide ends. A page
without effects has no timeline. The events: new_document, append_page N,
switch_document, page N (a page change) and click (one step forward on the
page shown, event 129 of an animation-event PDU, with the presenter's
context before it: the effects of the groups played since the page was
last shown, each finished, and the next effect a click starts).

generate(seed) makes a meeting of its own from a seed: two or three pages
with timelines and a plain one, their effects of every kind and trigger,
and a play through them with clicks, page changes away and back, and a
page change that cuts an effect under way."""
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "anim", "tests"))
import contextlib  # noqa: E402
import io  # noqa: E402

import meeting_scene as ms  # noqa: E402
import replay_fixture as fx  # noqa: E402
import rvn_records as rr  # noqa: E402
import slide_page as sp  # noqa: E402

with contextlib.redirect_stdout(io.StringIO()):
    import anim_golden as ag  # noqa: E402

FRAME = (15360, 11520)
TITLE = "Animated"
NONE = 0xFFFFFFFF
# Animation records live in the page's third table.
ANIM = 2 << 18
TRIGGERS = {"click": 1, "with": 2, "after": 3}
# Each kind: its effect type, whether it is an exit, and its behaviours
# (kind, typed fields, timing) for a duration.
FLY_FROM, FLY_TO, TURN = -5000, 5000, 45


def behaviours(kind, duration):
    shown = (8, (8, (1, 1)), dict(Duration=1))
    if kind == "wipe":
        return 22, 0, [shown, (7, (18, 23, 1), dict(Duration=duration))]
    if kind == "fly":
        return 2, 0, [shown, (1, (0, 0, FLY_FROM, 0, 0, 0, [], []), dict(Duration=duration))]
    if kind == "spin":
        return 8, 0, [(4, (TURN, 0, 0), dict(Duration=duration))]
    if kind == "out":
        return 3, 1, [(1, (0, 0, 0, 0, FLY_TO, 0, [], []), dict(Duration=duration)),
                      (8, (8, (1, 0)), dict(Duration=1, TriggerDelayTime=duration))]
    raise ValueError(kind)


def shape_groups(shapes):
    """The slide's white background (slider type 4), then the shapes:
    (shape records, group records)."""
    recs, groups = [], []
    for i, (pos, size, rgb) in enumerate([((0, 0), FRAME, (255, 255, 255))] + list(shapes)):
        fill, shape = 2 * i + 1, 2 * i + 2
        recs += [sp.colour_fill(fill, rgb), sp.autoshape(shape, 1, size[0], size[1], fill)]
        groups.append(sp.group((1 << 18) | (i + 1), shape, pos, size, i + 1, 4 if i == 0 else 1))
    return recs, groups


def timeline(effects):
    """The records of a timeline whose main sequence holds the effects."""
    ids = iter(range(ANIM + 1, ANIM + 100000))
    tl, seq = next(ids), next(ids)
    eids = [next(ids) for _ in effects]
    recs = [ag.record(128, tl, struct.pack("<BIB", 0, seq, 0), 4),
            ag.record(129, seq, struct.pack("<H", len(eids)) + b"".join(struct.pack("<I", e) for e in eids), 4)]
    tail = []
    for index, (e, eid) in enumerate(zip(effects, eids)):
        kind, exit_, parts = behaviours(e["kind"], e["duration"])
        bids = [next(ids) for _ in parts]
        tids = [next(ids) for _ in parts]
        head = struct.pack("<IH", (1 << 18) | (e["shape"] + 2), index)
        timing = ag.timing(Duration=e["duration"], TriggerType=TRIGGERS[e["trigger"]],
                           TriggerDelayTime=e.get("delay", 0), RepeatCount=e.get("repeat", 1),
                           AutoReverse=e.get("reverse", 0))
        recs.append(ag.record(130, eid, head + ag.nested(timing) + struct.pack("<H", kind) +
                              ag.nested(ag.parameters()) + ag.nested(ag.information()) +
                              struct.pack("<HHHB", 0, 0, 0, exit_) + struct.pack("<H", len(bids)) +
                              b"".join(struct.pack("<I", b) for b in bids), 4))
        for bid, tid, (bkind, fields, t) in zip(bids, tids, parts):
            tail.append(ag.record(131, bid, struct.pack("<BB", 0, 0) + ag.nested(ag.timing(**t)) +
                                  struct.pack("<BI", bkind, tid), 1))
            tail.append(ag.record(131 + bkind, tid, ag.typed_body(bkind, fields, False), 4 if bkind in (1, 5) else 1))
    return recs + tail


def page_record(n, page):
    shapes, groups = shape_groups(page["shapes"])
    more = [(timeline(page["effects"]), 256)] if page.get("effects") else []
    tables = sp.page_tables(page["name"], shapes, groups, more, page_no=n)
    return sp.page_record(page["name"], tables, FRAME, n), tables


def length(e):
    """How long an effect plays: each pass (there and back when it
    reverses) for its passes; one repeating until the slide ends hands over
    to an after-previous one after its first."""
    passes = e.get("repeat", 1)
    return e["duration"] * (2 if e.get("reverse") else 1) * (passes if passes > 0 else 1)


def groups_of(effects):
    """The main sequence's click groups: [[(index, start, end)]], each
    effect's start and end in ms from its group's click."""
    out = []
    for i, e in enumerate(effects):
        if e["trigger"] == "click" or not out:
            out.append([])
            start = 0
        elif e["trigger"] == "with":
            start = out[-1][-1][1] if out[-1] else 0
        else:
            start = max(x[2] for x in out[-1]) if out[-1] else 0
        begin = start + e.get("delay", 0)
        out[-1].append((i, begin, begin + length(e)))
    return out


def group_length(effects, k):
    return max(x[2] for x in groups_of(effects)[k])


def context(page_no, effects, played):
    """The presenter's context before a click, played groups since the page
    was shown."""
    if not played:
        return {"PageNo": page_no, "Sequences": [], "Effects": []}
    groups = groups_of(effects)
    done = [x for g in groups[:played] for x in g]
    nxt = groups[played][0][0] if played < len(groups) else len(effects)
    return {"PageNo": page_no, "Sequences": [[0, nxt, 0]], "Effects": [[0, i, 1, end] for i, _, end in done]}


def index_records(meeting, records, start=0):
    pages = meeting["pages"]
    out = []
    shown, played = None, {}
    for t, kind, *args in meeting["events"]:
        a = args[0] if args else None
        t += start
        if kind == "new_document":
            out.append(rr.index_record(t, 128, TITLE, 2, fx.new_document(title=TITLE), doc=fx.DOC,
                                       params=(fx.DOC, NONE, 0)))
        elif kind == "append_page":
            head = records[a][:struct.unpack_from("<H", records[a])[0]]
            pdu = (fx.pdu(3, Action=1, PageID=a, DocumentID=fx.DOC, PageWidth=FRAME[0], PageHeight=FRAME[1],
                          Param=0) + head + fx.text(pages[a]["name"]) + struct.pack("<I", fx.entity(a)))
            out.append(rr.index_record(t, 130, pages[a]["name"], 3, pdu, doc=fx.DOC, page=a,
                                       params=(0, fx.entity(a), 0)))
        elif kind == "switch_document":
            out.append(rr.index_record(t, 129, "", 2, fx.switch_document(), doc=fx.DOC))
        elif kind == "page":
            shown = a
            played[a] = 0
            out.append(rr.index_record(t, 131, "", 3, fx.change_page(a), doc=fx.DOC, page=a))
        elif kind == "click":
            c = context(shown, pages[shown]["effects"], played[shown])
            played[shown] += 1
            pdu = fx.pdu(24, Action=129, PageID=shown, DocumentID=fx.DOC, Param=0, Param1=0, AnimContext=c)
            out.append(rr.index_record(t, 15, "", 24, pdu, doc=fx.DOC, page=shown))
        else:
            raise ValueError("unknown event %r" % kind)
    return b"".join(out)


def write(meeting, folder, start=0):
    """The scene writer's three files of the meeting into folder."""
    os.makedirs(folder, exist_ok=True)
    records = [page_record(n, p)[0] for n, p in enumerate(meeting["pages"])]
    data, index = ms.cache(records)
    for name, content in (("index.rec", index_records(meeting, records, start)), ("cache.idx", index),
                          ("cache.dat", data)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)


def issue_meeting():
    """The slide of replay_anim_test.py (a red square that wipes in on a
    click, a blue bar that flies in on a second click, 1 s each) and a
    plain page, played away from and back to the slide."""
    slide = {"name": TITLE,
             "shapes": [((1500, 1500), (3000, 3000), (255, 0, 0)), ((6000, 6000), (6000, 1500), (0, 0, 255))],
             "effects": [dict(shape=0, kind="wipe", trigger="click", duration=1000),
                         dict(shape=1, kind="fly", trigger="click", duration=1000)]}
    plain = {"name": "Plain", "shapes": [((2000, 2000), (8000, 6000), (0, 160, 0))]}
    events = [[0, "new_document"], [100, "append_page", 0], [200, "append_page", 1], [400, "switch_document"],
              [500, "page", 0], [2000, "click"], [4000, "click"], [5500, "page", 1], [6500, "page", 0],
              [7000, "click"], [7500, "page", 1], [8500, "page", 0], [9000, "click"]]
    return {"pages": [slide, plain], "events": events, "end": 11000}


def repeats_meeting():
    """A slide whose turns repeat: one until the slide ends, starting with
    an entrance and carried on through the later steps (an after-previous
    fly-in takes over after its first pass), one back and forth twice on
    a later click; played through, away to a plain page and back."""
    slide = {"name": "Repeats",
             "shapes": [((1500, 1500), (3000, 3000), (255, 0, 0)), ((6000, 6000), (6000, 1500), (0, 0, 255)),
                        ((9500, 1500), (3000, 2500), (200, 120, 0))],
             "effects": [dict(shape=0, kind="wipe", trigger="click", duration=800),
                         dict(shape=0, kind="spin", trigger="with", duration=600, repeat=-2),
                         dict(shape=1, kind="fly", trigger="after", duration=800, delay=200),
                         dict(shape=2, kind="wipe", trigger="click", duration=500),
                         dict(shape=2, kind="spin", trigger="after", duration=500, repeat=2, reverse=1),
                         dict(shape=1, kind="out", trigger="click", duration=600)]}
    plain = {"name": "Plain", "shapes": [((2000, 2000), (8000, 6000), (0, 160, 0))]}
    events = [[0, "new_document"], [100, "append_page", 0], [200, "append_page", 1], [400, "switch_document"],
              [500, "page", 0], [1000, "click"], [3500, "click"], [6500, "click"], [8000, "page", 1],
              [8800, "page", 0], [9300, "click"], [10300, "click"]]
    return {"pages": [slide, plain], "events": events, "end": 13000}


COLOURS = [(255, 0, 0), (0, 0, 255), (0, 160, 0), (200, 120, 0), (150, 0, 150), (0, 150, 150)]


def generate(seed):
    """A meeting of its own for the seed (see the module's text)."""
    rnd = random.Random(seed)
    passes = random.Random(seed + 1000)
    pages = []
    kinds = ["wipe", "fly", "spin", "out"]
    for n in range(rnd.choice((2, 3))):
        shapes, effects = [], []
        for i in range(rnd.randint(2, 4)):
            x, y = rnd.randrange(500, 9000, 100), rnd.randrange(500, 7000, 100)
            shapes.append(((x, y), (rnd.randrange(1500, 4500, 100), rnd.randrange(1000, 3500, 100)),
                           COLOURS[(i + n) % len(COLOURS)]))
        # Each shape enters first; some turn or leave later.
        for i in range(len(shapes)):
            effects.append(dict(shape=i, kind=rnd.choice(["wipe", "fly"]), trigger="click",
                                duration=rnd.choice((500, 800, 1000))))
        for i in rnd.sample(range(len(shapes)), rnd.randint(1, len(shapes))):
            effects.append(dict(shape=i, kind=rnd.choice(["spin", "out"]), trigger="click",
                                duration=rnd.choice((600, 1000))))
        # Some turns play twice (back and forth), or until the slide ends
        # (drawn apart, so that the rest of the meeting stays the seed's).
        for e in effects:
            if e["kind"] == "spin" and passes.random() < 0.6:
                e["repeat"] = passes.choice((2, 2, -2))
                e["reverse"] = passes.choice((0, 1))
        # With-previous and after-previous effects join the groups.
        for e in effects[1:]:
            r = rnd.random()
            if r < 0.2:
                e["trigger"] = "with"
            elif r < 0.4:
                e["trigger"] = "after"
                e["delay"] = rnd.choice((0, 200))
        pages.append({"name": "Slide %d" % (n + 1), "shapes": shapes, "effects": effects})
    assert all(k in kinds for p in pages for k in [e["kind"] for e in p["effects"]])
    pages.append({"name": "Plain", "shapes": [((2000, 2000), (8000, 6000), (0, 160, 0))]})
    plain = len(pages) - 1
    events = [[0, "new_document"]] + [[100 + 50 * n, "append_page", n] for n in range(len(pages))]
    events += [[400, "switch_document"]]
    t = 500
    # Each visit to another page than the one before: a page is read
    # afresh whenever it is shown again.
    visits = [0]
    while len(visits) < 4:
        visits.append(rnd.choice([n for n in range(len(pages)) if n != visits[-1]]))
    if visits[-1] != 0:
        visits.append(0)
    cut = False
    for v in visits:
        # Short enough to play before the recording's pause.
        if t > 11000:
            break
        events.append([t, "page", v])
        t += rnd.choice((300, 500))
        effects = pages[v].get("effects", [])
        groups = len(groups_of(effects)) if effects else 0
        clicks = rnd.randint(1, min(groups, 3)) if groups else 0
        for k in range(clicks):
            events.append([t, "click"])
            length = group_length(effects, k)
            if k == clicks - 1 and not cut and v != plain and rnd.random() < 0.5:
                # The page changes while this group plays.
                t += max(100, length // 2)
                cut = True
            else:
                t += length + rnd.choice((200, 400))
        t += 300
    return {"pages": pages, "events": events, "end": t + 1500}


if __name__ == "__main__":
    import json
    m = generate(int(sys.argv[1])) if len(sys.argv) > 1 else issue_meeting()
    print(json.dumps(m["events"]))
