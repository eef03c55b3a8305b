#!/usr/bin/env python3
"""Splits an Ogg Opus file into its audio packets: reads the pages of the
first logical stream, joins segments into packets across pages, skips the
OpusHead and OpusTags header packets and writes each audio packet to
standard output as a 4-byte little-endian length and the packet's bytes.
Exits 1 on a damaged page."""
import struct
import sys


def pages(data):
    pos = 0
    while pos < len(data):
        if data[pos:pos + 4] != b"OggS" or pos + 27 > len(data):
            raise ValueError("no page at %d" % pos)
        nsegs = data[pos + 26]
        table = data[pos + 27:pos + 27 + nsegs]
        if len(table) != nsegs:
            raise ValueError("short segment table at %d" % pos)
        body = pos + 27 + nsegs
        yield table, body
        pos = body + sum(table)
        if pos > len(data):
            raise ValueError("short page body")


def packets(data):
    current = b""
    for table, body in pages(data):
        offset = body
        for lacing in table:
            current += data[offset:offset + lacing]
            offset += lacing
            if lacing < 255:
                yield current
                current = b""


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    out = sys.stdout.buffer
    try:
        for packet in packets(data):
            if packet.startswith(b"OpusHead") or packet.startswith(b"OpusTags"):
                continue
            out.write(struct.pack("<I", len(packet)) + packet)
    except ValueError as e:
        print(e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
