# The drawing orders' bodies as their tables lay them out, decoded with
# Python's struct module: for each "<type> <hex body>" line read from
# standard input, the body's fields in order, one line of integers.
import struct
import sys

# Little-endian, no gaps: u32 share, then each field of the order's table
# (rectangles as four i16, points as two i16).
LAYOUTS = {
    50: "IHHhhhhBB",
    51: "IHHhhhhBBBBBBBBB",
    52: "IHHhhhhBhhB",
    53: "IHHBBhhhhBBBhhBB",
    54: "IHHBBBhhhhBhhBBBBBB",
    55: "IHHBhhBBBBBBBB",
    56: "IHHBhhhhBBBBBBBBB",
    57: "IHHhhhhBB",
    58: "IHHBhhhhBBBBB",
    59: "IHHBIhhhh",
    60: "IHHBhhBBhIBHBBHH",
    61: "IHHBhhBBhIBhhhhHBBBHH",
    62: "IHHhhhhhhBBBBH",
    128: "IHHBbbBBBBBBBBBBH",
    129: "IHHhhBBBBBBBBB",
    130: "IHHBhhhhhhhhBBBBBBBBBBB",
}

for line in sys.stdin:
    kind, body = line.split()
    fmt = "<" + LAYOUTS[int(kind)]
    data = bytes.fromhex(body)
    if struct.calcsize(fmt) != len(data):
        print(kind, "size", struct.calcsize(fmt))
        continue
    print(kind, " ".join(str(v) for v in struct.unpack(fmt, data)))
