#!/usr/bin/env python3
"""dvrecord against records written in Python with struct: the interpreter
each record makes with its fields, the records that read written back byte
for byte, damaged records dropped while the rest read, and cache index
records.

usage: records_test.py DVRECORD WORKDIR"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import replay_fixture as fx  # noqa: E402
import rvn_records as rr  # noqa: E402

failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def run(dvrecord, work, name, data, mode="index"):
    path = os.path.join(work, name + ".rec")
    out = os.path.join(work, name + ".out")
    with open(path, "wb") as f:
        f.write(data)
    args = [dvrecord, mode, path] + ([out] if mode == "index" else [])
    r = subprocess.run(args, capture_output=True, text=True, timeout=60)
    check(name + " status", r.returncode, 0)
    lines = [json.loads(line) for line in r.stdout.splitlines()]
    written = open(out, "rb").read() if mode == "index" else None
    return lines, written


def main():
    dvrecord = sys.argv[1]
    # A folder of this run's own under the one named: runs of the test at
    # once never share one. Removed when the checks pass, kept otherwise.
    os.makedirs(sys.argv[2], exist_ok=True)
    work = tempfile.mkdtemp(prefix="run.", dir=sys.argv[2])
    doc = fx.DOC
    annotation = fx.pdu(4, Action=1, PageID=0, DocumentID=doc, AnnotationID=77, NodeID=1, Param=0, RVNRecordFlag=0)
    pointer = fx.pdu(7, Action=1, PointerID=1, DocumentID=doc, NodeID=1, Param=0)
    laser = fx.pdu(22, Action=1, DocumentID=doc, PageID=0, X=5, Y=6, Param=0)
    # (record, expected class) in recording order; the event types as the
    # recorder writes them, some in their extended forms.
    session = [
        (rr.index_record(0, 128, "Slides", 2, fx.new_document(), doc=doc, params=(doc, 0xFFFFFFFF, 0)),
         "CPDDocumentNewPduIntp"),
        (rr.index_record(100, 130, "Intro", 3, fx.append_page(0), doc=doc, page=0, params=(0, 1000, 0)),
         "CPDPageAppendPduIntp"),
        (rr.index_record(200, 129, "", 2, fx.switch_document(), doc=doc), "CPDDocumentSwitchToPduIntp"),
        (rr.index_record(300, 131, "", 3, fx.change_page(0), doc=doc, page=0), "CPDPageSwitchToPduIntp"),
        (rr.index_record(400, 6, "", 4, annotation, doc=doc, page=0, params=(77, 1, 2)), "CPDAnnotationNewPduIntp"),
        (rr.index_record(500, 11, "", 7, pointer, doc=doc, page=0), "CPDPointerNewPduIntp"),
        (rr.index_record(600, 9, "", 22, laser, doc=doc, page=0), "CPDLaserPointerNewPduIntp"),
        (rr.index_record(700, 2, "Renamed", 2, fx.rename("Renamed"), doc=doc), "CPDDocumentNameToPduIntp"),
        (rr.index_record(800, 44, "", 99, b"\x01\x02\x03", doc=doc), "CDKNodeCommandPduIntp"),
        (rr.index_record(900, 19, "", 2, fx.close_document(), doc=doc), "CPDDocumentDeletePduIntp"),
    ]
    data = b"".join(r for r, _ in session)
    lines, written = run(dvrecord, work, "session", data)
    check("classes", [d["class"] for d in lines], [c for _, c in session])
    check("times", [d["time"] for d in lines], [0, 100, 200, 300, 400, 500, 600, 700, 800, 900])
    check("events", [d["event"] for d in lines], [18, 21, 20, 23, 6, 11, 9, 2, 44, 19])
    check("indexes", [d["index"] for d in lines], list(range(10)))
    check("annotation fields", {k: lines[4][k] for k in ("doc", "page", "object", "params", "type")},
          {"doc": doc, "page": 0, "object": 77, "params": [77, 1, 2], "type": 4})
    check("sizes", [d["size"] for d in lines], [len(fx.new_document()), len(fx.append_page(0)),
                                                 len(fx.switch_document()), len(fx.change_page(0)),
                                                 lines[4]["size"], lines[5]["size"], lines[6]["size"],
                                                 len(fx.rename("Renamed")), 3, len(fx.close_document())])
    check("written back", written, data)

    # Records without an interpreter (view, slide status) read and write back
    # but make none; damaged ones between good ones are dropped alone.
    good = session[0][0] + session[3][0]
    view = rr.index_record(50, 0, "", 5, fx.pdu(5, Action=1, PageID=0, DocumentID=doc, Param=0))
    short = rr.index_record(60, 0, "", 99, b"abc", size_delta=-1)
    neg = rr.index_record(70, 0, "", 99, b"abc")
    neg = neg[:19] + b"\xff\xff\xff\xff" + neg[23:]  # the text count made -1
    overrun = bytearray(rr.index_record(80, 0, "", 99, b"abc"))
    overrun[45:49] = (len(session[3][0]) + 3).to_bytes(4, "little")  # data count into the next record
    tail = rr.index_record(90, 0, "", 99, b"abc", tail=b"\0" * 6)
    mixed = session[0][0] + view + short + neg + bytes(overrun) + session[3][0] + tail
    lines, written = run(dvrecord, work, "damaged", mixed)
    check("damaged classes", [d["class"] for d in lines],
          ["CPDDocumentNewPduIntp", "CPDPageSwitchToPduIntp", "CDKNodeCommandPduIntp"])
    check("damaged times", [d["time"] for d in lines], [0, 300, 90])
    # The tail's six bytes are not written again.
    check("damaged written back", written,
          session[0][0] + view + session[3][0] + rr.index_record(90, 0, "", 99, b"abc"))
    lines, _ = run(dvrecord, work, "cut", good[:-1])
    check("cut", [d["time"] for d in lines], [0])

    caches = rr.cache_record(0, 9, doc) + rr.cache_record(100, 10, doc, length=24) + rr.cache_record(7, 11, 1)[:9]
    lines, _ = run(dvrecord, work, "cache", caches, "cache")
    check("cache entries", lines, [{"offset": 0, "handle": 9, "group": doc},
                                   {"offset": 100, "handle": 10, "group": doc}])

    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    if failures:
        print("kept " + work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
