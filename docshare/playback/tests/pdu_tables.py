#!/usr/bin/env python3
"""The document-share PDU tables written down a second time, in Python.

encode(descriptions) -> bytes and decode(bytes) -> descriptions use the same
JSON form as dvpdu: per PDU "type", "name", "version", "application", "size",
for the current form "header_size", "time", "encryption", then "fields" in
wire order and "skipped" (body bytes a reader passes over); "raw" holds a body
without a class. Wire order is little-endian throughout.
"""
import struct

NAMES = {
    1: "PD_PDU_TYPE_APPLICATION", 2: "PD_PDU_TYPE_DOCUMENT", 3: "PD_PDU_TYPE_PAGE",
    4: "PD_PDU_TYPE_ANNOTATION", 5: "PD_PDU_TYPE_VIEW", 6: "PD_PDU_TYPE_PRIVILEDGE",
    7: "PD_PDU_TYPE_POINTER", 8: "PD_PDU_TYPE_JAVAREQUIREMENT", 9: "PD_PDU_TYPE_OBJECTTABLE",
    10: "PD_PDU_TYPE_PAGETRANSITION", 11: "PD_PDU_TYPE_ANIMATIONEVENT",
    12: "PD_PDU_REQUEST_UPDATE_SESSION_DATA", 13: "PD_PDU_ACK_DOC_OBJECT",
    14: "PD_PDU_USER_PAGE_UPDATE", 15: "PD_PDU_BEGIN_IMPORT_FILE", 16: "PD_PDU_END_IMPORT_FILE",
    17: "PD_PDU_TYPE_EMBEDDED_OBJECT_DATA", 18: "PD_PDU_TYPE_EBD_DATA_ID",
    19: "PD_PDU_TYPE_EBD_DWONLODW_PROGRESS", 20: "PD_PDU_TYPE_REORDERDOC",
    21: "PD_PDU_TYPE_ADVANCEPAGE", 22: "PD_PDU_TYPE_LASERPOINTER", 23: "PD_PDU_TYPE_DKX_PUBDATA",
    24: "PD_PDU_TYPE_ANIMEVENT", 25: "PD_PDU_TYPE_SLIDESTATUS", 32: "PD_PDU_TYPE_NODE_CREATE",
    34: "PD_PDU_TYPE_NODE_COMMAND", 35: "PD_PDU_TYPE_NODE_PUBDATA",
    36: "PD_PDU_TYPE_NODE_PUBDATA_ROOM", 37: "PD_PDU_TYPE_NODE_PRIVATE",
    38: "PD_PDU_TYPE_PREDOWNLOADINFO", 39: "PD_PDU_TYPE_PREDOWNLOADDOC",
    40: "PD_PDU_TYPE_DOCUMENTSETTINGS", 80: "PD_PDU_TYPE_DKX_FOR_RVN", 81: "PD_PDU_TYPE_RVNINFO",
    241: "PD_PDU_TYPE_GENERAL", 242: "PD_PDU_TYPE_GROUP",
}
FMT = {"u8": "<B", "u16": "<H", "i16": "<h", "u32": "<I", "i32": "<i"}
FF = 0xFFFFFFFF
# Constructor values that differ from 0.
DEFAULTS = {
    2: {"RVNCurPageID": FF, "RVNParam0": FF, "RVNParam1": FF},
    3: {"RVNParam0": FF, "RVNParam1": FF},
    81: {"nDocID": FF, "nPageID": FF, "nObjectID": FF, "nParam0": FF, "nParam1": FF},
}
CONTEXT_ACTIONS = {129, 130, 131, 133, 134, 135}


class Reader:
    """Reads a body: can_read None for the early form (no groups, no skip)."""

    def __init__(self, data, pos, can_read):
        self.data, self.start, self.pos, self.can_read = data, pos, pos, can_read
        self.end = len(data) if can_read is None else pos + can_read
        self.f = {}

    def scalar(self, name, kind):
        size = struct.calcsize(FMT[kind])
        if self.pos + size > self.end:
            raise ValueError("truncated")
        self.f[name] = struct.unpack_from(FMT[kind], self.data, self.pos)[0]
        self.pos += size
        return self.f[name]

    def group(self):
        return self.can_read is not None and self.pos - self.start < self.can_read

    def units(self, name, count, unit):
        n = count * unit
        if self.pos + n > self.end:
            raise ValueError("bad_body")
        raw = self.data[self.pos:self.pos + n]
        self.pos += n
        self.f[name] = raw.hex() if unit == 1 else [
            int.from_bytes(raw[i:i + unit], "little") for i in range(0, n, unit)]

    def text(self, name):
        raise AssertionError("no reader reads a text")

    def context(self, name):
        page, nseq = struct.unpack_from("<iI", self.data, self.pos)
        self.pos += 8
        seqs = []
        for _ in range(nseq):
            seqs.append(list(struct.unpack_from("<HiI", self.data, self.pos)))
            self.pos += 10
        (neff,) = struct.unpack_from("<I", self.data, self.pos)
        self.pos += 4
        effs = []
        for _ in range(neff):
            effs.append(list(struct.unpack_from("<HHBI", self.data, self.pos)))
            self.pos += 9
        self.f[name] = {"PageNo": page, "Sequences": seqs, "Effects": effs}

    def block(self, name):
        (n,) = struct.unpack_from("<I", self.data, self.pos)
        self.pos += 4
        self.f[name] = self.data[self.pos:self.pos + n].hex() if n else None
        self.pos += n


class Writer:
    def __init__(self, f, early):
        self.f, self.early, self.out = f, early, bytearray()

    def scalar(self, name, kind):
        self.out += struct.pack(FMT[kind], self.f[name])
        return self.f[name]

    def group(self):
        return not self.early

    def units(self, name, count, unit):
        v = self.f[name]
        self.out += bytes.fromhex(v) if unit == 1 else b"".join(x.to_bytes(unit, "little") for x in v)

    def text(self, name):
        b = self.f[name].encode("utf-16-le")
        self.out += struct.pack("<i", len(b)) + b

    def context(self, name):
        c = self.f.get(name)
        if c is None:
            return
        self.out += struct.pack("<iI", c["PageNo"], len(c["Sequences"]))
        for s in c["Sequences"]:
            self.out += struct.pack("<HiI", *s)
        self.out += struct.pack("<I", len(c["Effects"]))
        for s in c["Effects"]:
            self.out += struct.pack("<HHBI", *s)

    def block(self, name):
        v = self.f.get(name)
        if v:
            self.out += struct.pack("<I", len(v) // 2) + bytes.fromhex(v)


class Shower:
    """Lists every field the class shows, with its value or its default."""

    def __init__(self, f, typ):
        self.f, self.shown = f, {}
        self.defaults = DEFAULTS.get(typ, {})

    def value(self, name, default=0):
        return self.f.get(name, self.defaults.get(name, default))

    def scalar(self, name, kind):
        self.shown[name] = self.value(name)
        return self.shown[name]

    def group(self):
        return True

    def units(self, name, count, unit):
        self.shown[name] = self.value(name, "" if unit == 1 else [])

    def text(self, name):
        self.shown[name] = self.value(name, "")

    def context(self, name):
        self.shown[name] = self.value(name, None)

    def block(self, name):
        self.shown[name] = self.value(name, None)


def s(io, *fields):
    for name, kind in fields:
        io.scalar(name, kind)


def body(io, typ, early, version):
    """The body of each class in wire order (the tables of the PDU family)."""
    if typ == 1:
        s(io, ("Application", "u8"), ("Param", "u32"))
    elif typ == 2:
        s(io, ("Action", "u8"), ("DocumentID", "u32"), ("Param", "u32"))
        if not early:
            io.scalar("DocVersion", "u8")
            if io.group():
                s(io, ("RVNRecordFlag", "u16"), ("RVNCurPageID", "u32"), ("RVNParam0", "u32"), ("RVNParam1", "u32"))
    elif typ == 3:
        s(io, ("Action", "u8"), ("PageID", "u32"), ("DocumentID", "u32"), ("PageWidth", "i32"),
          ("PageHeight", "i32"), ("Param", "u32"))
        if not early and io.group():
            s(io, ("RVNRecordFlag", "u16"), ("RVNParam0", "u32"), ("RVNParam1", "u32"))
    elif typ == 4:
        s(io, ("Action", "u8"), ("PageID", "u32"), ("DocumentID", "u32"), ("AnnotationID", "u32"),
          ("NodeID", "u32"), ("Param", "u32"))
        if not early and io.group():
            io.scalar("RVNRecordFlag", "u16")
    elif typ == 5:
        s(io, ("Action", "u8"), ("PageID", "u32"), ("DocumentID", "u32"), ("Param", "u32"))
    elif typ == 6:
        s(io, ("Action", "u8"), ("Priviledge", "u32"), ("Param", "u32"))
    elif typ == 7:
        action = io.scalar("Action", "u8")
        s(io, ("PointerID", "u32"), ("DocumentID", "u32"), ("NodeID", "u32"), ("Param", "u32"))
        if action == 2:
            s(io, ("X", "i32"), ("Y", "i32"))
    elif typ == 8:
        req = io.scalar("Requirement", "u8")
        io.scalar("Param", "u32")
        if req == 1:
            s(io, ("PageWidth", "i32"), ("PageHeight", "i32"))
        elif req == 2:
            io.scalar("KeepAnimation", "u8")
    elif typ == 9:
        s(io, ("PageID", "u32"), ("DocumentID", "u32"), ("Param", "u32"), ("ObjectTableNum", "u16"))
        if not early and io.group():
            io.scalar("RVNRecordFlag", "u16")
    elif typ == 10:
        s(io, ("PageID", "u32"), ("DocumentID", "u32"), ("Param", "u32"), ("AdvanceMode", "u8"),
          ("AdvanceTime", "u32"), ("TransitionSpeed", "u8"), ("EntryEffect", "u16"),
          ("LoopSoundUntilNext", "u8"), ("SoundEffectType", "u8"), ("Sound", "u32"))
    elif typ == 11:
        s(io, ("Action", "u8"), ("PageID", "u32"), ("DocumentID", "u32"), ("ShapeGroupID", "u32"),
          ("Param", "u32"))
        if not early or version >= 2:
            io.scalar("Param1", "u32")
    elif typ == 12:
        s(io, ("UserID", "u32"), ("Param", "u32"))
    elif typ == 13:
        s(io, ("dwUserID", "u32"), ("nPagePos", "u16"), ("NodeId", "u32"), ("PageId", "u32"))
        if isinstance(io, Reader):
            io.f["NodeId"] = io.f["PageId"] = 0
    elif typ == 14:
        s(io, ("nUserCount", "u16"), ("nUpdatedUserCount", "u16"), ("dwUserId", "u32"), ("nPagePos", "u16"))
    elif typ == 15:
        if isinstance(io, Reader):
            return
        io.text("lpFilename")
        s(io, ("dwFileSize", "u32"), ("dwDocID", "u32"))
    elif typ == 16:
        s(io, ("nPages", "i32"), ("dwDocID", "u32"))
    elif typ == 20:
        n = io.scalar("DocNumber", "u16")
        io.scalar("Param", "u32")
        io.units("DocIDs", n, 4)
    elif typ == 21:
        s(io, ("Action", "u8"), ("SpareTime", "u16"), ("Param", "u32"), ("dwDocID", "u32"))
        if not early and io.group():
            io.scalar("RVNRecordFlag", "u16")
    elif typ == 22:
        s(io, ("Action", "u8"), ("DocumentID", "u32"), ("PageID", "u32"), ("X", "i32"), ("Y", "i32"),
          ("Param", "u32"))
    elif typ == 24:
        action = io.scalar("Action", "u8")
        s(io, ("PageID", "u32"), ("DocumentID", "u32"), ("Param", "u32"))
        if version >= 2:
            io.scalar("Param1", "u32")
        if action in CONTEXT_ACTIONS:
            io.context("AnimContext")
    elif typ == 25:
        s(io, ("nDocID", "u32"), ("nSlideCount", "u16"), ("nRecordProperty", "u8"))
        io.units("Units", io.scalar("nRecordCount", "u16"), 2)
    elif typ == 38:
        io.scalar("Method", "u16")
        n = io.scalar("DocCount", "i16")
        s(io, ("Param1", "u32"), ("Param2", "u32"), ("Param3", "u32"), ("Param4", "u32"))
        io.units("DocIDs", max(n, 0), 4)
    elif typ == 39:
        s(io, ("Method", "u16"), ("DocID", "u32"), ("SenderID", "u32"), ("DocSize", "u32"))
        nt = io.scalar("DocTitleLen", "i16")
        nd = io.scalar("DocDateLen", "i16")
        s(io, ("Param1", "u32"), ("Param2", "u32"), ("Param3", "u32"), ("Param4", "u32"))
        io.units("DocTitle", max(nt, 0), 1)
        io.units("DocDate", max(nd, 0), 1)
    elif typ == 40:
        if not early:
            s(io, ("DocumentID", "u32"), ("EnableAnimation", "u8"))
    elif typ == 81:
        if early:
            return
        s(io, *[(n, "u32") for n in ("nLength", "nType", "nFlag", "nDocID", "nPageID", "nObjectID",
                                      "nParam0", "nParam1")])
        if io.group():
            io.block("DataBlock")
    elif typ == 241:
        s(io, ("Method", "u16"), ("Purpose", "u16"), ("Param1", "u32"), ("Param2", "u32"), ("Param3", "u32"),
          ("Param4", "u32"))
        io.units("Buffer", max(io.scalar("BufferLen", "i32"), 0), 1)


KNOWN = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 24, 25, 38, 39, 40, 81, 241, 242}


def shown(typ, fields, early, version):
    sh = Shower(fields, typ)
    body(sh, typ, early, version)
    return sh.shown


def encode_one(d):
    typ, version = d["type"], d.get("version", 7)
    early = version <= 4
    if "raw" in d:
        b = bytes.fromhex(d["raw"])
        return struct.pack("<BBBBIII", version, 16, d.get("application", 0), typ, 16 + len(b), d.get("time", 0),
                           d.get("encryption", 0)) + b
    f = dict(DEFAULTS.get(typ, {}))
    f.update(d.get("fields", {}))
    w = Writer(f, early)
    body(w, typ, early, version)
    if typ == 81 and not early:
        w.out[0:4] = struct.pack("<I", len(w.out))
    if early:
        return struct.pack("<BBBI", 3, d.get("application", 0), typ, d.get("size", 0)) + bytes(w.out)
    return struct.pack("<BBBBIII", version, 16, d.get("application", 0), typ, 16 + len(w.out), d.get("time", 0),
                       d.get("encryption", 0)) + bytes(w.out)


def encode(descriptions):
    return b"".join(encode_one(d) for d in descriptions)


def decode(data):
    out, pos = [], 0
    while pos < len(data):
        version = data[pos]
        d = {"type": 0}
        if version <= 4:
            app, typ, size = struct.unpack_from("<BBI", data, pos + 1)
            d = {"type": typ, "name": NAMES.get(typ), "version": version, "application": app, "size": size}
            r = Reader(data, pos + 7, None)
            body(r, typ, True, version)
            d["fields"] = shown(typ, r.f, True, version)
            pos = r.pos
        else:
            hs, app, typ, size = struct.unpack_from("<BBBI", data, pos + 1)
            time, flag = struct.unpack_from("<II", data, pos + 8) if hs >= 16 else (0, 0)
            d = {"type": typ, "name": NAMES.get(typ), "version": version, "application": app, "size": size,
                 "header_size": hs, "time": time, "encryption": flag}
            start = pos + hs
            if typ in KNOWN and not (flag & 1):
                r = Reader(data, start, size - hs)
                body(r, typ, False, version)
                d["fields"] = shown(typ, r.f, False, version)
                d["skipped"] = start + size - hs - r.pos
            else:
                if typ in KNOWN and version >= 7:
                    d["result"] = "not_deciphered"
                d["raw"] = data[start:pos + size].hex()
            pos += size
        if d["name"] is None:
            del d["name"]
        out.append(d)
    return out
