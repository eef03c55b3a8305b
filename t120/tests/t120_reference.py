#!/usr/bin/env python3
"""Reference wire bytes of the MCS and GCC PDUs, built with struct.pack from
the field tables of the protocol. One line per case:
name<TAB>kind<TAB>type<TAB>hex bytes<TAB>field values in wire order (comma separated;
byte blocks as x<hex>, strings as s<text>)."""
import struct

CONF_ID = 0x11223344


def f(fmt, value):
    return (fmt, value)


def blk(data):
    return ("blk", data)


def string(text):
    return ("str", text)


def raw(data):
    return ("raw", data)


def pack(fields):
    out = b""
    values = []
    for fmt, value in fields:
        if fmt == "blk":
            out += struct.pack(">I", len(value)) + value
            values.append("x" + value.hex())
        elif fmt == "str":
            enc = value.encode()
            out += struct.pack(">H", len(enc)) + enc
            values.append("s" + value)
        elif fmt == "raw":
            out += value
            values.append("x" + value.hex())
        else:
            out += struct.pack(">" + fmt, value)
            values.append(str(value))
    return out, values


def node(i):
    return [f("I", 0x100 + i), f("I", 0x200 + i), string("node%d" % i), string("10.0.0.%d" % i),
            f("I", 0x300 + i), f("I", 0x400 + i), f("I", 0x500 + i), blk(bytes([i, i + 1, i + 2]))]


def ape(i):
    return [f("I", 0x600 + i), f("I", 0x700 + i), f("I", 0x800 + i), f("I", 0x900 + i), blk(bytes([0xA0 + i]))]


def resource(name, rtype, value=None):
    fields = [string(name), f("H", rtype)]
    if rtype in (1, 6, 11, 12):
        fields.append(f("I", value))
    elif rtype == 2:
        fields.append(f("H", value))
    elif rtype in (3, 7):
        fields.append(blk(value))
    elif rtype in (4, 8, 9):
        fields.append(f("B", value))
    elif rtype == 5:
        fields.append(raw(value))
    return fields


def key(t, i):
    return [f("H", t), f("I", i)]


SDRQ_FIRST = [f("B", 1), f("I", 0x1002), f("I", 0x1003), f("H", 3), f("B", 0xC0), f("I", 3), f("I", 0xABCD),
              blk(b"abc")]
KSRQ_FIRST = [f("I", 0x2001), f("I", 0x2002), f("H", 0), f("B", 0x80), f("I", 10), f("I", 0x55), blk(b"\x01\x02\x03")]

MCS = [
    ("ANrq", 11, [f("B", 7)]),
    ("ANcf_ok", 12, [f("H", 0), f("I", 0x01020304)]),
    ("ANcf_refused", 12, [f("H", 5)]),
    ("DNrq", 13, [f("H", 64), f("I", 2), f("I", 11), f("I", 12)]),
    ("DNrq_14", 14, [f("H", 9), f("I", 0)]),
    ("CJrq", 15, [f("I", 101), f("I", 102)]),
    ("CJcf_channel", 16, [f("B", 0x80), f("H", 1), f("I", 2), f("I", 3), f("I", 4)]),
    ("CJcf_no_channel", 16, [f("B", 0x7F), f("H", 1), f("I", 2), f("I", 3)]),
    ("CLrq", 17, [f("H", 64), f("I", 1), f("I", 1001)]),
    ("SDrq_whole", 26, SDRQ_FIRST),
    ("SDrq_middle", 78, [f("B", 0), f("I", 0x1002), f("I", 0x1003), f("H", 3), f("B", 0), blk(b"xy")]),
    ("TGrq", 30, [f("I", 5), f("H", 6)]),
    ("TGrq_32", 32, [f("I", 7), f("H", 8)]),
    ("TGcf", 31, [f("H", 1), f("I", 2), f("H", 3), f("H", 4)]),
    ("TVrq", 34, [f("I", 1), f("H", 2), f("I", 3)]),
    ("TVrs", 36, [f("H", 1), f("I", 2), f("H", 3)]),
    ("TTcf", 43, [f("I", 1), f("H", 2), f("H", 3)]),
    ("KSrq_first", 44, KSRQ_FIRST),
    ("KSrq_reserved", 53, [f("I", 1), f("I", 2), f("H", 9)]),
    ("KSFrq", 45, [f("I", 0x31)]),
    ("KScf", 46, [f("I", 0x32), f("H", 0x33)]),
    ("KCArq", 48, [f("I", 0x34)]),
    ("FSrq", 56, [f("H", 1), f("I", 2), f("I", 3)]),
    ("FFrq", 57, [f("I", 1), f("H", 2), f("I", 3)]),
    ("FAin", 58, [f("I", 1), f("H", 2), f("I", 21), f("I", 22), f("B", 1), f("B", 2), f("B", 3), f("B", 4)]),
    ("KRcf2", 59, [f("I", 1), f("I", 2), f("I", 3), f("I", 4), f("I", 5), f("B", 6)]),
    ("KRrq2", 60, [f("I", 0x61)]),
    ("SDrq_Ex_first", 62, [f("B", 1), f("H", 2), f("I", 3), f("B", 1), f("I", 5), f("I", 6), f("H", 7),
                           f("B", 0x80), f("I", 8), f("I", 9), f("I", 10), blk(b"data"), blk(b"\x00\x01")]),
    ("SDrq_Ex_middle", 70, [f("B", 1), f("H", 2), f("I", 3), f("B", 0), f("I", 5), f("I", 6), f("H", 7),
                            f("B", 0), blk(b"mid"), blk(b"")]),
    ("TRSrq", 64, [f("I", 0x64)]),
    ("KSrqEx_first", 71, [f("I", 1), f("I", 2), f("I", 3), f("I", 4), f("I", 5), f("B", 2), f("I", 0x01000000),
                          f("H", 7), f("I", 8), f("H", 0), f("I", 10), f("I", 11), f("B", 0xC0), f("I", 2),
                          f("I", 12), blk(b"kk")]),
    ("KSrqEx_result", 74, [f("I", 1), f("I", 2), f("I", 3), f("I", 4), f("I", 5), f("B", 1), f("I", 6),
                           f("H", 7), f("I", 8), f("H", 3), f("I", 10), f("I", 11)]),
    ("KScfEx", 72, [f("I", 1), f("I", 2), f("I", 3), f("I", 4), f("B", 5), f("H", 6), f("I", 7), f("I", 8)]),
    ("KRrqEx", 73, [f("I", 1), f("I", 2), f("I", 3), f("B", 4), f("I", 5), f("I", 6)]),
    ("SDrq_Flv", 75, [f("B", 0), f("I", 1), f("I", 2), f("H", 3), f("I", 4), f("B", 0x40), blk(b"flv")]),
    ("SDrq_H264_Data", 80, [f("I", 1), f("H", 2), f("I", 3), f("I", 4), f("I", 5), f("H", 6), f("B", 7),
                            f("I", 8), f("B", 0x80), f("I", 9), f("I", 10), blk(b"\x00\x00\x01\x65")]),
    ("SDrq_H264_Cmd", 83, [f("I", 1), f("I", 2), f("I", 3), f("H", 4), f("B", 5), f("B", 6), f("I", 7)]),
    ("SDrq2", 100, [f("B", 1), f("H", 5), f("I", (7 << 24) | 300)] + SDRQ_FIRST),
    ("KSrq2", 105, [f("B", 9)] + KSRQ_FIRST),
]

GCC = [
    ("CTrq", 1, [f("H", 140)]),
    ("CTrs", 2, [f("H", 3)]),
    ("CTin", 3, [f("I", 1), f("H", 2)]),
    ("CLrq", 5, [f("B", 0)]),
    ("CLin", 6, [f("B", 1)]),
    ("CEUrq", 7, [f("I", 1), f("H", 2)]),
    ("CEUrs", 9, [f("I", 1), f("H", 2), f("I", 3)]),
    ("CEUin", 10, [f("I", 1), f("I", 2), f("H", 3), f("I", 4)]),
    ("CHArq", 14, [f("I", 1), f("I", 2)]),
    ("CHArs", 12, [f("I", 1), f("I", 2), f("H", 3)]),
    ("CHAin", 16, [f("I", 0x77)]),
    ("CRUrq", 17, [f("B", 2)] + node(1)),
    ("CRUin", 18, [f("B", 1), f("I", 2), f("H", 3), f("H", 1)] + node(2) + [f("H", 0), f("H", 1)] + node(3)),
    ("CMin", 19, [f("I", 1), f("I", 2), blk(b"hello")]),
    ("SCRrq", 20, [f("I", 1), f("I", 2), f("H", 3), f("H", 2)] + resource("chan", 1, 0x99)
     + resource("param", 3, b"p1p2") + [blk(b"ud")]),
    ("SCRrs", 21, [f("I", 1)] + key(2, 3) + [f("H", 4), f("H", 1)] + resource("mac", 5, bytes(range(16)))),
    ("SCRin", 22, [f("B", 1)] + key(5, 6) + [f("I", 7), f("H", 2)] + resource("tok", 2, 0x1234)
     + resource("enc", 4, 1)),
    ("SCLrq", 23, key(1, 2) + [f("I", 3), f("H", 4)]),
    ("SCLrs", 24, key(1, 2) + [f("H", 4)]),
    ("SCLin", 25, key(5, 2) + [f("I", 3), f("H", 4)]),
    ("ARUrq", 26, [f("B", 0)] + key(8, 9) + ape(1)),
    ("ARUin", 27, key(8, 9) + [f("B", 1), f("I", 2), f("H", 3), f("H", 1)] + ape(2) + [f("H", 1)] + ape(3)
     + [f("H", 0)]),
    ("ARUrs", 28, key(1, 2) + [f("I", 3), f("I", 4), f("H", 5)]),
    ("RRSrq", 29, key(0, 0) + [f("I", 1), f("H", 2)] + resource("ts", 6, 0x42) + [f("H", 2)]
     + resource("bare", 10) + [f("H", 7)]),
    ("RRHrq", 31, [f("I", 1)] + key(2, 3) + [f("H", 4)]),
    ("RRHrs", 32, [f("I", 1)] + key(2, 3) + [f("H", 4), f("H", 5), f("I", 6)]),
    ("CKey_message", 33, [f("I", 1), f("I", 2), f("B", 0), blk(bytes(range(16)))]),
    ("CKey_failed", 34, [f("I", 1), f("I", 2), f("B", 1), f("I", 16)]),
    ("APP", 36, [f("H", 1), f("H", 2), f("I", 3)]),
    ("Buffer_Size_Update", 39, [f("I", 1), f("I", 2), f("I", 3), f("I", 4), f("I", 5)]),
    ("Transfer_Rate_Update", 40, [f("I", 1), f("I", 2)]),
    ("QCKrq", 43, [f("I", 1), blk(b"cert")]),
    ("QCKrs", 44, [f("I", 1), f("H", 2), blk(b"key")]),
    ("Conf_Create_Req", 48, [string("meeting"), string("k"), f("I", 3), string("pw"), f("B", 1), f("I", 4),
                             f("I", 5), string("alice"), string("secret"), f("H", 1)]
     + resource("randomstrings", 3, b"<random_string1>r</random_string1>") + [blk(b"u")]),
    ("SessionActionNotify", 49, [f("B", 1)] + key(5, 2) + [f("I", 3), f("I", 4), f("I", 5), f("H", 6)]),
    ("CHArq_Ex", 50, [blk(b"hk"), f("I", 1), f("I", 2)]),
    ("RRNHrq", 51, [f("I", 1)] + key(2, 3) + [f("H", 4), f("H", 2), string("a"), f("I", 5), string("bc"),
                                                f("I", 6)]),
    ("CHArq_Ex2", 57, [f("H", 1)] + resource("gid", 12, 0x1111) + [f("I", 1), f("I", 2)]),
    ("RPAin", 54, [f("I", 1), f("I", 2), blk(b"rpa")]),
    ("RegID_rq", 55, [f("I", 1), f("I", 2), f("B", 3)]),
    ("RegID_rs", 56, [f("I", 1), f("I", 2), f("B", 3), f("B", 4)]),
    ("SwitchP2Prq", 61, [f("I", 1), f("I", 2), f("i", -5), f("I", 4)]),
    ("CArq", 63, [f("I", 1), f("I", 2), f("I", 3), f("H", 0)]),
    ("AckP2PSdin", 64, [f("I", 1), f("I", 2)] + key(3, 4) + [f("I", 5)]),
    ("CasCmd", 71, [blk(b"cas"), f("I", 1), f("i", -7)]),
    ("CasFD", 72, [f("I", 1), f("I", 2), f("B", 3)]),
]

# Encoded only: the head of the referenced PDU, then its own lengths, check
# value and blocks.
REF = [
    ("SDrq_Ex_Ref", 65, [f("B", 1), f("H", 2), f("I", 3), f("B", 1), f("I", 5), f("I", 6), f("H", 7),
                         f("B", 0x80), f("I", 3), f("I", 1), f("I", 3 + 1 + 1 + 2 + 3 + 9), blk(b"\x01\x02\x03"),
                         blk(b"\x09")]),
]


def main():
    for kind, prefix, table in (("mcs", lambda t: struct.pack(">H", t), MCS),
                                ("gcc", lambda t: struct.pack(">IH", CONF_ID, t), GCC),
                                ("ref", lambda t: struct.pack(">H", t), REF)):
        for name, type_, fields in table:
            body, values = pack(fields)
            print("\t".join([name, kind, str(type_), (prefix(type_) + body).hex(), ",".join(values)]))


if __name__ == "__main__":
    main()
