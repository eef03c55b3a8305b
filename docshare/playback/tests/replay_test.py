#!/usr/bin/env python3
"""dvreplay against PDUs written in Python: what the document-view interface
answers after each PDU of a session, shared data asked for once and retried
after a refusal, and the PDUs that are refused or ignored.

usage: replay_test.py DVREPLAY WORKDIR"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import replay_fixture as fx  # noqa: E402

INFO, ZP, DOC = 0x10000, 0xFFE0000, fx.DOC
failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def replay(dvreplay, work, name, items, *args):
    path = os.path.join(work, name + ".rec")
    with open(path, "wb") as f:
        f.write(fx.records(items))
    out = subprocess.run([dvreplay, "--no-paint", *args, path], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise SystemExit("dvreplay %s: status %d\n%s" % (name, out.returncode, out.stderr))
    return [json.loads(line) for line in out.stdout.splitlines()]


def doc(line, doc_id):
    return next((d for d in line["docs"] if d["id"] == doc_id), {"exists": 0})


def pdu_lines(lines):
    return [x for x in lines if "result" in x]


def session(dvreplay, work, blocks):
    items = [(0, fx.RECORDING, fx.new_document())]
    items += [(100 * (n + 1), fx.RECORDING, fx.append_page(n)) for n in range(3)]
    items += [(400, fx.RECORDING, fx.switch_document()), (500, fx.RECORDING, fx.change_page(2)),
              (600, fx.RECORDING, fx.rename("Renamed")), (700, fx.RECORDING, fx.close_document())]
    lines = replay(dvreplay, work, "session", items, "--blocks", blocks)
    start = lines[0]
    check("start: active", start["active"], INFO)
    check("start: quick-start document", doc(start, ZP)["exists"], 1)
    check("start: no shared document", doc(start, DOC)["exists"], 0)

    # After each PDU: active document, then of the shared document whether it
    # exists, its current page position, and per page (exists, ready).
    expected = [
        ("new document", INFO, 1, 0, []),
        ("append page 0", INFO, 1, 0, [[1, 0]]),
        ("append page 1", INFO, 1, 0, [[1, 0], [1, 0]]),
        ("append page 2", INFO, 1, 0, [[1, 0], [1, 0], [1, 0]]),
        ("switch", DOC, 1, 0, [[1, 1], [1, 1], [1, 1]]),
        ("change page", DOC, 1, 2, [[1, 1], [1, 1], [1, 1]]),
        ("rename", DOC, 1, 2, [[1, 1], [1, 1], [1, 1]]),
        ("close", INFO, 0, None, None),
    ]
    got = pdu_lines(lines)
    check("PDU lines", len(got), len(expected))
    for line, (name, active, exists, pos, pages) in zip(got, expected):
        check(name + ": result", line["result"], 0)
        check(name + ": active", line["active"], active)
        d = doc(line, DOC)
        check(name + ": exists", d["exists"], exists)
        if exists:
            check(name + ": current page", (d["pos"], d["page_id"]), (pos, pos))
            check(name + ": pages", d["pages"], pages)
        check(name + ": quick-start document", doc(line, ZP)["exists"], 1)
    check("title after new document", doc(got[0], DOC).get("title"), "Slides")
    check("title after rename", doc(got[6], DOC).get("title"), "Renamed")
    check("rename notice", got[6]["notices"],
          [{"code": 260, "payload": struct.pack("<II", DOC, 7).hex() + b"Renamed".hex()}])

    # Shared data: nothing is asked while replaying until the 300 ms pump,
    # which asks once for each page's entity; each answer makes its page ready.
    for line in got[:4]:
        check("no request before the pump", line["controller"], [])
    pumps = [x for x in lines if "pump" in x]
    check("one pump with requests", len(pumps), 1)
    asked = [e["requested"] for p in pumps for e in p["pump"] if "requested" in e]
    check("each entity asked once", asked, [fx.entity(n) for n in range(3)])
    check("ready after the answers", doc(pumps[0], DOC)["pages"], [[1, 1]] * 3)
    # No echo: a replay hands the controller nothing to send.
    sent = [e for x in lines for e in x.get("controller", []) + x.get("pump", []) if "sent" in e]
    check("nothing sent", sent, [])


def refused(dvreplay, work, blocks):
    items = [(0, fx.RECORDING, fx.new_document()), (100, fx.RECORDING, fx.append_page(0)),
             (400, fx.RECORDING, fx.switch_document()), (1000, fx.RECORDING, fx.change_page(0))]
    lines = replay(dvreplay, work, "refused", items, "--blocks", blocks, "--refuse", "1")
    pumps = [x for x in lines if "pump" in x]
    check("refused: first pump refused", pumps[0]["pump"], [{"refused": fx.entity(0)}])
    check("refused: page not ready after the refusal", doc(pumps[0], DOC)["pages"], [[1, 0]])
    check("refused: retried at the next pump", pumps[1]["pump"][0], {"requested": fx.entity(0)})
    check("refused: the pumps 310 ms apart (ticks of 10 ms)", pumps[1]["time"] - pumps[0]["time"], 310)
    check("refused: ready after the retry", doc(pumps[1], DOC)["pages"], [[1, 1]])


def damaged(dvreplay, work):
    bad_header = (fx.pdu(3, Action=1, PageID=0, DocumentID=DOC, PageWidth=0, PageHeight=0, Param=0) +
                  b"\x01\x00" + struct.pack("<I", fx.entity(0)))
    bad_blank = fx.pdu(3, Action=2, PageID=0, DocumentID=DOC, PageWidth=0, PageHeight=0, Param=0)
    cut_doc_header = fx.pdu(2, Action=1, DocumentID=DOC + 1, Param=0, DocVersion=14) + fx.doc_header()[:40]
    items = [(0, fx.RECORDING, fx.new_document()), (10, fx.RECORDING, b""),
             (20, fx.RECORDING, bad_header), (30, fx.RECORDING, bad_blank),
             (40, fx.RECORDING, cut_doc_header)]
    ignored = [8, 10, 13, 14, 17, 18, 19, 23] + list(range(32, 40)) + [80, 241, 242]
    for i, typ in enumerate(ignored):
        items.append((50 + i, fx.RECORDING, struct.pack("<BBBBIII", 7, 16, 0, typ, 24, 0, 0) + bytes(8)))
    lines = pdu_lines(replay(dvreplay, work, "damaged", items))
    check("zero length", lines[1]["result"], -1)
    for name, line in (("append page, header unreadable", lines[2]), ("blank page, no header", lines[3])):
        check(name + ": result", line["result"], -1)
        check(name + ": nothing added", (doc(line, DOC)["page_count"], doc(line, DOC)["pages"]), (0, []))
    check("new document, header cut: result", lines[4]["result"], -1)
    check("new document, header cut: no document", doc(lines[4], DOC + 1)["exists"], 0)
    for typ, line in zip(ignored, lines[5:]):
        check("ignored type %d" % typ, (line["result"], line["notices"], line["controller"]), (0, [], []))
    check("ignored types leave the document", lines[-1]["docs"], lines[4]["docs"])


def cut_file(dvreplay, work):
    path = os.path.join(work, "cut.rec")
    with open(path, "wb") as f:
        f.write(fx.records([(0, fx.RECORDING, fx.new_document())])[:-3])
    out = subprocess.run([dvreplay, "--no-paint", path], capture_output=True, text=True, timeout=60)
    check("a record cut short: status", out.returncode, 2)
    check("a record cut short: said", "cut short" in out.stderr, True)


def main():
    dvreplay = sys.argv[1]
    # A folder of this run's own under the one named: runs of the test at
    # once never share one. Removed when the checks pass, kept otherwise.
    os.makedirs(sys.argv[2], exist_ok=True)
    work = tempfile.mkdtemp(prefix="run.", dir=sys.argv[2])
    blocks = os.path.join(work, "blocks")
    fx.write_blocks(blocks)
    session(dvreplay, work, blocks)
    refused(dvreplay, work, blocks)
    damaged(dvreplay, work)
    cut_file(dvreplay, work)
    for f in failures:
        print("FAIL", f)
    if failures:
        print("kept " + work)
        sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
