#!/usr/bin/env python3
"""Reads a "TRVT" trace file written by the base runtime library.

Checks the file header and every record header, and prints one line per
record: "R <pid> <seconds> <milliseconds> <record length>", followed, for the
records it deciphers, by " <module hex> <text hex>". String areas are
deciphered with the openssl command line (AES-256-CBC, no padding, the
chaining restarting from the vector in each record).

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


def decipher(area, key, iv):
    result = subprocess.run(
        ["openssl", "enc", "-d", "-aes-256-cbc", "-nopad", "-K", key, "-iv", iv],
        input=area, stdout=subprocess.PIPE, check=True)
    return result.stdout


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

    pos = HEADER.size
    index = 0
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
        line = "R %d %d %d %d" % (pid, seconds, millis, length)
        if args.key and index % args.every == 0:
            plain = decipher(data[pos + 48:pos + length], args.key, args.iv)
            record = bytes(48) + plain
            module = record[moff:loff - 1]
            if record[loff - 1] != 0 or record[loff] != 0:
                fail("level string not empty at %d" % pos)
            end = record.index(b"\0", toff)
            if any(record[end:]):
                fail("string area padding not zero at %d" % pos)
            line += " %s %s" % (module.hex() or "-", record[toff:end].hex() or "-")
        print(line)
        pos += length
        index += 1
    print("records %d" % index)


if __name__ == "__main__":
    main()
