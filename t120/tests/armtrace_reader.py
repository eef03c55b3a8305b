#!/usr/bin/env python3
"""Reads a text circular trace file: checks the 32-byte offset line and the
marker after the newest line, then prints the lines up to the offset."""
import sys

MARKER = b"*" * 25 + b" Current Trace Point " + b"*" * 25 + b"\n\n"


def main(path):
    data = open(path, "rb").read()
    head = data[:32]
    if len(head) != 32 or head[31:32] != b"\n":
        print("bad header")
        return 1
    offset = int(head[:31].decode("ascii").rstrip(" "))
    if data[offset:offset + len(MARKER)] != MARKER:
        print("no marker at %d" % offset)
        return 1
    print("offset %d" % offset)
    for line in data[32:offset].decode("utf-8").splitlines():
        # Drop the time stamp, keep what follows the "] ".
        print(line.split("] ", 1)[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
