#!/usr/bin/env python3
"""Independent Reed-Solomon reference for the tests of the RTP library's code.

Written from the field definition alone: GF(2^8) with the polynomial
x^8 + x^4 + x^3 + x^2 + 1 (0x11D), generator 2, multiplication done bit by bit
(no tables), Vandermonde points 0, 1, 2, 4, ... (0 and then the powers of the
generator), encoding rows W * V^-1 for the parity symbols.

Input: one job per line on stdin, "k n [data-symbol-hex ...]" ("-" for an
empty symbol). For each job it prints the n - k parity rows of the encoding
matrix, one line of k hex bytes each, then, when k data symbols are given, the
n - k parity symbols in hex (shorter symbols count as zero-extended to the
longest).
"""
import sys

POLY = 0x11D


def gf_mul(a, b):
    product = 0
    while b:
        if b & 1:
            product ^= a
        b >>= 1
        a <<= 1
        if a & 0x100:
            a ^= POLY
    return product


def gf_pow(a, e):
    result = 1
    for _ in range(e):
        result = gf_mul(result, a)
    return result


def gf_inv(a):
    # The multiplicative group has 255 elements: a^254 = a^-1.
    return gf_pow(a, 254)


def invert(matrix):
    size = len(matrix)
    work = [row[:] + [1 if i == j else 0 for j in range(size)] for i, row in enumerate(matrix)]
    for col in range(size):
        pivot = next(r for r in range(col, size) if work[r][col])
        work[col], work[pivot] = work[pivot], work[col]
        inv = gf_inv(work[col][col])
        work[col] = [gf_mul(inv, v) for v in work[col]]
        for r in range(size):
            if r != col and work[r][col]:
                f = work[r][col]
                work[r] = [v ^ gf_mul(f, p) for v, p in zip(work[r], work[col])]
    return [row[size:] for row in work]


def parity_rows(k, n):
    points = [0] + [gf_pow(2, r - 1) for r in range(1, n)]

    def row(x):
        return [gf_pow(x, c) if (x or c) else 1 for c in range(k)]

    v_inv = invert([row(points[r]) for r in range(k)])
    rows = []
    for r in range(k, n):
        w = row(points[r])
        rows.append([0] * k)
        for c in range(k):
            acc = 0
            for m in range(k):
                acc ^= gf_mul(w[m], v_inv[m][c])
            rows[-1][c] = acc
    return rows


def run_job(words):
    k, n = int(words[0]), int(words[1])
    rows = parity_rows(k, n)
    for r in rows:
        print(bytes(r).hex())
    symbols = [bytes.fromhex("" if s == "-" else s) for s in words[2:]]
    if symbols:
        length = max(len(s) for s in symbols)
        symbols = [s + bytes(length - len(s)) for s in symbols]
        for r in rows:
            out = bytearray(length)
            for coef, sym in zip(r, symbols):
                for i in range(length):
                    out[i] ^= gf_mul(coef, sym[i])
            print(out.hex())


def main():
    for line in sys.stdin:
        if line.split():
            run_job(line.split())


if __name__ == "__main__":
    main()
