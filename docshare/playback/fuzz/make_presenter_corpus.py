#!/usr/bin/env python3
"""Seeds of DvPresenter_fuzz: steps {u8 kind, u16 length, bytes}.

usage: make_presenter_corpus.py FOLDER"""
import os
import struct
import sys


def step(kind, body):
    return struct.pack("<BH", kind, len(body)) + body


def user(uid, utype, os_type=0):
    """A participant's 46-byte record (size, version 256, type, node, user,
    OS type and version, resolution, size, colour depth)."""
    return struct.pack("<IHIIIIIiiiii", 46, 256, utype, uid + 1000, uid, os_type, 0, 1024, 768, 300, 200, 24)


def roster(added, removed):
    """added/removed: lists of (session, [(user id, record bytes)])."""
    body = bytes([len(added), len(removed)])
    for session, recs in added + removed:
        body += bytes([1 if session == 3 else 0, len(recs)])
        for uid, info in recs:
            body += bytes([uid, len(info)]) + info
    return step(0, body)


def need_sync(mode, x, y, zoom, rotation=None):
    body = bytes([mode]) + struct.pack("<iif", x, y, zoom)
    if rotation is not None:
        body += struct.pack("<H", rotation)
    return step(1, body)


def notice(code_index, null, *words, tail=b""):
    return step(2, bytes([code_index, 1 if not null else 0]) + struct.pack("<4I", *words) + struct.pack("<d", 1.5) + tail)


seeds = {
    "roster": roster([(3, [(20, user(20, 2)), (21, user(21, 8)), (22, user(22, 16))]), (8, [(23, user(23, 8))])],
                     [(3, [(21, b"")])]),
    "roster_cut": roster([(3, [(30, user(30, 8)[:20]), (31, user(31, 4, 100))])], []),
    "need_sync": need_sync(0, 100, 200, 1.5, 90) + need_sync(2, 5, 6, 1.0) + need_sync(1, 0, 0, 0.0, 0),
    "need_sync_cut": need_sync(0, 100, 200, 1.5)[:9],
    "notices": b"".join(notice(i, i % 2 == 0, i, i + 1, 0x20000, 3, tail=b"\x01\x00\x02\x00") for i in range(29)),
    "mixed": roster([(3, [(40, user(40, 1))])], []) + notice(9, False, 1, 2, 300, 400) + need_sync(0, 1, 2, 2.0, 180),
}
folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
