#!/usr/bin/env python3
"""Golden records of the animation timeline, packed field by field with
struct from the record tables of timelines, sequences, effects, behaviours,
typed behaviours, variants and animation contexts, and a strict reader of
them.

  anim_golden.py                 prints "name hex" per golden record, and
                                 the reader's structure of the golden
                                 tables as "dump_current" and "dump_early"
  anim_golden.py dump FILE LAYOUT prints the structure read from FILE:
                                 LAYOUT "current" (an object table whose
                                 records name each other by id) or "early"
                                 (one early timeline body); fails on bytes
                                 that do not parse exactly
  anim_golden.py document FILE [cut]
                                 writes a one-page document file (through
                                 docshare/model/tests/document_slides_file.py)
                                 whose page holds the scenario's table and
                                 its strings; with "cut" the timeline record
                                 ends before its second interactive sequence

The scenario: a main sequence of two effects and two interactive sequences,
with every behaviour kind, a motion path and key points."""
import struct
import sys

NONE = 0xFFFFFFFF


# ---------------------------------------------------------------- writing

def id_width(value):
    if value < 0x100:
        return 1
    if value < 0x10000:
        return 2
    if value <= 0xFFFFFF:
        return 3
    return 4


def pack_width(value, width):
    if width == 3:
        return struct.pack("<BH", value & 0xFF, value >> 8)
    return struct.pack({1: "<B", 2: "<H", 4: "<I"}[width], value)


def record(obj_type, obj_id, body, size_width):
    """Current object header: header size, flag (size width - 1, id width - 1
    in bits 2-3), one-byte type, size of the whole record, id."""
    iw = id_width(obj_id)
    header_size = 2 + 1 + size_width + iw
    flag = (size_width - 1) | ((iw - 1) << 2)
    total = header_size + len(body)
    return (struct.pack("<BBB", header_size, flag, obj_type) + pack_width(total, size_width) +
            pack_width(obj_id, iw) + body)


def nested(body, size_width=1):
    return record(0, 0, body, size_width)


def timing(Duration=1000, TriggerType=1, TriggerDelayTime=0, TriggerShape=NONE, RepeatCount=1, RepeatDuration=0,
           Speed=1000, Accelerate=0, Decelerate=0, AutoReverse=0, SmoothStart=0, SmoothEnd=0, RewindAtEnd=0,
           Restart=0):
    return struct.pack("<IBIIiIihhBBBBB", Duration, TriggerType, TriggerDelayTime, TriggerShape, RepeatCount,
                       RepeatDuration, Speed, Accelerate, Decelerate, AutoReverse, SmoothStart, SmoothEnd,
                       RewindAtEnd, Restart)


def parameters(Direction=0, Amount=0, Size=0, Color1=(0, 0, 0), Color2=(0, 0, 0), Relative=0, Font=0):
    return struct.pack("<BhH3B3BBI", Direction, Amount, Size, *Color1, *Color2, Relative, Font)


def information(AfterEffect=0, AnimateBackground=0, AnimateTextInReverse=0, BuildByLevelEffect=0, Dim=(0, 0, 0),
                PlaySettings=0, SoundEffectType=0, Sound=0, TextUnitEffect=0, TextUnitDelay=0):
    return struct.pack("<BBBB3BBBIBI", AfterEffect, AnimateBackground, AnimateTextInReverse, BuildByLevelEffect,
                       *Dim, PlaySettings, SoundEffectType, Sound, TextUnitEffect, TextUnitDelay)


VALUE_FORMATS = {1: "<B", 2: "<i", 3: "<f", 4: "<I", 5: "<I", 6: "<3B", 7: "<B", 8: "<H"}


def variant(vt, value=None):
    if vt not in VALUE_FORMATS:
        return struct.pack("<B", vt)
    values = value if isinstance(value, tuple) else (value,)
    return struct.pack("<B", vt) + struct.pack(VALUE_FORMATS[vt], *values)


def typed_body(kind, fields, early):
    """The body of a typed behaviour; nested parts framed unless early."""
    if kind == 1:
        by_x, by_y, from_x, from_y, to_x, to_y, points, kinds = fields
        path = struct.pack("<H", len(points)) + b"".join(struct.pack("<hh", *p) for p in points) + bytes(kinds)
        return struct.pack("<6i", by_x, by_y, from_x, from_y, to_x, to_y) + (path if early else nested(path, 4))
    if kind == 2:
        for_what, method, by, frm, to = fields
        return struct.pack("<IB3B3B3B", for_what, method, *by, *frm, *to)
    if kind == 3:
        return struct.pack("<6i", *fields)
    if kind == 4:
        return struct.pack("<3h", *fields)
    if kind == 5:
        prop, frm, to, smooth, points = fields
        body = struct.pack("<H", prop) + variant(*frm) + variant(*to) + struct.pack("<BH", smooth, len(points))
        for time, value, formula in points:
            point = struct.pack("<H", time) + variant(*value) + struct.pack("<I", formula)
            body += point if early else nested(point)
        return body
    if kind == 6:
        return struct.pack("<BI", *fields)
    if kind == 7:
        return struct.pack("<HHB", *fields)
    if kind == 8:
        prop, to = fields
        return struct.pack("<H", prop) + variant(*to)
    raise ValueError(kind)


# The scenario. An effect: its record fields and behaviours; a behaviour:
# (additive, accumulate, timing, kind, typed fields).
MAIN = [
    dict(Shape=0x11, Index=0, timing=dict(Accelerate=10, Decelerate=20, SmoothStart=1, Restart=2), EffectType=10,
         parameters=dict(Direction=4, Amount=-5, Size=300, Color1=(1, 2, 3), Color2=(4, 5, 6), Relative=1,
                         Font=0x22),
         information=dict(AfterEffect=2, AnimateBackground=1, BuildByLevelEffect=1, Dim=(7, 8, 9), PlaySettings=3,
                          SoundEffectType=1, Sound=0x33, TextUnitEffect=2, TextUnitDelay=50),
         TextRangeStart=0, TextRangeLength=12, Paragraph=1, Exit=0,
         behaviours=[
             (0, 1, dict(Duration=500), 1, (100, -200, 0, 0, 100, -200, [(0, 0), (100, -50), (200, 25)], [0, 1, 3])),
             (1, 0, dict(Duration=800, TriggerDelayTime=100, AutoReverse=1), 2,
              (0x40, 2, (1, 1, 1), (250, 255, 250), (0, 128, 255))),
             (0, 0, dict(RepeatCount=3, RepeatDuration=2500), 3, (0, 0, 10000, 10000, 15000, 5000, )),
         ]),
    dict(Shape=0x12, Index=1, timing=dict(TriggerType=2, RepeatCount=-2, Speed=2000), EffectType=62,
         parameters=dict(), information=dict(), TextRangeStart=3, TextRangeLength=4, Paragraph=0, Exit=1,
         behaviours=[
             (0, 0, dict(TriggerDelayTime=250), 4, (900, -1800, 3600)),
             (0, 0, dict(Duration=2000), 5,
              (1006, (3, 0.25), (4, 0x40001), 1, [(0, (2, -7), 0), (50, (4, 0x40002), 0x40003), (100, (8, 513), 0)])),
             (0, 1, dict(Duration=1, RewindAtEnd=1), 6, (1, 0x10203040)),
         ]),
]
INTERACTIVE = [
    [dict(Shape=0x13, Index=0, timing=dict(TriggerType=4, TriggerShape=0x14), EffectType=30001,
          parameters=dict(Color1=(9, 9, 9)), information=dict(TextUnitEffect=1), TextRangeStart=0,
          TextRangeLength=0, Paragraph=2, Exit=0,
          behaviours=[
              (0, 0, dict(Decelerate=100, Accelerate=100), 7, (18, 3, 1)),
              (0, 0, dict(), 8, (8, (1, 1))),
          ])],
    [dict(Shape=0x15, Index=0, timing=dict(TriggerType=4, TriggerShape=0x16, AutoReverse=1), EffectType=0,
          parameters=dict(), information=dict(AfterEffect=1), TextRangeStart=0, TextRangeLength=0, Paragraph=0,
          Exit=0,
          behaviours=[
              (0, 0, dict(), 5, (5, (0,), (7, 200), 0, [])),
              (0, 0, dict(), 8, (1005, (6, (10, 20, 30)))),
          ])],
]


def effect_fields(e, behaviour_part):
    return (struct.pack("<IH", e["Shape"], e["Index"]), struct.pack("<H", e["EffectType"]),
            struct.pack("<HHHB", e["TextRangeStart"], e["TextRangeLength"], e["Paragraph"], e["Exit"]) +
            struct.pack("<H", len(e["behaviours"])) + behaviour_part)


def early_behaviour(b):
    additive, accumulate, t, kind, fields = b
    return struct.pack("<BB", additive, accumulate) + timing(**t) + struct.pack("<B", kind) + \
        typed_body(kind, fields, True)


def early_effect(e):
    head, kind, tail = effect_fields(e, b"".join(early_behaviour(b) for b in e["behaviours"]))
    return head + timing(**e["timing"]) + kind + parameters(**e["parameters"]) + \
        information(**e["information"]) + tail


def early_sequence(effects):
    return struct.pack("<H", len(effects)) + b"".join(early_effect(e) for e in effects)


def early_timeline():
    return (struct.pack("<BHB", 0, len(MAIN), len(INTERACTIVE)) + early_sequence(MAIN) +
            b"".join(early_sequence(s) for s in INTERACTIVE))


def current_records(first_id=1):
    """The records of the scenario in one table, ids first_id and up in
    table order: timeline, sequences, effects, behaviours, typed
    behaviours."""
    sequences = [MAIN] + INTERACTIVE
    effects = [e for s in sequences for e in s]
    behaviours = [b for e in effects for b in e["behaviours"]]
    ids = iter(range(first_id, 1 << 18))
    timeline_id = next(ids)
    sequence_ids = [next(ids) for _ in sequences]
    effect_ids = [next(ids) for _ in effects]
    behaviour_ids = [next(ids) for _ in behaviours]
    typed_ids = [next(ids) for _ in behaviours]
    out = [record(128, timeline_id, struct.pack("<BIB", 0, sequence_ids[0], len(INTERACTIVE)) +
                  b"".join(struct.pack("<I", i) for i in sequence_ids[1:]), 4)]
    at = 0
    for seq, sid in zip(sequences, sequence_ids):
        mine = effect_ids[at:at + len(seq)]
        at += len(seq)
        out.append(record(129, sid, struct.pack("<H", len(seq)) + b"".join(struct.pack("<I", i) for i in mine), 4))
    at = 0
    for e, eid in zip(effects, effect_ids):
        mine = behaviour_ids[at:at + len(e["behaviours"])]
        at += len(e["behaviours"])
        head, kind, tail = effect_fields(e, b"".join(struct.pack("<I", i) for i in mine))
        out.append(record(130, eid, head + nested(timing(**e["timing"])) + kind +
                          nested(parameters(**e["parameters"])) + nested(information(**e["information"])) + tail, 4))
    for b, bid, tid in zip(behaviours, behaviour_ids, typed_ids):
        additive, accumulate, t, kind, fields = b
        out.append(record(131, bid, struct.pack("<BB", additive, accumulate) + nested(timing(**t)) +
                          struct.pack("<BI", kind, tid), 1))
    for b, tid in zip(behaviours, typed_ids):
        kind, fields = b[3], b[4]
        out.append(record(131 + kind, tid, typed_body(kind, fields, False), 4 if kind in (1, 5) else 1))
    return out


def table(records, set_code, table_id, page_no=0, next_table=-1):
    """A current object table: header (23 bytes) and its records; next_table
    is where the page's next table starts in its page record, -1 for none."""
    body = b"".join(records)
    return struct.pack("<BIIIHHHi", 23, len(records), len(body), set_code, 0, table_id, page_no, next_table) + body


def string_object(obj_id, text):
    """A string object (type 48) of one-byte characters."""
    return record(48, obj_id, struct.pack("<BI", 0, len(text)) + text + b"\x00", 1)


STRINGS = [(0x40001, b"Arial"), (0x40002, b"#ppt_x+0.5"), (0x40003, b"sin(#ppt_t)")]


def golden():
    out = {}
    out["timeline_empty"] = record(128, NONE, b"\x00" + struct.pack("<I", NONE) + b"\x00", 4)
    out["timing_body"] = timing(Duration=0x01020304, TriggerType=5, TriggerDelayTime=0x06070809,
                                TriggerShape=0x0A0B0C0D, RepeatCount=-3, RepeatDuration=0x11121314,
                                Speed=0x15161718, Accelerate=0x191A, Decelerate=-2, AutoReverse=1, SmoothStart=2,
                                SmoothEnd=3, RewindAtEnd=4, Restart=5)
    out["parameters_body"] = parameters(Direction=1, Amount=-2, Size=0x0304, Color1=(5, 6, 7), Color2=(8, 9, 10),
                                        Relative=11, Font=0x0C0D0E0F)
    out["information_body"] = information(AfterEffect=1, AnimateBackground=2, AnimateTextInReverse=3,
                                          BuildByLevelEffect=4, Dim=(5, 6, 7), PlaySettings=8, SoundEffectType=9,
                                          Sound=0x0A0B0C0D, TextUnitEffect=14, TextUnitDelay=0x0F101112)
    out["colour_body"] = typed_body(2, (0x01020304, 5, (6, 7, 8), (9, 10, 11), (12, 13, 14)), False)
    out["variant_0"] = variant(0)
    out["variant_6"] = variant(6, (1, 2, 3))
    out["variant_3"] = variant(3, 0.25)
    out["context_empty"] = struct.pack("<iII", 5, 0, 0)
    out["context"] = (struct.pack("<iI", 2, 2) + struct.pack("<HiI", 0, 3, 0) + struct.pack("<HiI", 1, -1, 40) +
                      struct.pack("<I", 2) + struct.pack("<HHBI", 0, 1, 1, 0) + struct.pack("<HHBI", 1, 0, 0, 1500))
    out["table_current"] = table(current_records(), 256, 0)
    out["table_strings"] = table([string_object(i, t) for i, t in STRINGS], 16, 1)
    out["timeline_early"] = early_timeline()
    return out


# ---------------------------------------------------------------- reading

class Reader:
    def __init__(self, data, start=0, end=None):
        self.data = data
        self.at = start
        self.end = len(data) if end is None else end

    def take(self, n):
        if self.at + n > self.end:
            raise ValueError("body ends at %d, %d bytes wanted at %d" % (self.end, n, self.at))
        b = self.data[self.at:self.at + n]
        self.at += n
        return b

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))

    def width(self, w):
        b = self.take(w)
        return b[0] | (b[1] << 8) | (b[2] << 16) if w == 3 else int.from_bytes(b, "little")

    def done(self):
        if self.at != self.end:
            raise ValueError("%d bytes left over at %d" % (self.end - self.at, self.at))


def read_header(r):
    start = r.at
    header_size, flag = r.unpack("<BB")
    obj_type = r.width(2 if flag & 0x10 else 1)
    size = r.width((flag & 3) + 1)
    obj_id = r.width(((flag >> 2) & 3) + 1)
    if r.at - start != header_size:
        raise ValueError("header size %d, fields %d" % (header_size, r.at - start))
    if start + size > r.end:
        raise ValueError("record passes its container")
    return obj_type, obj_id, Reader(r.data, r.at, start + size), start + size


def read_nested(r, size_width):
    start = r.at
    obj_type, obj_id, body, end = read_header(r)
    if obj_type != 0 or obj_id != 0:
        raise ValueError("nested part of type %d id %d" % (obj_type, obj_id))
    if (r.data[start + 1] & 3) + 1 != size_width:
        raise ValueError("nested part with a %d-byte size field" % ((r.data[start + 1] & 3) + 1))
    r.at = end
    return body


def fmt_timing(r):
    return "timing=" + ",".join(str(v) for v in r.unpack("<IBIIiIihhBBBBB"))


def fmt_variant(r):
    vt = r.unpack("<B")[0]
    if vt not in VALUE_FORMATS:
        return "v%d" % vt
    value = r.unpack(VALUE_FORMATS[vt])
    if vt == 3:
        return "v3:%r" % value[0]
    return "v%d:%s" % (vt, ",".join(str(v) for v in value))


def fmt_typed(kind, r, early):
    if kind == 1:
        head = "motion " + ",".join(str(v) for v in r.unpack("<6i"))
        path = r if early else read_nested(r, 4)
        n = path.unpack("<H")[0]
        points = [path.unpack("<hh") for _ in range(n)]
        kinds = list(path.take(n))
        if not early:
            path.done()
        return head + " path=" + " ".join("%d,%d,%d" % (x, y, k) for (x, y), k in zip(points, kinds))
    if kind == 2:
        return "colour " + ",".join(str(v) for v in r.unpack("<IB3B3B3B"))
    if kind == 3:
        return "scale " + ",".join(str(v) for v in r.unpack("<6i"))
    if kind == 4:
        return "rotation " + ",".join(str(v) for v in r.unpack("<3h"))
    if kind == 5:
        prop = r.unpack("<H")[0]
        frm, to = fmt_variant(r), fmt_variant(r)
        smooth, n = r.unpack("<BH")
        points = []
        for _ in range(n):
            p = r if early else read_nested(r, 1)
            time = p.unpack("<H")[0]
            value = fmt_variant(p)
            formula = p.unpack("<I")[0]
            if not early:
                p.done()
            points.append("%d,%s,%d" % (time, value, formula))
        return "property %d %s %s smooth=%d points=%s" % (prop, frm, to, smooth, " ".join(points))
    if kind == 6:
        return "command " + ",".join(str(v) for v in r.unpack("<BI"))
    if kind == 7:
        return "filter " + ",".join(str(v) for v in r.unpack("<HHB"))
    if kind == 8:
        prop = r.unpack("<H")[0]
        return "set %d %s" % (prop, fmt_variant(r))
    raise ValueError("behaviour kind %d" % kind)


def effect_lines(r, early, behaviour_lines):
    shape, index = r.unpack("<IH")
    t = fmt_timing(r if early else read_nested(r, 1))
    effect_type = r.unpack("<H")[0]
    p = r if early else read_nested(r, 1)
    params = "parameters=" + ",".join(str(v) for v in p.unpack("<BhH3B3BBI"))
    i = r if early else read_nested(r, 1)
    info = "information=" + ",".join(str(v) for v in i.unpack("<BBBB3BBBIBI"))
    tail = r.unpack("<HHHB")
    n = r.unpack("<H")[0]
    line = "effect shape=%d index=%d %s type=%d %s %s range=%d,%d paragraph=%d exit=%d" % (
        shape, index, t, effect_type, params, info, tail[0], tail[1], tail[2], tail[3])
    return [line] + behaviour_lines(n)


def dump_early(data):
    r = Reader(data)
    version, main_count, interactive = r.unpack("<BHB")
    lines = ["timeline version=%d" % version]

    def behaviours(n):
        out = []
        for _ in range(n):
            additive, accumulate = r.unpack("<BB")
            t = fmt_timing(r)
            kind = r.unpack("<B")[0]
            out.append("behaviour additive=%d accumulate=%d %s kind=%d" % (additive, accumulate, t, kind))
            out.append(fmt_typed(kind, r, True))
        return out

    def sequence(name):
        n = r.unpack("<H")[0]
        lines.append("sequence %s" % name)
        for _ in range(n):
            lines.extend(effect_lines(r, True, behaviours))

    if main_count:
        sequence("main")
    for _ in range(interactive):
        sequence("interactive")
    r.done()
    return lines


def dump_current(data):
    r = Reader(data)
    header = r.unpack("<BIIIHHHi")
    if header[0] != 23:
        raise ValueError("table header size %d" % header[0])
    objects = {}
    for _ in range(header[1]):
        obj_type, obj_id, body, end = read_header(r)
        if obj_id in objects:
            raise ValueError("id %#x twice" % obj_id)
        objects[obj_id] = (obj_type, body)
        r.at = end
    r.done()

    def body_of(obj_id, obj_type):
        found = objects.get(obj_id)
        if not found or found[0] != obj_type:
            raise ValueError("id %#x is not of type %d" % (obj_id, obj_type))
        return Reader(found[1].data, found[1].at, found[1].end)

    timelines = [i for i, (t, _) in objects.items() if t == 128]
    if len(timelines) != 1:
        raise ValueError("%d timelines" % len(timelines))
    tr = body_of(timelines[0], 128)
    version, main_id, n = tr.unpack("<BIB")
    interactive = [tr.unpack("<I")[0] for _ in range(n)]
    tr.done()
    lines = ["timeline version=%d" % version]

    def sequence(name, sid):
        sr = body_of(sid, 129)
        effect_ids = [sr.unpack("<I")[0] for _ in range(sr.unpack("<H")[0])]
        sr.done()
        lines.append("sequence %s" % name)
        for eid in effect_ids:
            er = body_of(eid, 130)

            def behaviours(count):
                out = []
                for bid in [er.unpack("<I")[0] for _ in range(count)]:
                    br = body_of(bid, 131)
                    additive, accumulate = br.unpack("<BB")
                    t = fmt_timing(read_nested(br, 1))
                    kind, typed_id = br.unpack("<BI")
                    br.done()
                    out.append("behaviour additive=%d accumulate=%d %s kind=%d" % (additive, accumulate, t, kind))
                    tr2 = body_of(typed_id, 131 + kind)
                    out.append(fmt_typed(kind, tr2, False))
                    tr2.done()
                return out

            lines.extend(effect_lines(er, False, behaviours))
            er.done()

    if main_id != NONE:
        sequence("main", main_id)
    for sid in interactive:
        sequence("interactive", sid)
    return lines


def document(cut):
    import os
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model", "tests"))
    sys.dont_write_bytecode = True
    import document_slides_file
    records = current_records()
    if cut:
        timeline = records[0]
        header_size = timeline[0]
        obj_id = struct.unpack_from("<B", timeline, header_size - 1)[0]
        records[0] = record(128, obj_id, timeline[header_size:-4], 4)
    name = "Animated"
    first = table(records, 256, 0, next_table=document_slides_file.head_size(name) + len(table(records, 256, 0)))
    tables = first + table([string_object(i, t) for i, t in STRINGS], 16, 1)
    return document_slides_file.document([(name, 0, tables)])


def main():
    if len(sys.argv) in (3, 4) and sys.argv[1] == "document":
        with open(sys.argv[2], "wb") as f:
            f.write(document(len(sys.argv) == 4 and sys.argv[3] == "cut"))
        return
    if len(sys.argv) == 4 and sys.argv[1] == "dump":
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        lines = dump_early(data) if sys.argv[3] == "early" else dump_current(data)
        print("\n".join(lines))
        return
    out = golden()
    # What the reader makes of the golden records, for comparison with what
    # it makes of ours.
    out["dump_current"] = "\n".join(dump_current(out["table_current"])).encode()
    out["dump_early"] = "\n".join(dump_early(out["timeline_early"])).encode()
    for name, data in out.items():
        print(name, data.hex())


if __name__ == "__main__":
    main()
