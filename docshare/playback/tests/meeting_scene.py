#!/usr/bin/env python3
"""A meeting's document sharing written from a scene file, field by field.

The scene (JSON) names a document with its pages and timed events:
new_document, append_page N, switch_document, page N (a page change),
line / rectangle / stroke (annotations in twips on a page), laser and
laser_off, pointer and pointer_off. write(scene, folder) writes what the
recording keeps of it:

- index.rec: the index records of session 6 (the recorded PDUs with their
  event types, documents, pages and parameters);
- cache.idx: the cache index records of session 99 (16 bytes each: length,
  offset in the cache file, block handle, document);
- cache.dat: the cache file, each page's block (its page record) in turn.

Damage for the copies that must still play: cut=N keeps only the first N
bytes of the cache file; missing=[handles] leaves those blocks out of the
cache index.

usage: meeting_scene.py SCENE FOLDER"""
import contextlib
import io
import json
import os
import struct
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


def page_record(scene, n):
    name = scene["document"]["pages"][n]
    return kdoc.page(n, name, 0, -1, kdoc.hi_table(n))


def page_block(n):
    """The shared-data handle of page n's block."""
    return fx.entity(n)


def append_page(scene, n):
    name = scene["document"]["pages"][n]
    head = page_record(scene, n)[:kdoc.head_size(name)]
    return (fx.pdu(3, Action=1, PageID=n, DocumentID=DOC, PageWidth=12240, PageHeight=15840, Param=0) + head +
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


def index_records(scene):
    """The index records of the scene's events, in their order."""
    title = scene["document"]["title"]
    out = []
    page = 0
    for t, kind, *args in scene["events"]:
        a = args[0] if args else None
        if kind == "new_document":
            out.append(rr.index_record(t, 128, title, 2, fx.new_document(title=title), doc=DOC,
                                       params=(DOC, NONE, 0)))
        elif kind == "append_page":
            name = scene["document"]["pages"][a]
            out.append(rr.index_record(t, 130, name, 3, append_page(scene, a), doc=DOC, page=a,
                                       params=(0, page_block(a), 0)))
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
        elif kind in ("laser", "laser_off"):
            out.append(rr.index_record(t, 9, "", 22, laser(a, 1 if kind == "laser" else 3), doc=DOC,
                                       page=a["page"]))
        else:
            raise ValueError("unknown scene event %r" % kind)
    return b"".join(out)


def cache(scene, missing=()):
    """The cache file and its index: each page's block in turn."""
    data, index = b"", b""
    for n in range(len(scene["document"]["pages"])):
        if page_block(n) not in missing:
            index += rr.cache_record(len(data), page_block(n), DOC)
        data += page_record(scene, n)
    return data, index


def write(scene, folder, cut=None, missing=()):
    os.makedirs(folder, exist_ok=True)
    data, index = cache(scene, missing)
    if cut is not None:
        data = data[:cut]
    for name, content in (("index.rec", index_records(scene)), ("cache.idx", index), ("cache.dat", data)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
    return folder


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        write(json.load(f), sys.argv[2])
