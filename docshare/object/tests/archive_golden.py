#!/usr/bin/env python3
"""Prints, as one line of hex, the little-endian byte stream that the archive
test writes: every scalar, the 28 variant types (and one unknown type), and
the four colour-pair forms. Built with struct.pack only, field by field."""
import struct

out = b""
# Scalars: u8, char, i8, u16, i16, u32, i32, float, double.
out += struct.pack("<BcbHhIifd", 0xAB, b"z", -5, 0xBEEF, -2, 0xDEADBEEF, -123456, 1.5, -2.25)

# Variants: 4-byte type, then the body.
out += struct.pack("<ihi", -1, 7, 3) + bytes([1, 2, 3])          # custom
out += struct.pack("<i", 0)                                       # empty
out += struct.pack("<iB", 1, 1)                                   # bool
out += struct.pack("<ib", 2, -7)                                  # int8
out += struct.pack("<iB", 3, 200)                                 # uint8
out += struct.pack("<ih", 4, -300)                                # int16
out += struct.pack("<iH", 5, 60000)                               # uint16
out += struct.pack("<ii", 6, -70000)                              # int32
out += struct.pack("<iI", 7, 4000000000)                          # uint32
out += struct.pack("<if", 8, 3.25)                                # float
out += struct.pack("<id", 9, -1.0e300)                            # double
out += struct.pack("<ii", 10, 5) + b"hello"                       # string
out += struct.pack("<iI", 11, 3) + bytes([0x00, 0xFF, 0x10])      # data
out += struct.pack("<ii3H", 12, 3, 0x68, 0xE9, 0x20AC)            # UTF-16 string
out += struct.pack("<iq", 13, -2)                                 # int64, low word first
out += struct.pack("<iQ", 14, 0x0123456789ABCDEF)                 # uint64
out += struct.pack("<i3B", 15, 10, 20, 30)                        # colour
out += struct.pack("<i4B", 16, 1, 2, 3, 4)                        # colour with alpha
out += struct.pack("<ihh", 17, -1, 2)                             # point16
out += struct.pack("<iii", 18, -100000, 100000)                   # point
out += struct.pack("<iff", 19, 0.5, -0.25)                        # pointf
out += struct.pack("<i4h", 20, 1, 2, 3, 4)                        # rect16
out += struct.pack("<i4i", 21, -1, -2, 3, 4)                      # rect
out += struct.pack("<i4f", 22, 1.5, 2.5, 3.5, 4.5)                # rectf
out += struct.pack("<ihh", 23, 640, 480)                          # size16
out += struct.pack("<iii", 24, 1920, 1080)                        # size
out += struct.pack("<iff", 25, 0.75, 1.25)                        # sizef
out += struct.pack("<i5BH", 26, 59, 58, 23, 31, 12, 2023)         # time
out += struct.pack("<i", 27)                                      # unknown type: no body

# Colour pairs (background, foreground).
out += struct.pack("<B", 1 * 16 + 0)                              # white on black: both indexed
out += struct.pack("<B3B", 4, 1, 2, 3)                            # red index, then 1,2,3
out += struct.pack("<3BB", 1, 2, 3, 12)                           # 1,2,3, then navy index
out += struct.pack("<3B3B", 1, 2, 3, 4, 5, 6)                     # neither

print(out.hex())
