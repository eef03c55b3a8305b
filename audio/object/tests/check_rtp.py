#!/usr/bin/env python3
"""Checks RTP audio packets the engine sent (records of a 2-byte big-endian
length and the packet): version 2, one SSRC, consecutive sequence numbers,
timestamps in steps of STEP, the marker on the first packet and on the first
with sound after header-only packets, at most four header-only packets in a
row and at least one such run of four; with --red, payload type 127 and the
second packet of a talk spurt carrying the first as a redundant block OFFSET
timestamps back. Prints what it found; exits 1 on the first fault."""
import argparse
import struct
import sys


def read(path):
    data = open(path, "rb").read()
    pos = 0
    while pos + 2 <= len(data):
        (n,) = struct.unpack(">H", data[pos:pos + 2])
        yield data[pos + 2:pos + 2 + n]
        pos += 2 + n


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("packets")
    ap.add_argument("--pt", type=int, default=101)
    ap.add_argument("--step", type=int, default=960)
    ap.add_argument("--red", action="store_true")
    args = ap.parse_args()
    packets = list(read(args.packets))
    if len(packets) < 10:
        sys.exit("only %d packets" % len(packets))
    header = [struct.unpack(">BBHII", p[:12]) for p in packets]
    ssrcs = {h[4] for h in header}
    if len(ssrcs) != 1:
        sys.exit("SSRCs %s" % ssrcs)
    run = longest = 0
    red_checked = False
    for i, (b0, b1, seq, ts, _) in enumerate(header):
        marker, pt = b1 >> 7, b1 & 0x7F
        if b0 != 0x80:
            sys.exit("packet %d: first byte %#x" % (i, b0))
        if pt != (127 if args.red else args.pt):
            sys.exit("packet %d: payload type %d" % (i, pt))
        if i and (seq - header[i - 1][2]) & 0xFFFF != 1:
            sys.exit("packet %d: sequence %d after %d" % (i, seq, header[i - 1][2]))
        if i and (ts - header[i - 1][3]) % args.step:
            sys.exit("packet %d: timestamp step %d" % (i, ts - header[i - 1][3]))
        if len(packets[i]) == 12:
            run += 1
            longest = max(longest, run)
            continue
        starts = i == 0 or run > 0
        if bool(marker) != starts:
            sys.exit("packet %d: marker %d" % (i, marker))
        run = 0
        payload = packets[i][12:]
        if args.red and i + 1 < len(packets) and starts and len(packets[i + 1]) > 12:
            nxt = packets[i + 1][12:]
            if payload[0] != args.pt or nxt[0] != 0x80 | args.pt or nxt[4] != args.pt:
                sys.exit("packet %d: block headers %r %r" % (i, payload[:1], nxt[:5]))
            field = int.from_bytes(nxt[1:4], "big")
            if field >> 10 != args.step or nxt[5:5 + (field & 0x3FF)] != payload[1:]:
                sys.exit("packet %d: redundant block offset %d length %d" % (i + 1, field >> 10, field & 0x3FF))
            red_checked = True
    if longest != 4:
        sys.exit("longest run of header-only packets %d" % longest)
    if args.red and not red_checked:
        sys.exit("no talk spurt with a redundant block")
    print("%d packets, ssrc %#x, checked" % (len(packets), ssrcs.pop()))


if __name__ == "__main__":
    main()
