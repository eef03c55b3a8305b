#!/usr/bin/python3
"""A meeting's document sharing written from a scene file, field by field.

The scene (JSON) names a document with its pages and timed events:
new_document, append_page N, switch_document, page N (a page change),
line / rectangle / stroke (annotations in twips on a page), wipe (a page's
drawing cleared), laser and laser_off, pointer and pointer_off. A page is a
name, or its name, size in twips, transition, preset autoshapes, text lines
and a JPEG picture (made here with Pillow), whose page record dvscenepages
writes through the document model. write(scene, folder) writes what the
recording keeps of it:

- index.rec: the index records of session 6 (the recorded PDUs with their
  event types, documents, pages and parameters);
- cache.idx: the cache index records of session 99 (16 bytes each: length,
  offset in the cache file, block handle, document);
- cache.dat: the cache file, each page's block (its page record) in turn.

Damage for the copies that must still play: cut=N keeps only the first N
bytes of the cache file; missing=[handles] leaves those blocks out of the
cache index.

For a recording (the meeting writer's container), start=T puts the scene's
times T ms later; stretched(scene, f) makes its events f times slower.

usage: meeting_scene.py SCENE FOLDER [START [DVSCENEPAGES [STRETCH]]]"""
import contextlib
import io
import json
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "model", "tests"))

import replay_fixture as fx  # noqa: E402
import rvn_records as rr  # noqa: E402
import document_slides_file as kdoc  # noqa: E402
with contextlib.redirect_stdout(io.StringIO()):
    from annot_golden import current  # noqa: E402

DOC = fx.DOC
NONE = 0xFFFFFFFF
# The node that draws the annotations.
NODE = 7


def picture(path):
    """The scene's JPEG: a 320 x 240 picture of smooth colour ramps under a
    few flat squares, made with Pillow."""
    from PIL import Image, ImageDraw
    img = Image.new("RGB", (320, 240))
    px = img.load()
    for y in range(240):
        for x in range(320):
            px[x, y] = (x * 255 // 319, y * 255 // 239, 160)
    draw = ImageDraw.Draw(img)
    for i, c in enumerate([(255, 255, 255), (20, 20, 20), (250, 40, 40)]):
        draw.rectangle([40 + 90 * i, 80, 40 + 90 * i + 59, 159], fill=c)
    img.save(path, quality=92)


# The outline font whose glyphs the text's PFR font (the "Sans" face) is
# made of (fonts-dejavu-core), and where its shared table goes.
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_TABLE = 1


def table_block():
    """The shared-data handle of the font's shared table."""
    return 2000


def has_text(scene, n):
    p = scene["document"]["pages"][n]
    return isinstance(p, dict) and "text" in p


def page_records(scene, folder, tool=None):
    """Each page's record: written by dvscenepages (tool) from the scene's
    shapes, text and picture, or for a page that is only a name the
    model's page of one table; and the font's shared table when a page has
    text (else None)."""
    pages = scene["document"]["pages"]
    table = None
    if any(isinstance(p, dict) for p in pages):
        if any(isinstance(p, dict) and "picture" in p for p in pages):
            picture(os.path.join(folder, "picture.jpg"))
        # dvscenepages makes font.pfr of the scene's characters.
        scene = dict(scene, document=dict(scene["document"], font=scene["document"].get("font", FONT)))
        scene_path = os.path.join(folder, "scene.json")
        with open(scene_path, "w") as f:
            json.dump(scene, f)
        subprocess.run([tool, scene_path, folder], check=True)
        path = os.path.join(folder, "table%d.rec" % FONT_TABLE)
        if os.path.exists(path):
            with open(path, "rb") as f:
                table = f.read()
    out = []
    for n, p in enumerate(pages):
        if isinstance(p, dict):
            with open(os.path.join(folder, "page%d.rec" % n), "rb") as f:
                out.append(f.read())
        else:
            out.append(kdoc.page(n, p, 0, -1, kdoc.hi_table(n)))
    return out, table


def object_table(n):
    """The shared tables page n uses: the font's, with its block."""
    return (fx.pdu(9, PageID=n, DocumentID=DOC, Param=0, ObjectTableNum=1, RVNRecordFlag=0) +
            struct.pack("<HI", FONT_TABLE, table_block()))


def page_name(scene, n):
    p = scene["document"]["pages"][n]
    return p.get("name", "") if isinstance(p, dict) else p


def page_size(scene, n):
    p = scene["document"]["pages"][n]
    return tuple(p["size"]) if isinstance(p, dict) else (12240, 15840)


def page_block(n):
    """The shared-data handle of page n's block."""
    return fx.entity(n)


def append_page(scene, records, n):
    name = page_name(scene, n)
    record = records[n]
    # The page record's header, whose size is its first field.
    head = record[:struct.unpack_from("<H", record)[0]]
    w, h = page_size(scene, n)
    return (fx.pdu(3, Action=1, PageID=n, DocumentID=DOC, PageWidth=w, PageHeight=h, Param=0) + head +
            fx.text(name) + struct.pack("<I", page_block(n)))


def annotation_object(kind, a):
    """The annotation's object record as the drawing node sends it."""
    r, g, b = a["colour"]
    if kind in ("line", "rectangle"):
        (x1, y1), (x2, y2) = a["from"], a["to"]
        body = struct.pack("<BhhhhhBBB", 0, x1, y1, x2, y2, a["width"], r, g, b) + struct.pack("<I", NODE)
        return current(64 if kind == "line" else 65, a["id"], 1, body)
    pts = a["points"]
    body = struct.pack("<BhBBBI", 0, a["width"], r, g, b, len(pts)) + b"".join(struct.pack("<ii", *p) for p in pts)
    return current(69, a["id"], 4, body + struct.pack("<I", NODE))


def annotation(kind, a):
    return fx.pdu(4, Action=1, PageID=a["page"], DocumentID=DOC, AnnotationID=a["id"], NodeID=NODE, Param=0,
                  RVNRecordFlag=0) + annotation_object(kind, a)


def pointer(a, action):
    fields = dict(Action=action, PointerID=a["id"], DocumentID=DOC, NodeID=a["node"], Param=0)
    if action != 1:
        return fx.pdu(7, **fields)
    label = a["label"].encode("utf-16-le")
    core = struct.pack("<BBBhhB", *a["colour"], *a["at"], 0)
    return fx.pdu(7, **fields) + current(72, a["id"], 2, core + struct.pack("<I", len(label)) + label +
                                         struct.pack("<I", a["node"]))


def laser(a, action):
    x, y = a.get("at", (0, 0))
    return fx.pdu(22, Action=action, DocumentID=DOC, PageID=a["page"], X=x, Y=y, Param=0)


def index_records(scene, records, start=0):
    """The index records of the scene's events, in their order, from start on."""
    title = scene["document"]["title"]
    out = []
    page = 0
    for t, kind, *args in scene["events"]:
        a = args[0] if args else None
        t += start
        if kind == "new_document":
            out.append(rr.index_record(t, 128, title, 2, fx.new_document(title=title), doc=DOC,
                                       params=(DOC, NONE, 0)))
        elif kind == "append_page":
            if has_text(scene, a):
                out.append(rr.index_record(t, 3, "", 9, object_table(a), doc=DOC, page=a))
            out.append(rr.index_record(t, 130, page_name(scene, a), 3, append_page(scene, records, a), doc=DOC,
                                       page=a, params=(0, page_block(a), 0)))
        elif kind == "switch_document":
            out.append(rr.index_record(t, 129, "", 2, fx.switch_document(), doc=DOC))
        elif kind == "page":
            page = a
            out.append(rr.index_record(t, 131, "", 3, fx.change_page(a), doc=DOC, page=a))
        elif kind in ("line", "rectangle", "stroke"):
            out.append(rr.index_record(t, 6, "", 4, annotation(kind, a), doc=DOC, page=a["page"],
                                       params=(a["id"], 1, 2)))
        elif kind in ("pointer", "pointer_off"):
            out.append(rr.index_record(t, 11, "", 7, pointer(a, 1 if kind == "pointer" else 3), doc=DOC, page=page))
        elif kind == "wipe":
            # A page's drawing cleared.
            out.append(rr.index_record(t, 7, "", 4, fx.pdu(4, Action=3, PageID=a["page"], DocumentID=DOC,
                                                           AnnotationID=NONE, NodeID=NODE, Param=0,
                                                           RVNRecordFlag=0), doc=DOC, page=a["page"]))
        elif kind in ("laser", "laser_off"):
            out.append(rr.index_record(t, 9, "", 22, laser(a, 1 if kind == "laser" else 3), doc=DOC,
                                       page=a["page"]))
        else:
            raise ValueError("unknown scene event %r" % kind)
    return b"".join(out)


def cache(records, table=None, missing=()):
    """The cache file and its index: the font's table (shared before the
    pages that use it), then each page's block in turn."""
    data, index = b"", b""
    blocks = [(page_block(n), r) for n, r in enumerate(records)]
    if table is not None:
        blocks.insert(0, (table_block(), table))
    for handle, block in blocks:
        if handle not in missing:
            index += rr.cache_record(len(data), handle, DOC)
        data += block
    return data, index


def stretched(scene, factor):
    """The scene with its times factor times longer."""
    out = dict(scene)
    out["events"] = [[int(e[0] * factor)] + e[1:] for e in scene["events"]]
    out["end"] = int(scene["end"] * factor)
    return out


def write(scene, folder, cut=None, missing=(), start=0, tool=None):
    """The three files into folder; tool is dvscenepages, for pages with
    content. The page records and the font's table (or None), as the cache
    holds them, are returned."""
    os.makedirs(folder, exist_ok=True)
    records, table = page_records(scene, folder, tool)
    data, index = cache(records, table, missing)
    if cut is not None:
        data = data[:cut]
    for name, content in (("index.rec", index_records(scene, records, start)), ("cache.idx", index),
                          ("cache.dat", data)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
    return records, table


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        scene_ = json.load(f)
    if len(sys.argv) > 5:
        scene_ = stretched(scene_, float(sys.argv[5]))
    write(scene_, sys.argv[2], start=int(sys.argv[3]) if len(sys.argv) > 3 else 0,
          tool=sys.argv[4] if len(sys.argv) > 4 else None)
