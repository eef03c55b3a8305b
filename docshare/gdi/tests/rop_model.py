"""Truth-table model of the ternary raster operations, in numpy.

Reads the file the blit test writes (pattern bytes, brush colours, a 24-bit
DIB, the destination before, then per operation the destination after) and
checks every result against the operation's truth table over the pattern,
source and destination pixels. Exit status 0 when all agree.
"""
import struct
import sys

import numpy as np

N = 8
MASK = 0xFFFFFF


def main(path):
    data = open(path, 'rb').read()
    pos = 0
    pattern = np.frombuffer(data, np.uint8, 8, pos)
    pos += 8
    fg, bg = struct.unpack_from('<II', data, pos)
    pos += 8
    stride = (N * 24 + 31) // 32 * 4
    dib = np.frombuffer(data, np.uint8, stride * N, pos).reshape(N, stride)
    pos += stride * N
    d0 = np.frombuffer(data, '<u4', N * N, pos).reshape(N, N).astype(np.uint32) & MASK
    pos += 4 * N * N
    (count,) = struct.unpack_from('<I', data, pos)
    pos += 4

    # Pattern: the most significant bit of a row byte is its leftmost pixel;
    # a set bit paints the foreground colour.
    bits = np.unpackbits(pattern.reshape(N, 1), axis=1)
    p = np.where(bits == 1, np.uint32(fg), np.uint32(bg)) & MASK
    # Source: a bottom-up DIB of blue, green, red bytes.
    rows = dib[::-1, :N * 3].reshape(N, N, 3).astype(np.uint32)
    s = (rows[:, :, 2] << 16) | (rows[:, :, 1] << 8) | rows[:, :, 0]

    failures = 0
    for _ in range(count):
        (rop,) = struct.unpack_from('<I', data, pos)
        pos += 4
        got = np.frombuffer(data, '<u4', N * N, pos).reshape(N, N).astype(np.uint32) & MASK
        pos += 4 * N * N
        want = np.zeros((N, N), np.uint32)
        for index in range(8):
            if not (rop >> index) & 1:
                continue
            term = np.full((N, N), MASK, np.uint32)
            term &= p if index & 4 else ~p & MASK
            term &= s if index & 2 else ~s & MASK
            term &= d0 if index & 1 else ~d0 & MASK
            want |= term
        if not np.array_equal(got, want):
            failures += 1
            print('operation 0x%02X differs at %d pixels' % (rop, int(np.count_nonzero(got != want))))
    print('%d operations checked, %d differ' % (count, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
