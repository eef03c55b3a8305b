#!/usr/bin/env python3
"""Reads a "TRVT" trace file written by the base runtime library.

Checks the file header and every record header, and prints one line per
record: "R <pid> <seconds> <milliseconds> <record length>", followed, for the
records it deciphers, by " <module hex> <text hex>". String areas are
AES-256-CBC without padding, the chaining restarting from the vector in each
record: one run of the openssl command line deciphers the blocks of all of
them (ECB), and each block is then joined with the cipher block before it,
or with the vector at a record's start, as CBC does. (A run per record cost
a test reading a long trace many seconds on a loaded machine.)

usage: trace_reader.py FILE [--key HEX --iv HEX] [--every N]
Exit status 1 and a message on standard error when the file is malformed.
"""
import argparse
import struct
import subprocess
import sys

HEADER = struct.Struct("<4sHBBHH16sII12s")
RECORD = struct.Struct("<HB3sBBIIIIIHHHH12s")


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def decipher_all(areas, key, iv):
    """The plain text of each CBC area, all through one openssl run."""
    blocks = subprocess.run(["openssl", "enc", "-d", "-aes-256-ecb", "-nopad", "-K", key],
                            input=b"".join(areas), stdout=subprocess.PIPE, check=True).stdout
    vector = bytes.fromhex(iv)
    plains = []
    at = 0
    for area in areas:
        n = len(area)
        chain = vector + area[:n - 16]
        mixed = int.from_bytes(blocks[at:at + n], "big") ^ int.from_bytes(chain, "big")
        plains.append(mixed.to_bytes(n, "big"))
        at += n
    return plains


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--key")
    parser.add_argument("--iv")
    parser.add_argument("--every", type=int, default=1,
                        help="decipher every N-th record (with --key)")
    args = parser.parse_args()

    data = open(args.file, "rb").read()
    if len(data) < HEADER.size:
        fail("short file header")
    magic, bom, v1, v2, hlen, one, zero1, off1, off2, zero2 = HEADER.unpack_from(data)
    if (magic, bom, v1, v2, hlen, one, off1, off2) != (b"TRVT", 0xFEFF, 3, 3, 48, 1, 48, 48):
        fail("bad file header")
    if zero1 != bytes(16) or zero2 != bytes(12):
        fail("file header padding not zero")

    records = []
    pos = HEADER.size
    while pos < len(data):
        if len(data) - pos < RECORD.size:
            fail("short record header at %d" % pos)
        (length, three, zero3, four1, four2, two, pid, hundred, zero4,
         seconds, millis, moff, loff, toff, zero12) = RECORD.unpack_from(data, pos)
        if (three, four1, four2, two, hundred, zero4) != (3, 4, 4, 2, 100, 0):
            fail("bad record constants at %d" % pos)
        if zero3 != bytes(3) or zero12 != bytes(12):
            fail("record padding not zero at %d" % pos)
        if length < 64 or (length - 48) % 16 != 0 or pos + length > len(data):
            fail("bad record length %d at %d" % (length, pos))
        if moff != 48 or loff <= moff or toff != loff + 1 or toff >= length or millis > 999:
            fail("bad string offsets at %d" % pos)
        records.append((pos, length, pid, seconds, millis, moff, loff, toff))
        pos += length

    chosen = [i for i in range(len(records)) if args.key and i % args.every == 0]
    plains = dict(zip(chosen, decipher_all([data[records[i][0] + 48:records[i][0] + records[i][1]]
                                            for i in chosen], args.key, args.iv) if chosen else []))
    for index, (pos, length, pid, seconds, millis, moff, loff, toff) in enumerate(records):
        line = "R %d %d %d %d" % (pid, seconds, millis, length)
        if index in plains:
            record = bytes(48) + plains[index]
            module = record[moff:loff - 1]
            if record[loff - 1] != 0 or record[loff] != 0:
                fail("level string not empty at %d" % pos)
            end = record.index(b"\0", toff)
            if any(record[end:]):
                fail("string area padding not zero at %d" % pos)
            line += " %s %s" % (module.hex() or "-", record[toff:end].hex() or "-")
        print(line)
    print("records %d" % len(records))


if __name__ == "__main__":
    main()
