#!/usr/bin/env python3
"""Wraps the Opus packets of an Ogg file as RTP for the engine tests.

With --set, OUT is a folder that receives the four variants the tests use:
plain.rtp, plain_loss.rtp (every 5th left out), red.rtp and red_loss.rtp.

Output: one record per packet, a 2-byte big-endian length and the packet.
Payload type 101, timestamp step 960; --red sends payload type 127 with the
previous frame as redundant block (RFC 2198, offset 960); --drop N leaves out
every Nth packet (the 5th, 10th, ...).
"""
import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "codecs", "tests"))
from ogg_packets import packets as ogg_packets  # noqa: E402


def rtp(pt, seq, ts, ssrc, payload, marker=False):
    return struct.pack(">BBHII", 0x80, (0x80 if marker else 0) | pt, seq & 0xFFFF, ts & 0xFFFFFFFF, ssrc) + payload


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("ogg")
    ap.add_argument("out")
    ap.add_argument("--red", action="store_true")
    ap.add_argument("--drop", type=int, default=0)
    ap.add_argument("--set", action="store_true")
    args = ap.parse_args()
    with open(args.ogg, "rb") as f:
        try:
            packets = list(ogg_packets(f.read()))
        except ValueError as e:
            sys.exit(str(e))
    if len(packets) < 3 or not packets[0].startswith(b"OpusHead"):
        sys.exit("not an Ogg Opus file")
    frames = packets[2:]
    if args.set:
        for name, red, drop in (("plain", False, 0), ("plain_loss", False, 5), ("red", True, 0), ("red_loss", True, 5)):
            write(frames, "%s/%s.rtp" % (args.out, name), red, drop)
    else:
        write(frames, args.out, args.red, args.drop)
    print(len(frames))


def write(frames, path, red, drop):
    seq0, ts0, ssrc = 1000, 50000, 0x11223344
    previous = None
    with open(path, "wb") as out:
        for i, frame in enumerate(frames):
            seq, ts = seq0 + i, ts0 + 960 * i
            if red:
                if previous is not None and len(previous) < 1024:
                    header = struct.pack(">BBBB", 0x80 | 101, (960 >> 6) & 0xFF,
                                         ((960 & 0x3F) << 2) | (len(previous) >> 8), len(previous) & 0xFF)
                    payload = header + bytes([101]) + previous + frame
                else:
                    payload = bytes([101]) + frame
                packet = rtp(127, seq, ts, ssrc, payload, i == 0)
            else:
                packet = rtp(101, seq, ts, ssrc, frame, i == 0)
            previous = frame
            if drop and (i + 1) % drop == 0:
                continue
            out.write(struct.pack(">H", len(packet)) + packet)


if __name__ == "__main__":
    main()
