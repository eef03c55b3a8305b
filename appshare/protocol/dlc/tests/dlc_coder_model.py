#!/usr/bin/python3
"""A model of the DLC arithmetic coder, its colour tree and its truncated
binary run code, written from their description with numpy float32 for the
tree's probabilities. It writes random operation sequences with the bytes
the model codes them to; the C++ coder must give the same bytes.

One line per sequence: operations separated by ';', then '=' and the bytes
in hex. Operations:
  A ctx bit          adaptive bit in context ctx (0-3)
  B bit e adjust mps bit with exponent e, drop limit adjust, MPS mps
  T n                the colour tree's total becomes n
  C colour           a colour through the tree
  G k m n            the truncated binary code of n below m in k bits
"""
import argparse
import random

import numpy as np


def exponent_table():
    t = [0] * 244
    top = [1073741824, 984625594, 902905651, 827968133, 759250125, 696235435, 638450709, 585461881]
    for j, v in enumerate(top):
        t[242 - j] = v
    fixed = {0: 0, 1: 0, 5: 1, 6: 1, 12: 2, 16: 3, 19: 4, 25: 7, 29: 10, 30: 11, 31: 12, 32: 13}
    for i in range(234, -1, -1):
        t[i] = fixed.get(i, (t[i + 8] + 1) // 2)
    return t


ET = exponent_table()


def et(k):
    assert -178 <= k <= 65
    return ET[178 + k]


LADDER = """-9 -9 1 2 1|-5 -17 4 3 0|-4 -20 4 5 1|-4 -21 7 6 0|-9 -9 7 8 1|-3 -24 8 9 1|-3 -24 11 10 0|
-9 -10 12 11 0|-8 -11 12 13 1|-3 -28 13 14 1|-3 -26 16 15 0|-7 -13 17 16 0|-9 -9 17 18 1|-6 -14 18 19 1|
-2 -31 19 20 1|-3 -28 22 21 0|-6 -14 23 22 0|-9 -10 24 23 0|-9 -10 24 25 1|-5 -16 25 26 1|-2 -33 26 27 1|
-2 -30 29 28 0|-5 -16 30 29 0|-8 -11 31 30 0|-11 -8 31 32 1|-7 -13 32 33 1|-5 -18 33 34 1|-2 -35 34 35 1|
-2 -31 37 36 0|-5 -18 38 37 0|-7 -13 39 38 0|-9 -9 40 39 0|-9 -10 40 41 1|-6 -14 41 42 1|-4 -19 42 43 1|
-2 -37 43 44 1|-2 -32 89 94 0|-4 -19 87 89 0|-6 -14 86 87 0|-9 -10 45 86 0|-9 -9 45 46 1|-8 -11 46 47 1|
-6 -15 47 48 1|-4 -22 48 50 1|-2 -38 50 56 1|-11 -8 46 86 0|-8 -11 45 47 1|-6 -14 45 48 1|-5 -17 46 49 1|
-4 -20 47 50 1|-3 -23 47 51 1|-3 -26 48 52 1|-3 -29 48 53 1"""
TAIL = "-8 -11 45 87 0|-6 -14 45 88 0|-5 -17 86 89 0|-4 -20 87 90 0|-3 -23 87 91 0|-3 -26 88 92 0|-3 -29 88 93 0"


def priority_table():
    rows = [tuple(int(v) for v in r.split()) for r in LADDER.replace("\n", "").split("|")]
    for s in range(53, 86):
        rows.append((-2, -32 - 3 * (s - 53), 49 + (s - 52) // 2, min(s + 1, 85), 1))
    rows += [tuple(int(v) for v in r.split()) for r in TAIL.split("|")]
    for s in range(93, 126):
        rows.append((-2, -32 - 3 * (s - 93), 89 + (s - 92) // 2, min(s + 1, 125), 0))
    assert len(rows) == 126
    return rows


PT = priority_table()
P2S = [np.float32(round(2 ** (-(2 * i + 1) / 16), 9)) for i in range(127)] + [np.float32(-1.0)]
S2A = [30, 30, 30, 23, 19, 16, 14, 12, 11, 9, 9, 8, 7, 7, 6, 6, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3] + [2] * 98


class Coder:
    def __init__(self):
        self.base, self.curr, self.sh = 0, 0x40000000, 64
        self.pending, self.ff = None, 0
        self.out = bytearray()

    def bit(self, bit, e, adjust, mps):
        q = et(self.sh + e)
        if bit == mps:
            if self.base + q > 0xFFFFFFFF:
                if self.ff:
                    self.out.append((self.pending + 1) & 0xFF)
                    self.out += bytes(self.ff - 1)
                    self.pending, self.ff = 0, 0
                else:
                    self.pending = (self.pending + 1) & 0xFF
            self.base = (self.base + q) & 0xFFFFFFFF
            self.curr -= q
            if self.curr > et(self.sh - 1):
                return True
            self.sh += adjust
            while self.sh < 64 and self.curr > et(self.sh):
                self.sh += 1
        else:
            self.curr = q
            self.sh += e
        while self.sh < 1:
            top = self.base >> 24
            if self.pending is None:
                self.pending = top
            elif top != 0xFF:
                self.out.append(self.pending)
                self.out += b"\xff" * self.ff
                self.pending, self.ff = top, 0
            else:
                self.ff += 1
            self.base = (self.base << 8) & 0xFFFFFFFF
            self.curr = (self.curr << 8) & 0xFFFFFFFF
            self.sh += 64
        return bit == mps

    def adaptive(self, ctx, states, bit):
        row = PT[states[ctx]]
        mps = self.bit(bit, row[1], row[0], row[4])
        states[ctx] = row[3] if mps else row[2]

    def finish(self):
        out = bytearray(self.out)
        if self.pending is not None:
            out.append(self.pending)
            out += b"\xff" * self.ff
        out += self.base.to_bytes(4, "big") + self.curr.to_bytes(4, "big")
        return bytes(out)


class Node:
    __slots__ = ("mps", "count", "left", "right", "lw", "rw")

    def __init__(self):
        self.mps, self.count, self.left, self.right = 0, 0, None, None
        self.lw, self.rw = np.float32(0.5), np.float32(0.5)

    def exponent(self):
        p = min(self.lw, self.rw) / (self.lw + self.rw)
        assert p.dtype == np.float32
        lo, hi, mid = 0, 127, 63
        while mid != lo:
            if p > P2S[mid]:
                hi = mid
            else:
                lo = mid
            mid = (lo + hi) // 2
        return hi

    def learn(self, bit):
        if bit:
            self.rw = self.rw + np.float32(1.0)
        else:
            self.lw = self.lw + np.float32(1.0)
        self.mps = 0 if self.lw > self.rw else 1


class Tree:
    def __init__(self, coder):
        self.coder, self.root, self.total = coder, Node(), 0x10000

    def colour(self, pixel):
        node, path, new = self.root, [self.root], False
        for level in range(23, -1, -1):
            bit = (pixel >> level) & 1
            free = self.total == self.root.count and (
                node.right is None or node.right.count == node.count)
            if free:
                assert bit == (node.right is not None)
            else:
                s = node.exponent()
                self.coder.bit(bit, -s, -S2A[s], node.mps)
                node.learn(bit)
            child = node.right if bit else node.left
            if child is None:
                child, new = Node(), True
                if bit:
                    node.right = child
                else:
                    node.left = child
            node = child
            path.append(node)
        if new:
            for n in path:
                n.count += 1


def golomb(coder, k, m, n):
    t = (1 << k) - m
    bits, value = (k, n + t) if n >= t else (k - 1, n)
    for b in range(bits - 1, -1, -1):
        coder.bit((value >> b) & 1, -11, -8, 0)


def random_sequence(rng):
    coder = Coder()
    tree = Tree(coder)
    states = [0, 0, 0, 0]
    ops = []
    # A colour table first when the tree is in the sequence.
    palette = []
    if rng.random() < 0.5:
        depth = rng.choice([1, 2, 3, 8, 24])
        palette = sorted({rng.getrandbits(depth) << (24 - depth) | rng.getrandbits(24 - depth) * rng.randint(0, 1)
                          for _ in range(rng.randint(1, 12))})
        tree.total = len(palette)
        ops.append("T %d" % len(palette))
        for c in palette:
            tree.colour(c)
            ops.append("C %d" % c)
    skew = rng.random()
    for _ in range(rng.randint(0, 60)):
        kind = rng.random()
        if kind < 0.5:
            ctx, bit = rng.randint(0, 3), int(rng.random() < skew)
            coder.adaptive(ctx, states, bit)
            ops.append("A %d %d" % (ctx, bit))
        elif kind < 0.75:
            # Exponents come with their drop limits: the tree's pairs or a state's.
            if rng.random() < 0.5:
                s = rng.randint(8, 127)
                e, adjust = -s, -S2A[s]
            else:
                adjust, e = PT[rng.randint(0, 125)][:2]
            bit, mps = int(rng.random() < skew), rng.randint(0, 1)
            coder.bit(bit, e, adjust, mps)
            ops.append("B %d %d %d %d" % (bit, e, adjust, mps))
        elif kind < 0.9 and palette:
            c = rng.choice(palette)
            tree.colour(c)
            ops.append("C %d" % c)
        else:
            m = rng.choice([2, 3, 5, 7, 8, 100, 16384, rng.randint(2, 16384)])
            k = (m - 1).bit_length()
            n = rng.randint(0, m - 1)
            golomb(coder, k, m, n)
            ops.append("G %d %d %d" % (k, m, n))
    return ";".join(ops) + "=" + coder.finish().hex()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--count", type=int, default=10000)
    ap.add_argument("--seed", type=int, default=110)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    with open(a.out, "w") as f:
        for _ in range(a.count):
            f.write(random_sequence(rng) + "\n")


if __name__ == "__main__":
    main()
