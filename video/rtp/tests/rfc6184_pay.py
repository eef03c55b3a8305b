#!/usr/bin/env python3
"""An independent H.264 RTP packetiser written from RFC 6184 and RFC 3550.

Reads an Annex B stream and writes RTP packets, each as a 4-byte big-endian
length followed by the packet. Small NAL units of one access unit travel
together in STAP-A packets, units that fit the MTU as single NAL unit packets
and larger ones as FU-A fragments. Like real senders it varies the RTP header:
some packets carry a one-byte header extension (RFC 8285), some carry a CSRC
and some carry padding. Sequence numbers start just below the wrap.

usage: rfc6184_pay.py in.264 out.rtp [mtu]
"""
import struct
import sys

PAYLOAD_TYPE = 98
SSRC = 0x1234ABCD
CLOCK_STEP = 9000  # 10 frames per second at 90 kHz


def split_annexb(data):
    units = []
    i = 0
    start = None
    while i + 3 <= len(data):
        if data[i] == 0 and data[i + 1] == 0 and data[i + 2] == 1:
            if start is not None:
                units.append(data[start:i].rstrip(b"\x00"))
            i += 3
            start = i
        else:
            i += 1
    if start is not None:
        units.append(data[start:].rstrip(b"\x00"))
    return [u for u in units if u]


def access_units(units):
    """Groups NAL units into access units (RFC 6184 needs one timestamp each)."""
    aus = []
    current = []
    seen_vcl = False
    for unit in units:
        nal_type = unit[0] & 0x1F
        vcl = nal_type in (1, 5)
        first_slice = vcl and len(unit) > 1 and unit[1] & 0x80
        if current and seen_vcl and ((vcl and first_slice) or nal_type in (6, 7, 8, 9)):
            aus.append(current)
            current = []
            seen_vcl = False
        current.append(unit)
        seen_vcl = seen_vcl or vcl
    if current:
        aus.append(current)
    return aus


def payloads_of(au, mtu):
    """RFC 6184 payloads of one access unit (non-interleaved mode)."""
    out = []
    i = 0
    while i < len(au):
        # STAP-A: as many following units as fit, when there are at least two.
        group = []
        size = 1
        j = i
        while j < len(au) and size + 2 + len(au[j]) <= mtu:
            size += 2 + len(au[j])
            group.append(au[j])
            j += 1
        if len(group) >= 2:
            f_bit = max(u[0] & 0x80 for u in group)
            nri = max(u[0] & 0x60 for u in group)
            stap = bytes([f_bit | nri | 24])
            for u in group:
                stap += struct.pack(">H", len(u)) + u
            out.append(stap)
            i = j
            continue
        unit = au[i]
        i += 1
        if len(unit) <= mtu:
            out.append(unit)
            continue
        indicator = (unit[0] & 0xE0) | 28
        nal_type = unit[0] & 0x1F
        body = unit[1:]
        chunk = mtu - 2
        for pos in range(0, len(body), chunk):
            fu_header = nal_type
            if pos == 0:
                fu_header |= 0x80
            if pos + chunk >= len(body):
                fu_header |= 0x40
            out.append(bytes([indicator, fu_header]) + body[pos:pos + chunk])
    return out


def rtp_packet(seq, ts, marker, payload, variant):
    csrcs = [0x0BADF00D] if variant % 11 == 3 else []
    extension = b""
    if variant % 5 == 1:
        # One-byte header extension block with one 3-byte element (id 3) and
        # one byte of padding.
        elements = bytes([0x32, 0x01, 0x02, 0x03, 0x00])
        elements += b"\x00" * (-len(elements) % 4)
        extension = struct.pack(">HH", 0xBEDE, len(elements) // 4) + elements
    padding = b""
    if variant % 7 == 2:
        count = 1 + variant % 4
        padding = b"\x00" * (count - 1) + bytes([count])
    byte0 = 0x80 | (0x20 if padding else 0) | (0x10 if extension else 0) | len(csrcs)
    byte1 = (0x80 if marker else 0) | PAYLOAD_TYPE
    header = struct.pack(">BBHII", byte0, byte1, seq & 0xFFFF, ts & 0xFFFFFFFF, SSRC)
    header += b"".join(struct.pack(">I", c) for c in csrcs)
    return header + extension + payload + padding


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    mtu = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    with open(sys.argv[1], "rb") as f:
        units = split_annexb(f.read())
    seq = 65530
    variant = 0
    with open(sys.argv[2], "wb") as out:
        for n, au in enumerate(access_units(units)):
            ts = 3000 + n * CLOCK_STEP
            payloads = payloads_of(au, mtu)
            for k, payload in enumerate(payloads):
                packet = rtp_packet(seq, ts, k == len(payloads) - 1, payload, variant)
                out.write(struct.pack(">I", len(packet)) + packet)
                seq += 1
                variant += 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
