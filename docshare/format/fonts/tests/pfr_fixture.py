#!/usr/bin/env python3
"""Writes small PFR resources for the font tests and fuzz seeds.

A version 4 resource of type 0 with one logical and one physical font whose
characters each have a simple glyph string; set widths and codes as asked.
Usage: pfr_fixture.py OUT CODES [WIDTH]   (CODES like "a-z" or "AB")
       pfr_fixture.py --extract OUT CODES [WIDTH]
The second form writes the extract record of those characters (no strikes,
records as in the resource) followed by its separator.
       pfr_fixture.py --outline OUT CODES NAME [PAIRS]
The third form writes drawable glyphs (a box with a hole, wider or narrower
by code) under the font name, with pair kerning like "AV-150,TA-80"; the
seeds sans_upper ("A-Z", "AV-150,TA-80") and sans_lower ("a-z", "av-100")
are written so.
"""
import struct
import sys


def be(width, value):
    return (value & ((1 << (8 * width)) - 1)).to_bytes(width, "big")


def glyph_of(code):
    g = bytearray([code & 0xFF]) * (3 + code % 4)
    g[0] = 0x10
    return bytes(g)


def outline_of(code):
    """A drawable glyph: an outer box whose width follows the code, with a
    box-shaped hole, as absolute 16-bit moves and lines."""
    x0, x1 = 100, 100 + (code % 5 + 6) * 90
    y0, y1 = 0, 1000 if code >= ord("a") else 1400
    pts = lambda *xy: b"".join(be(2, v) for v in xy)
    g = be(1, 0)
    g += be(1, 0x55) + pts(x0, y0)
    for x, y in ((x0, y1), (x1, y1), (x1, y0)):
        g += be(1, 0x15) + pts(x, y)
    ix0, ix1, iy0, iy1 = x0 + 260, x1 - 260, y0 + 260, y1 - 260
    g += be(1, 0x45) + pts(ix0, iy0)
    for x, y in ((ix1, iy0), (ix1, iy1), (ix0, iy1)):
        g += be(1, 0x15) + pts(x, y)
    return g + be(1, 0)


GLYPH = glyph_of


def records_and_glyphs(codes, width):
    glyphs, records = b"", b""
    for c in codes:
        g = GLYPH(c)
        records += be(1, c) + be(2, width) + be(1, len(g)) + be(2, len(glyphs))
        glyphs += g
    return records, glyphs


def build_extract(codes, width=600):
    records, glyphs = records_and_glyphs(codes, width)
    return be(3, len(glyphs)) + be(1, 0) + be(1, 0x04) + be(2, len(codes)) + records + glyphs + b"$PFR$"


def kerning_item(pairs):
    """Pair kerning (one-byte codes, two-byte adjustments) as a physical font
    extra item of type 4."""
    data = be(1, len(pairs)) + be(2, 0) + be(1, 0x02)
    for left, right, adj in pairs:
        data += be(1, left) + be(1, right) + be(2, adj)
    return be(1, len(data)) + be(1, 4) + data


def build(codes, width=600, font_id=None, kern=(), bbox=(0, -200, 1000, 800)):
    records, glyphs = records_and_glyphs(codes, width)
    phys = b"".join(be(2, v) for v in (1, 2048, 2048) + tuple(bbox))
    items = []
    if font_id is not None:
        ident = font_id.encode() + b"\0"
        items.append(be(1, len(ident)) + be(1, 2) + ident)
    if kern:
        items.append(kerning_item(kern))
    if not items:
        phys += be(1, 0x04)
    else:
        phys += be(1, 0x84) + be(1, len(items)) + b"".join(items)
    phys += be(3, 0) + be(1, 0) + be(1, 1) + be(1, 2) + be(2, 80) + be(2, 70)
    phys += be(2, len(codes)) + records
    s = len(phys)
    n_header, n_dir, n_log = 58, 7, 19
    glyph_at = n_header + n_dir + n_log + s
    h = b"PFR0" + be(2, 4) + b"\r\n"
    for w, v in ((2, n_header), (2, n_dir), (2, n_header), (2, n_log), (3, n_log), (3, n_header + n_dir),
                 (2, s & 0xFFFF), (3, s), (3, n_header + n_dir + n_log), (2, 6), (3, len(glyphs)), (3, glyph_at),
                 (1, 0), (1, 0), (1, 0), (1, s >> 16), (1, 0), (3, 0), (3, 0), (3, s), (2, 1), (1, 0), (1, 0),
                 (2, len(codes))):
        h += be(w, v)
    assert len(h) == n_header
    d = be(2, 1) + be(2, n_log) + be(3, n_header + n_dir)
    lf = b"".join(be(3, m) for m in (2048, 0, 0, 2048)) + be(1, 0) + be(2, s) + be(3, n_header + n_dir + n_log) + be(1, s >> 16 if s > 0xFFFF else 0)
    body = h + d + lf + phys + glyphs
    return body + be(3, len(body) + 8) + b"$PFR$"


def parse_codes(text):
    if len(text) == 3 and text[1] == "-":
        return list(range(ord(text[0]), ord(text[2]) + 1))
    return [ord(ch) for ch in text]


if __name__ == "__main__":
    if sys.argv[1] == "--outline":
        # pfr_fixture.py --outline OUT CODES NAME [KERNPAIRS like "AV-150,To-80"]
        GLYPH = outline_of
        kern = []
        if len(sys.argv) > 5 and sys.argv[5]:
            for item in sys.argv[5].split(","):
                kern.append((ord(item[0]), ord(item[1]), int(item[2:])))
        with open(sys.argv[2], "wb") as f:
            f.write(build(parse_codes(sys.argv[3]), 1100, sys.argv[4], kern, (0, -400, 1800, 1600)))
        sys.exit(0)
    if sys.argv[1] == "--extract":
        width = int(sys.argv[4]) if len(sys.argv) > 4 else 600
        with open(sys.argv[2], "wb") as f:
            f.write(build_extract(parse_codes(sys.argv[3]), width))
        sys.exit(0)
    width = int(sys.argv[3]) if len(sys.argv) > 3 else 600
    with open(sys.argv[1], "wb") as f:
        f.write(build(parse_codes(sys.argv[2]), width))
