#!/usr/bin/env python3
"""Writes the seeds of DvAppReplay_fuzz and PDGenPdu_fuzz from the replay
fixtures: a session, end-import counts up to 65535, object-table counts
beyond their entries, page ids past the count, title lengths, rotations,
fit modes, senders, annotations and pointers, the laser pointer,
animation events and advance-page PDUs.

usage: make_replay_corpus.py CORPUS_DIR (the fuzz/corpus folder)"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import replay_fixture as fx  # noqa: E402

D = fx.DOC


def rec(sender, b):
    return struct.pack("<BH", sender, len(b)) + b


def stream(*pdus, sender=0):
    return b"".join(rec(sender, p) for p in pdus)


def header_with_pages(n):
    h = bytearray(fx.doc_header())
    h[33:37] = struct.pack("<I", n)
    return bytes(h)


def new_doc_pages(n):
    return fx.pdu(2, Action=1, DocumentID=D, Param=0, DocVersion=14) + header_with_pages(n) + fx.text("T")


def view(action, page, param, tail=b""):
    return fx.pdu(5, Action=action, PageID=page, DocumentID=D, Param=param) + tail


base = [fx.new_document()] + [fx.append_page(n) for n in range(3)] + [fx.switch_document()]
seeds = {
    "session": stream(*base, fx.change_page(2), fx.rename("Renamed"), fx.close_document()),
    "end_import_65535": stream(new_doc_pages(65535), fx.pdu(16, nPages=65535, dwDocID=D)),
    "object_table_counts": stream(*base, fx.pdu(9, PageID=0, DocumentID=D, Param=0, ObjectTableNum=65535,
                                                 RVNRecordFlag=0) + struct.pack("<HI", 1, 77)),
    "page_ids_past_count": stream(*base, fx.change_page(70000), fx.change_page(0x80000005),
                                  view(4, 9, 0, struct.pack("<H", 90))),
    "title_lengths": stream(fx.pdu(2, Action=1, DocumentID=D, Param=0, DocVersion=14) + fx.doc_header() +
                            struct.pack("<I", 0xFFFFFFF0) + b"ab",
                            fx.rename("x" * 40)[:-30]),
    "rotations": stream(*base, fx.pdu(3, Action=11, PageID=1, DocumentID=D, PageWidth=0, PageHeight=0, Param=400,
                                      RVNRecordFlag=0),
                        view(4, 1, 0, struct.pack("<H", 65535)), view(4, 2, 0, struct.pack("<H", 270))),
    "fit_modes": stream(*base, view(5, 0, 0, struct.pack("<iiH", 10, -20, 90)),
                        view(7, 1, 0, struct.pack("<iifH", 5, 6, 1.5, 0)), view(9, 0, 1), view(9, 0, 2, b"\x01"),
                        view(8, 0, 0, struct.pack("<iif", 1, 2, 0.5))),
    "senders": stream(*base) + rec(1, fx.append_page(0)) + rec(2, fx.close_document()) + rec(1, view(10, 0, 0)),
    "annotations": stream(*base, fx.pdu(4, Action=1, PageID=0, DocumentID=D, AnnotationID=41, NodeID=7, Param=0,
                                        RVNRecordFlag=0) + bytes(range(40)),
                          fx.pdu(4, Action=2, PageID=0, DocumentID=D, AnnotationID=41, NodeID=7, Param=0,
                                 RVNRecordFlag=0),
                          fx.pdu(4, Action=6, PageID=0x10003, DocumentID=D, AnnotationID=0, NodeID=7, Param=0,
                                 RVNRecordFlag=0),
                          fx.pdu(4, Action=3, PageID=0, DocumentID=D, AnnotationID=0, NodeID=7, Param=0,
                                 RVNRecordFlag=0),
                          fx.pdu(7, Action=1, PointerID=3, DocumentID=D, NodeID=7, Param=0) + bytes(range(30)),
                          fx.pdu(7, Action=3, PointerID=3, DocumentID=D, NodeID=7, Param=0),
                          fx.pdu(7, Action=4, PointerID=0, DocumentID=D, NodeID=7, Param=0)),
    "laser_animation": stream(*base, fx.pdu(22, Action=1, DocumentID=D, PageID=0, X=2**31 - 1, Y=-2**31, Param=0),
                              fx.pdu(22, Action=3, DocumentID=D, PageID=2, X=0, Y=0, Param=0),
                              fx.pdu(11, Action=12, PageID=1, DocumentID=D, ShapeGroupID=5, Param=0x103, Param1=12),
                              fx.pdu(11, Action=12, PageID=1, DocumentID=D, ShapeGroupID=0xFFFFFFFF, Param=1,
                                     Param1=0),
                              fx.pdu(11, Action=13, PageID=1, DocumentID=D, ShapeGroupID=0, Param=0, Param1=13),
                              fx.pdu(11, Action=9, PageID=1, DocumentID=D, ShapeGroupID=5, Param=2, Param1=0),
                              fx.pdu(11, Action=3, PageID=0, DocumentID=D, ShapeGroupID=5, Param=2, Param1=0)),
    "advance_page": stream(*base, fx.pdu(21, Action=1, SpareTime=30, Param=7, dwDocID=D, RVNRecordFlag=0)) +
    rec(2, fx.pdu(21, Action=1, SpareTime=65535, Param=0, dwDocID=D, RVNRecordFlag=8194)) +
    rec(2, fx.pdu(21, Action=2, SpareTime=0, Param=0, dwDocID=0, RVNRecordFlag=0)),
    "recording_info": stream(*base, fx.pdu_tables.encode([{"type": 81, "fields": {
        "nLength": 0, "nType": 16, "nFlag": 4354, "nDocID": D, "nPageID": 0, "nObjectID": 0, "nParam0": 0,
        "nParam1": 0xFFFFFFFF}}])),
}
folder = os.path.join(sys.argv[1], "DvAppReplay")
os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)

page = fx.pdu(3, Action=11, PageID=2, DocumentID=D, PageWidth=0, PageHeight=0, Param=90, RVNRecordFlag=0)
gen = {"rotation": struct.pack("<H", 270) + page, "cut": struct.pack("<H", 90) + page[:-3],
       "not_a_page": struct.pack("<H", 1) + fx.close_document()}
folder = os.path.join(sys.argv[1], "PDGenPdu")
os.makedirs(folder, exist_ok=True)
for name, data in gen.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
