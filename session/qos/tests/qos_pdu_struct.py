#!/usr/bin/env python3
"""Golden bytes of the six QoS PDUs, written with Python's struct module from
the wire table (big-endian: type B, reserve I, then the fields), against the
encoder and decoder of qos_pdu_dump. Also: the published vectors, every
truncated prefix of every case decodes not OK, and a text of 65535 bytes or
more cannot be carried."""
import struct
import subprocess
import sys

HEADER = ">BI"


def lost(wid):
    return struct.pack(HEADER + "H", 1, 0, wid), {"id": wid}


def snapshot(flag):
    return struct.pack(HEADER + "i", 2, 0, flag), {"flag": flag}


def nettype(b):
    return struct.pack(HEADER + "B", 3, 0, b), {"net": b}


def wifi(b):
    return struct.pack(HEADER + "B", 4, 0, b), {"level": b}


def probe(sub, seq, resp=0, num=-1, rate=-1):
    fields = {"sub": sub, "resp": resp, "seq": seq, "num": num, "rate": rate}
    return struct.pack(HEADER + "BBHii", 5, 0, sub, resp, seq, num, rate), fields


def awarelog(logtype, ver, text):
    fields = {"logtype": logtype, "ver": ver, "text": text.hex()}
    return struct.pack(HEADER + "BBH", 6, 0, logtype, ver, len(text)) + text, fields


# (request to the dump program, expected bytes and fields)
CASES = [
    ("lost 0x5A3C", lost(0x5A3C)),
    ("lost 0", lost(0)),
    ("lost 65535", lost(65535)),
    ("snapshot 1", snapshot(1)),
    ("snapshot 0", snapshot(0)),
    ("nettype 1", nettype(1)),
    ("wifi 9", wifi(9)),
    ("probe 2 7 100 5000", probe(2, 7, num=100, rate=5000)),
    ("probe 0 1", probe(0, 1)),
    ("probe 1 3 1", probe(1, 3, resp=1)),
    ("probe 3 65535 -5 2147483647", probe(3, 65535, num=-5, rate=2147483647)),
    ("log 1 1 " + b"bandwidth=2.5e+06".hex(), awarelog(1, 1, b"bandwidth=2.5e+06")),
    ("log 0 1", awarelog(0, 1, b"")),
    ("log 0 7 " + (b"\x00\xff" * 700).hex(), awarelog(0, 7, b"\x00\xff" * 700)),
]

# Vectors stated with the wire format.
PUBLISHED = {
    "lost 0x5A3C": "01 00 00 00 00 5A 3C",
    "probe 2 7 100 5000": "05 00 00 00 00 02 00 00 07 00 00 00 64 00 00 13 88",
    "probe 0 1": "05 00 00 00 00 00 00 00 01 FF FF FF FF FF FF FF FF",
}


def fields_of(line):
    return dict(word.split("=", 1) for word in line.split())


def main():
    dump = sys.argv[1]
    requests = []
    for request, (blob, _) in CASES:
        requests.append("encode " + request)
        requests.append("decode " + blob.hex())
        for cut in range(len(blob)):
            requests.append("decode " + blob[:cut].hex())
    requests.append("encode log 0 1 " + (b"x" * 65535).hex())
    out = subprocess.run([dump], input="\n".join(requests) + "\n", capture_output=True, text=True,
                         check=True).stdout.splitlines()
    assert len(out) == len(requests), (len(out), len(requests))

    failures = 0
    answers = iter(out)
    for request, (blob, fields) in CASES:
        encoded = next(answers)
        if encoded != blob.hex():
            print(f"FAIL encode {request}: {encoded} != {blob.hex()}")
            failures += 1
        if request in PUBLISHED and blob.hex() != PUBLISHED[request].replace(" ", "").lower():
            print(f"FAIL published vector {request}")
            failures += 1
        got = fields_of(next(answers))
        want = {k: str(v) for k, v in fields.items()}
        want.update({"type": str(blob[0]), "ok": "1", "rest": "0"})
        if got != want:
            print(f"FAIL decode {request}: {got} != {want}")
            failures += 1
        for cut in range(len(blob)):
            got = fields_of(next(answers))
            expected_type = str(blob[0]) if cut else "0"
            if got.get("ok") != "0" or got.get("type") != expected_type:
                print(f"FAIL prefix {cut} of {request}: {got}")
                failures += 1
    too_long = next(answers)
    if too_long != "FAIL":
        print(f"FAIL a 65535-byte text was encoded: {too_long[:40]}")
        failures += 1
    print(f"{len(CASES)} cases, {len(requests)} requests, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
