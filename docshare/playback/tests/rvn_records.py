#!/usr/bin/env python3
"""Recorded document-share records written field by field with struct.

index_record(...) -> bytes: the 14-byte header (length, offset, flag, time)
and the payload (size, event type, text count and text, PDU type, flag,
document, page, three parameters, data count and data), little-endian.
cache_record(...) -> bytes: the 16-byte cache index record.
"""
import struct


def payload(event, toc, typ, data, flag=0, doc=0xFFFFFFFF, page=0xFFFFFFFF,
            params=(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), size_delta=0, tail=b""):
    toc = toc.encode("utf-8")
    body = (struct.pack("<Bi", event, len(toc)) + toc +
            struct.pack("<BBIIIIIi", typ, flag, doc, page, *params, len(data)) + data + tail)
    return struct.pack("<I", len(body) + 4 + size_delta) + body


def index_record(time, event, toc, typ, data, offset=0xFFFFFFFF, rflag=8, **kw):
    p = payload(event, toc, typ, data, **kw)
    return struct.pack("<IIHI", 14 + len(p), offset, rflag, time) + p


def cache_record(offset, handle, group, length=16):
    return struct.pack("<IIII", length, offset, handle, group) + b"\xee" * (length - 16)
