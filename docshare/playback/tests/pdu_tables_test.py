#!/usr/bin/env python3
"""dvpdu against the Python tables: files the tables make print as the tables'
own JSON, dvpdu's encoding of that JSON is the same bytes and reads back the
same, and a newer peer's longer bodies and unknown types are passed over.

usage: pdu_tables_test.py DVPDU WORKDIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdu_tables  # noqa: E402

CTX = {"PageNo": 3, "Sequences": [[0, 2, 1500], [1, -1, 0]], "Effects": [[0, 4, 1, 250]]}

# One description per class in the current form, then early forms.
CASES = [
    {"type": 1, "fields": {"Application": 9, "Param": 0xDEADBEEF}},
    {"type": 2, "fields": {"Action": 1, "DocumentID": 0x10001, "Param": 7, "DocVersion": 15,
                           "RVNRecordFlag": 2, "RVNCurPageID": 5, "RVNParam0": 6, "RVNParam1": 7}},
    {"type": 3, "fields": {"Action": 2, "PageID": 4, "DocumentID": 0x20001, "PageWidth": -14400,
                           "PageHeight": 10800, "Param": 1, "RVNRecordFlag": 1, "RVNParam0": 2, "RVNParam1": 3}},
    {"type": 4, "fields": {"Action": 6, "PageID": 1, "DocumentID": 2, "AnnotationID": 3, "NodeID": 4,
                           "Param": 5, "RVNRecordFlag": 0x8001}},
    {"type": 5, "fields": {"Action": 3, "PageID": 9, "DocumentID": 8, "Param": 7}},
    {"type": 6, "fields": {"Action": 1, "Priviledge": 0x10006, "Param": 262}},
    {"type": 7, "fields": {"Action": 1, "PointerID": 11, "DocumentID": 12, "NodeID": 13, "Param": 14}},
    {"type": 7, "fields": {"Action": 2, "PointerID": 11, "DocumentID": 12, "NodeID": 13, "Param": 14,
                           "X": -300, "Y": 400}},
    {"type": 8, "fields": {"Requirement": 1, "Param": 0, "PageWidth": 800, "PageHeight": 600}},
    {"type": 8, "fields": {"Requirement": 2, "Param": 5, "KeepAnimation": 1}},
    {"type": 9, "fields": {"PageID": 1, "DocumentID": 2, "Param": 3, "ObjectTableNum": 4, "RVNRecordFlag": 5}},
    {"type": 10, "fields": {"PageID": 1, "DocumentID": 2, "Param": 3, "AdvanceMode": 1, "AdvanceTime": 5000,
                            "TransitionSpeed": 2, "EntryEffect": 0x0301, "LoopSoundUntilNext": 1,
                            "SoundEffectType": 2, "Sound": 77}},
    {"type": 11, "fields": {"Action": 130, "PageID": 1, "DocumentID": 2, "ShapeGroupID": 3, "Param": 4,
                            "Param1": 5}},
    {"type": 12, "fields": {"UserID": 42, "Param": 1}},
    {"type": 13, "fields": {"dwUserID": 42, "nPagePos": 3, "NodeId": 0, "PageId": 0}},
    {"type": 14, "fields": {"nUserCount": 5, "nUpdatedUserCount": 2, "dwUserId": 42, "nPagePos": 7}},
    {"type": 16, "fields": {"nPages": 12, "dwDocID": 0x30001}},
    {"type": 20, "fields": {"DocNumber": 3, "Param": 0, "DocIDs": [0x10001, 0x20001, 0x30001]}},
    {"type": 21, "fields": {"Action": 1, "SpareTime": 30, "Param": 2, "dwDocID": 0x10001, "RVNRecordFlag": 1}},
    {"type": 22, "fields": {"Action": 2, "DocumentID": 1, "PageID": 2, "X": -1, "Y": 65536, "Param": 3}},
    {"type": 24, "fields": {"Action": 132, "PageID": 1, "DocumentID": 2, "Param": 3, "Param1": 4}},
    {"type": 24, "fields": {"Action": 133, "PageID": 1, "DocumentID": 2, "Param": 3, "Param1": 4,
                            "AnimContext": CTX}},
    {"type": 25, "fields": {"nDocID": 0x10001, "nSlideCount": 10, "nRecordProperty": 0x13, "nRecordCount": 3,
                            "Units": [1, 0x8002, 65535]}},
    {"type": 38, "fields": {"Method": 1, "DocCount": 2, "Param1": 1, "Param2": 2, "Param3": 3, "Param4": 4,
                            "DocIDs": [7, 8]}},
    {"type": 39, "fields": {"Method": 2, "DocID": 1, "SenderID": 2, "DocSize": 3, "DocTitleLen": 5,
                            "DocDateLen": 2, "Param1": 0, "Param2": 0, "Param3": 0, "Param4": 9,
                            "DocTitle": "68656c6c6f", "DocDate": "0102"}},
    {"type": 40, "fields": {"DocumentID": 0x10001, "EnableAnimation": 1}},
    {"type": 81, "fields": {"nLength": 32, "nType": 1, "nFlag": 512, "nDocID": 1, "nPageID": 2, "nObjectID": 3,
                            "nParam0": 4, "nParam1": 5, "DataBlock": None}},
    {"type": 81, "fields": {"nLength": 136, "nType": 256, "nFlag": 8194, "nDocID": 1, "nPageID": 2,
                            "nObjectID": 3, "nParam0": 4, "nParam1": 5, "DataBlock": "ab" * 100}},
    {"type": 241, "fields": {"Method": 1, "Purpose": 2, "Param1": 3, "Param2": 4, "Param3": 5, "Param4": 6,
                             "BufferLen": 4, "Buffer": "00ff10ee"}},
    {"type": 242, "fields": {}},
    {"type": 99, "raw": "0102030405"},
    # Early forms (version 3): the document PDU without DocVersion, a page
    # without its recording group, an animation event with Param1.
    {"type": 2, "version": 3, "size": 16, "fields": {"Action": 4, "DocumentID": 5, "Param": 6}},
    {"type": 3, "version": 3, "size": 0, "fields": {"Action": 1, "PageID": 2, "DocumentID": 3, "PageWidth": 4,
                                                    "PageHeight": 5, "Param": 6}},
    {"type": 11, "version": 3, "size": 0, "fields": {"Action": 129, "PageID": 1, "DocumentID": 2,
                                                     "ShapeGroupID": 3, "Param": 4, "Param1": 5}},
    {"type": 40, "version": 3, "size": 0, "fields": {}},
]


def describe(d):
    """The full description the tables give of what they encoded."""
    return pdu_tables.decode(pdu_tables.encode([d]))[0]


def run(dvpdu, *args):
    p = subprocess.run([dvpdu, *args], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


KEY = "2b7e151628aed2a6abf7158809cf4f3c"
IV = "000102030405060708090a0b0c0d0e0f"


def enciphered(dvpdu, work):
    """A laser-pointer PDU enciphered by dvpdu through the crypto module: its
    body opens with openssl, dvpdu reads it back with the key, and without
    the key shows it raw and says so."""
    failures = []
    d = {"type": 22, "encryption": 1, "fields": {"Action": 2, "DocumentID": 65537, "PageID": 3, "X": -5, "Y": 77,
                                                 "Param": 9}}
    desc, path = os.path.join(work, "cipher.json"), os.path.join(work, "cipher.pdu")
    with open(desc, "w") as f:
        json.dump([d], f)
    rc, _, err = run(dvpdu, "encode", desc, path, "--key", KEY, "--iv", IV)
    if rc != 0:
        return [f"enciphering: exit {rc}: {err}"]
    with open(path, "rb") as f:
        wire = f.read()
    plain = pdu_tables.encode([dict(d, encryption=0)])[16:]
    body = wire[16:]
    opened = subprocess.run(["openssl", "enc", "-d", "-aes-128-cbc", "-nopad", "-K", KEY, "-iv", IV],
                            input=body, capture_output=True).stdout
    if len(body) % 16 or opened != plain + bytes(len(body) - len(plain)):
        failures.append(f"openssl opened {opened.hex()} for {plain.hex()}")
    rc, out, _ = run(dvpdu, "decode", path, "--key", KEY, "--iv", IV)
    got = json.loads(out) if out else [{}]
    if rc != 0 or got[0].get("fields") != describe(dict(d, encryption=0))["fields"]:
        failures.append(f"deciphered: exit {rc}, {got}")
    rc, out, _ = run(dvpdu, "decode", path)
    got = json.loads(out) if out else [{}]
    if rc != 1 or got[0].get("result") != "not_deciphered" or got[0].get("raw") != body.hex():
        failures.append(f"without the key: exit {rc}, {got}")
    return failures


def main():
    dvpdu = sys.argv[1]
    # A folder of this run's own under the one named: runs of the test at
    # once never share one. Removed when the checks pass, kept otherwise.
    os.makedirs(sys.argv[2], exist_ok=True)
    work = tempfile.mkdtemp(prefix="run.", dir=sys.argv[2])
    failures = []
    made = os.path.join(work, "tables.pdu")
    data = pdu_tables.encode(CASES)
    with open(made, "wb") as f:
        f.write(data)
    want = pdu_tables.decode(data)
    rc, out, err = run(dvpdu, "decode", made)
    got = json.loads(out) if out else []
    if rc != 0:
        failures.append(f"decode exit {rc}: {err}")
    for i, (w, g) in enumerate(zip(want, got)):
        if w != g:
            failures.append(f"PDU {i} (type {w['type']}): tables {w} dvpdu {g}")
    if len(want) != len(got):
        failures.append(f"{len(want)} PDUs made, dvpdu shows {len(got)}")

    # dvpdu's encoding of the tables' JSON: the same bytes, read back alike.
    desc = os.path.join(work, "tables.json")
    with open(desc, "w") as f:
        json.dump(want, f)
    again = os.path.join(work, "again.pdu")
    rc, _, err = run(dvpdu, "encode", desc, again)
    if rc != 0:
        failures.append(f"encode exit {rc}: {err}")
    else:
        with open(again, "rb") as f:
            back = f.read()
        if back != data:
            failures.append(f"dvpdu wrote {back.hex()} for {data.hex()}")
        if pdu_tables.decode(back) != want:
            failures.append("the tables read dvpdu's file differently")

    # A newer peer: each body with 6 bytes more than its type knows; they
    # are skipped and the next PDU still reads.
    longer = bytearray()
    for d in CASES[:3]:
        b = bytearray(pdu_tables.encode([d]))
        b[4:8] = (int.from_bytes(b[4:8], "little") + 6).to_bytes(4, "little")
        longer += b + b"\xee" * 6
    path = os.path.join(work, "longer.pdu")
    with open(path, "wb") as f:
        f.write(longer)
    rc, out, err = run(dvpdu, "decode", path)
    got = json.loads(out) if out else []
    if rc != 0 or [g.get("skipped") for g in got] != [6, 6, 6] or \
            [g["fields"] for g in got] != [describe(d)["fields"] for d in CASES[:3]]:
        failures.append(f"longer bodies: exit {rc}, {got}")

    failures += enciphered(dvpdu, work)

    for f in failures:
        print("FAIL:", f)
    print(f"{len(CASES)} PDUs, {len(failures)} failures")
    if failures:
        print("kept " + work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
