#!/usr/bin/env python3
"""Cache orders of the sharing stream, encoded with struct, and a model of
what a receiver keeps of them.

Writes to the folder given:
  blocks.bin   each order as its own block: u32 little-endian length, bytes
  model.txt    the remote caches afterwards, one line per cache
               ("capacity <name> <slots>") and per filled slot
               ("<name> <index> <hex>", unified slots with " pdu=<id>")
  traces.txt   the debug trace lines the receiver writes, in order
  clears.txt   how often the owner's clear-cache callback runs

The orders are a fixed list of edge cases followed by seeded random ones,
valid and damaged (cut short, lengthened, counts past the data, bit depths
above 32, cache ids above 4, indexes past a cache's end).
"""
import os
import random
import struct
import sys

CACHES = [  # name, slots, by-value item size (None: a record)
    ("regionCache", 256, None), ("colorCache", 128, 3), ("colorTableCache", 256, None),
    ("bitmapCache", 64, None), ("miniBitmapCache", 256, None), ("trueColorBitmapCache", 128, None),
    ("miniTrueColorBitmapCache", 256, None), ("brushBitmapCache", 256, None), ("brushCache", 256, 15),
    ("penCache", 64, 5), ("monoPointerCache", 16, None), ("colorPointerCache", 16, None),
    ("stringCache", 256, None), ("fontFaceNameCache", 64, None), ("fontCache", 64, 20),
    ("deltaXCache", 256, None), ("unifiedCache", 800, None),
]
BITMAP_CACHES = ["bitmapCache", "miniBitmapCache", "trueColorBitmapCache", "miniTrueColorBitmapCache",
                 "brushBitmapCache"]
MAX_SLOTS = 4999


class Receiver:
    """What the receiving side keeps, by the rules of each order type."""

    def __init__(self):
        self.capacity = {name: slots for name, slots, _ in CACHES}
        self.slots = {name: {} for name, _, _ in CACHES}
        self.pdu = {}
        self.share = 0
        self.traces = []
        self.clears = 0

    def store(self, cache, index, record, pdu=None):
        if index >= self.capacity[cache]:
            if index + 1 > MAX_SLOTS:
                return
            self.capacity[cache] = index + 1
        if record is None or (isinstance(record, bytes) and record.count(0) == len(record)
                              and cache in ("colorCache", "brushCache", "penCache", "fontCache")):
            self.slots[cache].pop(index, None)
        else:
            self.slots[cache][index] = record
        if cache == "unifiedCache":
            self.pdu[index] = pdu or 0

    def adopt(self, share):
        if self.share == 0:
            self.share = share
            self.clears += 1

    def receive(self, ptype, body):
        n = len(body)
        handler = getattr(self, "type%d" % ptype)
        handler(body, n)

    def type30(self, b, n):
        if n < 7:
            self.traces.append("TS_UPDATEREGION_ORDER_PDU Invalid Pdu")
            return
        share, index, count = struct.unpack_from("<IBh", b)
        if count > 0 and 7 + 8 * count > n:
            self.traces.append("TS_UPDATEREGION_ORDER_PDU Invalid Pdu")
            return
        self.adopt(share)
        if self.share == 0:
            return
        rects = b[7:7 + 8 * max(count, 0)]
        self.store("regionCache", index, struct.pack("<h", count) + rects)

    def type31(self, b, n):
        if self.share == 0 or n < 16:
            return
        _, cache_id, w, h, bpp, size, index, flag = struct.unpack_from("<IBHHBIBB", b)
        if size > n - 16:
            return
        if bpp > 32:
            self.traces.append("TS_UPDATEBITMAP_ORDER_PDU invalid BPS")
            return
        if cache_id > 4:
            return
        self.store(BITMAP_CACHES[cache_id], index,
                   struct.pack("<HHBIB", w, h, bpp, size, flag) + b[16:16 + size])

    def value(self, b, n, fixed, cache):
        if self.share == 0 or n < fixed:
            return
        self.store(cache, b[4], bytes(b[5:fixed]))

    def type32(self, b, n):
        self.value(b, n, 20, "brushCache")

    def type33(self, b, n):
        self.value(b, n, 10, "penCache")

    def type34(self, b, n):
        self.value(b, n, 8, "colorCache")

    def type35(self, b, n):
        if self.share == 0 or n < 7:
            return
        _, index, count = struct.unpack_from("<IBH", b)
        if 3 * count > n - 7:
            return
        self.store("colorTableCache", index, struct.pack("<H", count) + b[7:7 + 3 * count])

    def pointer(self, b, n, xor_bits, cache, trace):
        if self.share == 0:
            return
        if n < 13:
            if trace:
                self.traces.append(trace)
            return
        _, index, x, y, w, h = struct.unpack_from("<IBhhHH", b)
        and_size = (w + 31) // 32 * 4 * h
        xor_size = (w * xor_bits + 31) // 32 * 4 * h
        if n < 13 + and_size + xor_size:
            if trace:
                self.traces.append(trace)
            return
        data = b[13:13 + and_size + xor_size]
        self.store(cache, index, struct.pack("<hhHHI", x, y, w, h, len(data)) + data)

    def type36(self, b, n):
        self.pointer(b, n, 1, "monoPointerCache", "TS_UPDATEMONOPOINTER_ORDER_PDU Invalid Pdu")

    def type37(self, b, n):
        self.pointer(b, n, 24, "colorPointerCache", None)

    def type38(self, b, n):
        if n < 23:
            self.traces.append("TS_UPDATEFONT_PDU Invalid Pdu")
            return
        if self.share == 0:
            return
        (_, index, name_len, name_index, height, avg, esc, orient, weight, charset, outp, clip, quality,
         pitch) = struct.unpack_from("<IBHBhHhhHBBBBB", b)
        # The font slot's layout: 16-bit fields at even offsets, gaps zero.
        slot = struct.pack("<HBxhHhhHBBBBBx", name_len, name_index, height, avg, esc, orient, weight, charset,
                           outp, clip, quality, pitch)
        self.store("fontCache", index, slot)

    def words(self, b, n, cache, trace):
        if self.share == 0:
            return
        if n < 7:
            if trace:
                self.traces.append(trace)
            return
        _, index, count = struct.unpack_from("<IBH", b)
        if 2 * count > n - 7:
            if trace:
                self.traces.append(trace)
            return
        self.store(cache, index, struct.pack("<H", count) + b[7:7 + 2 * count])

    def type39(self, b, n):
        self.words(b, n, "stringCache", "TS_UPDATESTRING_PDU Invalid Pdu")

    def type40(self, b, n):
        self.words(b, n, "fontFaceNameCache", "TS_UPDATEFONTFACENAME_PDU Invalid Pdu")

    def type41(self, b, n):
        self.words(b, n, "deltaXCache", None)

    def type181(self, b, n):
        if n < 21:
            return
        share, index, pdu, _, w, h, bpp, size, flag = struct.unpack_from("<IHIBHHBIB", b)
        self.adopt(share)
        if self.share == 0 or size > n - 21:
            return
        if bpp > 32:
            self.traces.append("TS_UPDATECACHE_NEWPDU invalid BPS")
            return
        self.store("unifiedCache", index, struct.pack("<HHBIB", w, h, bpp, size, flag) + b[21:21 + size], pdu)

    def dump(self):
        lines = []
        for name, _, _ in CACHES:
            lines.append("capacity %s %d" % (name, self.capacity[name]))
            for index in sorted(self.slots[name]):
                line = "%s %d %s" % (name, index, self.slots[name][index].hex())
                if name == "unifiedCache":
                    line += " pdu=%d" % self.pdu[index]
                lines.append(line)
        return lines


def rows(width, bits, height):
    return (width * bits + 31) // 32 * 4 * height


def region(index, rects, share=9, count=None):
    count = len(rects) if count is None else count
    return 30, struct.pack("<IBh", share, index, count) + b"".join(struct.pack("<hhhh", *r) for r in rects)


def bitmap(cache_id, index, w, h, bpp, data, flag=0, size=None):
    size = len(data) if size is None else size
    return 31, struct.pack("<IBHHBIBB", 9, cache_id, w, h, bpp, size, index, flag) + data


def brush(index, origin, style, hatch, rgb, pattern):
    return 32, struct.pack("<IBBBBB3s8s", 9, index, origin[0], origin[1], style, hatch, bytes(rgb), pattern)


def pen(index, style, width, color):
    return 33, struct.pack("<IBBB3s", 9, index, style, width, bytes(color))


def color(index, c):
    return 34, struct.pack("<IB3s", 9, index, bytes(c))


def color_table(index, colors, count=None):
    count = len(colors) if count is None else count
    return 35, struct.pack("<IBH", 9, index, count) + b"".join(bytes(c) for c in colors)


def pointer(ptype, index, hot, w, h, data):
    return ptype, struct.pack("<IBhhHH", 9, index, hot[0], hot[1], w, h) + data


def font(index, name_len, name_index, height, weight):
    return 38, struct.pack("<IBHBhHhhHBBBBB", 9, index, name_len, name_index, height, 7, 0, 0, weight, 1, 2, 3,
                           4, 5)


def words(ptype, index, values, count=None):
    count = len(values) if count is None else count
    fmt = "<%dh" % len(values) if ptype == 41 else "<%dH" % len(values)
    return ptype, struct.pack("<IBH", 9, index, count) + struct.pack(fmt, *values)


def text(ptype, index, s):
    return words(ptype, index, [ord(c) for c in s])


def new_bitmap(index, pdu, w, h, bpp, data, share=9):
    return 181, struct.pack("<IHIBHHBIB", share, index, pdu, 5, w, h, bpp, len(data), 0) + data


def edge_cases():
    """Orders whose effect the tests name, in stream order."""
    yield bitmap(0, 1, 2, 2, 8, bytes(8))                     # no peer known yet: dropped
    yield 36, struct.pack("<IB", 9, 1)                        # no peer known yet: dropped silently
    yield region(3, [(1, 2, 3, 4), (-5, -6, 7, 8)])           # makes share 9 known
    yield region(4, [], count=-3)                             # empty region, count -3
    ptype, body = region(5, [(1, 1, 2, 2)], count=2)
    yield ptype, body                                         # count past the data: traced
    yield bitmap(0, 200, 10, 10, 8, bytes(range(120)))        # grows bitmapCache to 201
    yield bitmap(1, 5, 2, 2, 33, bytes(8))                    # 33 bits per pixel: traced
    yield bitmap(1, 6, 2, 2, 8, bytes(4), size=8)             # size past the data: silent
    yield bitmap(7, 6, 2, 2, 8, bytes(8))                     # cache id 7: asserted, nothing kept
    yield brush(7, (1, 2), 3, 4, (5, 6, 7), b"ABCDEFGH")
    yield pen(70, 1, 2, (9, 8, 7))                            # grows penCache to 71
    yield color(200, (1, 2, 3))                               # grows colorCache to 201
    yield color_table(2, [(1, 2, 3), (4, 5, 6), (7, 8, 9)])
    yield color_table(3, [(1, 2, 3)], count=2)                # short: silent
    yield pointer(36, 1, (3, 4), 32, 32, bytes(range(256)))
    yield pointer(36, 2, (3, 4), 32, 32, bytes(255))          # 268-byte body: traced
    yield pointer(37, 20, (1, 1), 32, 32, bytes(128) + bytes(i % 251 for i in range(3072)))
    yield font(9, 5, 100, -12, 400)
    yield 38, struct.pack("<IB", 9, 9) + bytes(17)            # 22 bytes: traced
    yield text(39, 11, "abc")
    yield text(39, 12, "")
    yield words(39, 13, [65], count=2)                        # traced
    yield text(40, 100, "Arial")                              # grows fontFaceNameCache to 101
    yield words(40, 101, [], count=1)                         # traced
    yield words(41, 5, [1, -2, 3])
    yield words(41, 5, [9], count=4)                          # past the data: silent, old list kept
    yield text(39, 11, "xy")                                  # replaces "abc"
    yield new_bitmap(4998, 77, 1, 1, 32, bytes(4))            # grows the unified cache to 4999
    yield new_bitmap(4999, 78, 1, 1, 32, bytes(4))            # beyond the largest cache: dropped
    yield new_bitmap(3, 79, 1, 1, 33, bytes(4))               # traced


def random_orders(rng, count):
    for _ in range(count):
        kind = rng.choice([30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 181])
        index = rng.randrange(256)
        if kind == 30:
            n = rng.randrange(-2, 5)
            ptype, body = region(index, [tuple(rng.randrange(-99, 99) for _ in range(4)) for _ in range(max(n, 0))],
                                 count=n)
        elif kind == 31:
            bpp = rng.choice([1, 4, 8, 16, 24, 32, 33])
            data = bytes(rng.randrange(256) for _ in range(rng.randrange(40)))
            ptype, body = bitmap(rng.choice([0, 1, 2, 3, 4, 4, 6]), index, rng.randrange(20), rng.randrange(20), bpp,
                                 data, flag=rng.choice([0, 1, 2, 16]))
        elif kind == 32:
            ptype, body = brush(index, (rng.randrange(8), 0), rng.randrange(4), 1, (1, 2, rng.randrange(256)),
                                bytes(rng.randrange(256) for _ in range(8)))
        elif kind == 33:
            ptype, body = pen(index, rng.randrange(6), rng.randrange(5), (rng.randrange(256), 0, 1))
        elif kind == 34:
            ptype, body = color(index, (rng.randrange(256), rng.randrange(256), 0))
        elif kind == 35:
            ptype, body = color_table(index, [(rng.randrange(256), 0, 1) for _ in range(rng.randrange(6))])
        elif kind in (36, 37):
            w, h = rng.randrange(40), rng.randrange(40)
            size = rows(w, 1, h) + rows(w, 1 if kind == 36 else 24, h)
            ptype, body = pointer(kind, index, (rng.randrange(-5, 40), 2), w, h,
                                  bytes(rng.randrange(256) for _ in range(size)))
        elif kind == 38:
            ptype, body = font(index, rng.randrange(32), rng.randrange(64), rng.randrange(-40, 40), 400)
        elif kind in (39, 40, 41):
            values = [rng.randrange(-300, 300) if kind == 41 else rng.randrange(65536)
                      for _ in range(rng.randrange(6))]
            ptype, body = words(kind, index, values)
        else:
            data = bytes(rng.randrange(256) for _ in range(rng.randrange(30)))
            ptype, body = new_bitmap(rng.randrange(5100), rng.randrange(1, 1 << 32), rng.randrange(9),
                                     rng.randrange(9), rng.choice([8, 24, 32, 40]), data)
        damage = rng.random()
        if damage < 0.12:
            body = body[:rng.randrange(len(body))]
        elif damage < 0.22:
            body = body + b"\xee\xee\xee\xee"
        yield ptype, body


def main():
    out = sys.argv[1]
    receiver = Receiver()
    blocks = []
    orders = list(edge_cases()) + list(random_orders(random.Random(108), 400))
    for ptype, body in orders:
        receiver.receive(ptype, body)
        blocks.append(struct.pack("<BI", ptype, len(body) + 5) + body)
    with open(os.path.join(out, "blocks.bin"), "wb") as f:
        for block in blocks:
            f.write(struct.pack("<I", len(block)) + block)
    with open(os.path.join(out, "model.txt"), "w") as f:
        f.write("\n".join(receiver.dump()) + "\n")
    with open(os.path.join(out, "traces.txt"), "w") as f:
        f.write("".join(t + "\n" for t in receiver.traces))
    with open(os.path.join(out, "clears.txt"), "w") as f:
        f.write("%d\n" % receiver.clears)


if __name__ == "__main__":
    main()
