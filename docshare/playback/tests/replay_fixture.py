#!/usr/bin/env python3
"""Recorded document-share PDUs for dvreplay, written field by field.

records(items) -> bytes: each item (time ms, sender, PDU bytes) as u32 time,
u32 sender, u32 length and the bytes, little-endian (dvreplay's input).
The PDUs' fixed parts come from pdu_tables (the family's tables written in
Python); what follows them in the same record (the document header, page
headers, titles, entity ids) from the model's document writer.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "model", "tests"))

import pdu_tables  # noqa: E402
import document_slides_file as kdoc  # noqa: E402

RECORDING = 0xFFFFFFFF
DOC = 0x20005
PAGE_NAMES = ["Intro", "Middle", "End"]


def records(items):
    return b"".join(struct.pack("<III", t, sender, len(b)) + b for t, sender, b in items)


def pdu(typ, **fields):
    """A PDU of the current form; the recording flag 0 unless given."""
    if typ in (2, 3):
        fields.setdefault("RVNRecordFlag", 0)
    return pdu_tables.encode([{"type": typ, "fields": fields}])


def text(s):
    b = s.encode("utf-8")
    return struct.pack("<I", len(b)) + b


def doc_header():
    """The 83-byte header of a presentation announced without pages yet."""
    header = bytearray(kdoc.document([("x", 0, kdoc.hi_table(0))])[:83])
    header[33:37] = struct.pack("<I", 0)  # PageCount
    return bytes(header)


def page_record(n):
    return kdoc.page(n, PAGE_NAMES[n], 0, -1, kdoc.hi_table(n))


def page_header(n):
    return page_record(n)[:kdoc.head_size(PAGE_NAMES[n])]


def entity(n):
    return 1000 + n


def new_document(doc=DOC, title="Slides"):
    return pdu(2, Action=1, DocumentID=doc, Param=1 << 30, DocVersion=14) + doc_header() + text(title)


def append_page(n, doc=DOC):
    return (pdu(3, Action=1, PageID=n, DocumentID=doc, PageWidth=12240, PageHeight=15840, Param=0) +
            page_header(n) + text(PAGE_NAMES[n]) + struct.pack("<I", entity(n)))


def switch_document(doc=DOC):
    return pdu(2, Action=3, DocumentID=doc, Param=0, DocVersion=14)


def change_page(n, doc=DOC):
    return pdu(3, Action=8, PageID=n, DocumentID=doc, PageWidth=0, PageHeight=0, Param=0)


def rename(title, doc=DOC):
    b = title.encode("utf-8")
    return pdu(2, Action=4, DocumentID=doc, Param=len(b), DocVersion=14) + b


def close_document(doc=DOC):
    return pdu(2, Action=2, DocumentID=doc, Param=0, DocVersion=14)


def write_blocks(folder):
    os.makedirs(folder, exist_ok=True)
    for n in range(len(PAGE_NAMES)):
        with open(os.path.join(folder, str(entity(n))), "wb") as f:
            f.write(page_record(n))


def session():
    """New document, three pages, switch, change page, rename, close."""
    items = [(0, RECORDING, new_document())]
    items += [(100 * (n + 1), RECORDING, append_page(n)) for n in range(3)]
    items += [(400, RECORDING, switch_document()), (500, RECORDING, change_page(2)),
              (600, RECORDING, rename("Renamed")), (700, RECORDING, close_document())]
    return records(items)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(session())
    if len(sys.argv) > 2:
        write_blocks(sys.argv[2])
