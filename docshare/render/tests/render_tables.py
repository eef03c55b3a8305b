"""Checks the renderer's 48 pattern tiles and 65 dither tiles against the
tables of the document format, each tile built here as a packed DIB with
struct: a 40-byte header (8 x 8, one plane, one bit, 32 bytes of rows), two
palette entries (blue, green, red, 0) and eight rows of four bytes, the
bottom row first, the first byte of each row the pixels.

  render_tables.py TILES.BIN

The file holds the pattern tiles 1..48 (foreground 0x123456, background
0xABCDEF, as COLORREF 0x00BBGGRR) and then the dither tiles of levels 0..64
(entry 0 black, entry 1 white), 80 bytes each.
"""
import struct
import sys

PATTERNS = """
80 00 00 00 08 00 00 00|80 00 08 00 80 00 08 00|88 00 22 00 88 00 22 00|88 22 88 22 88 22 88 22
AA 44 AA 11 AA 44 AA 11|AA 51 AA 55 AA 15 AA 55|AA 55 AA 55 AA 55 AA 55|55 BB 55 EE 55 BB 55 EE
77 DD 77 DD 77 DD 77 DD|77 FF DD FF 77 FF DD FF|7F FF F7 FF 7F FF F7 FF|7F FF FF FF F7 FF FF FF
FF FF 00 00 FF FF 00 00|CC CC CC CC CC CC CC CC|33 66 CC 99 33 66 CC 99|CC 66 33 99 CC 66 33 99
CC CC 33 33 CC CC 33 33|33 FF CC FF 33 FF CC FF|FF 00 00 00 FF 00 00 00|88 88 88 88 88 88 88 88
11 22 44 88 11 22 44 88|88 44 22 11 88 44 22 11|FF 88 88 88 FF 88 88 88|88 00 20 00 88 00 02 00
83 07 0E 1C 38 70 E0 C1|C1 E0 70 38 1C 0E 07 83|88 44 22 11 00 00 00 00|11 22 44 88 00 00 00 00
AA AA AA AA AA AA AA AA|FF 00 FF 00 FF 00 FF 00|80 80 80 80 08 08 08 08|F0 00 00 00 0F 00 00 00
C6 C0 0C 6C 63 03 30 36|FF 80 80 80 80 80 80 80|FF 80 80 80 FF 08 08 08|F0 F0 F0 F0 0F 0F 0F 0F
80 08 40 02 10 01 20 04|C0 21 12 0C C0 21 12 0C|00 10 38 7C FE 7C 38 10|21 12 0C 04 02 01 80 C0
01 82 44 28 10 28 44 82|F0 F0 F0 F0 AA 55 AA 55|77 98 F8 F8 77 89 8F 8F|51 22 14 88 45 22 54 88
AA 00 80 00 80 00 80 00|40 80 40 00 08 04 08 00|03 84 48 30 10 10 20 C0|60 92 0C 00 60 92 0C 00
"""

DITHER = """
ff ff ff ff ff ff ff ff|7f ff ff ff ff ff ff ff|7f ff ff ff f7 ff ff ff|77 ff ff ff 7f ff ff ff
77 ff ff ff 77 ff ff ff|77 ff df ff 77 ff ff ff|77 ff df ff 77 ff fd ff|77 ff dd ff 77 ff df ff
77 ff dd ff 77 ff dd ff|5e ff 77 ff dd ff 77 ff|5d ff 77 ff d5 ff 77 ff|55 ff 77 ff 5d ff 77 ff
55 ff 77 ff 55 ff 77 ff|55 ff 77 ff 55 ff 57 ff|55 ff 75 ff 55 ff 57 ff|55 ff 55 ff 55 ff 75 ff
55 ff 55 ff 55 ff 55 ff|55 ff 55 ff 55 ff 55 fe|55 bf 55 ff 55 fb 55 ff|55 bb 55 ff 55 bf 55 ff
55 bb 55 ff 55 bb 55 ff|55 bb 55 ff 55 bb 55 ef|55 bb 55 fe 55 bb 55 ef|55 bb 55 fe 55 bb 55 ee
55 bb 55 ee 55 bb 55 ee|55 bb 55 e5 55 bb 55 ee|55 bb 55 e5 55 bb 55 ae|55 bb 55 aa 55 bb 55 ae
55 bb 55 aa 55 bb 55 aa|55 aa 57 aa 55 aa 77 aa|55 aa 75 aa 55 aa 57 aa|55 aa 55 aa 55 aa d5 aa
aa 55 aa 55 aa 55 aa 55
"""


def rows_of(table):
    return [bytes.fromhex(t) for t in table.replace('\n', '|').split('|') if t.strip()]


def tile(rows, entry0, entry1):
    """A packed 8 x 8 one-bit DIB; entries as COLORREF values."""
    header = struct.pack('<IiiHHIIiiII', 40, 8, 8, 1, 1, 0, 32, 0, 0, 0, 0)
    palette = b''.join(bytes([(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 0]) for c in (entry0, entry1))
    return header + palette + b''.join(bytes([r, 0, 0, 0]) for r in rows)


def main(path):
    patterns = rows_of(PATTERNS)
    dither = rows_of(DITHER)
    assert len(patterns) == 48 and len(dither) == 33
    # Level n has 64 - n pixels set; level 64 - n is level n inverted.
    levels = dither + [bytes(0xFF ^ b for b in dither[64 - n]) for n in range(33, 65)]
    for n, rows in enumerate(levels):
        assert sum(bin(b).count('1') for b in rows) == 64 - n, n
    expected = b''.join(tile(rows, 0xABCDEF, 0x123456) for rows in patterns)
    expected += b''.join(tile(rows, 0x000000, 0xFFFFFF) for rows in levels)
    ours = open(path, 'rb').read()
    if ours != expected:
        for i in range(0, max(len(ours), len(expected)), 80):
            if ours[i:i + 80] != expected[i:i + 80]:
                kind = 'pattern %d' % (i // 80 + 1) if i < 48 * 80 else 'dither level %d' % (i // 80 - 48)
                print('%s differs: %s against %s' % (kind, ours[i:i + 80].hex(), expected[i:i + 80].hex()))
                break
        return 1
    print('48 patterns and 65 dither levels agree')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
