#!/usr/bin/env python3
"""Helpers of the xpeg interop tests.

  xpeg_interop.py pil FILE.jpg OUT.rgb     decode with Pillow into raw RGB
  xpeg_interop.py wrap STREAM OUT.jpg      put the entropy-coded data of an
                                           xpeg stream behind a JFIF header
                                           built from the stream's quality
"""
import struct
import sys

K1 = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
      14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
      18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
K2 = [17, 18, 24, 47] + [99] * 4 + [18, 21, 26, 66] + [99] * 4 + \
     [24, 26, 56] + [99] * 5 + [47, 66] + [99] * 6 + [99] * 32
ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
          12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
          35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
          58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
# ITU-T T.81 Annex K.3 tables: class-and-id, 16 counts, values.
DC_COUNTS_Y = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_COUNTS_C = [0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0]
AC_COUNTS_Y = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d]
AC_COUNTS_C = [0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77]
AC_VALUES_Y = bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa")
AC_VALUES_C = bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a35363738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa")


def quality_scale(q):
    q = min(max(q, 1), 100)
    return 5000 // q if q < 50 else 200 - 2 * q


def segment(marker, body):
    return struct.pack(">HH", marker, len(body) + 2) + body


def jfif_header(width, height, quality):
    s = quality_scale(quality)
    out = b"\xff\xd8" + segment(0xFFE0, b"JFIF\x00\x01\x01\x01\x00\x60\x00\x60\x00\x00")
    for tid, base in ((0, K1), (1, K2)):
        table = [min(max((e * s + 50) // 100, 1), 255) for e in base]
        out += segment(0xFFDB, bytes([tid]) + bytes(table[z] for z in ZIGZAG))
    out += segment(0xFFC0, struct.pack(">BHHB", 8, height, width, 3) +
                   bytes([1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for tc, counts, values in ((0x00, DC_COUNTS_Y, range(12)), (0x10, AC_COUNTS_Y, AC_VALUES_Y),
                               (0x01, DC_COUNTS_C, range(12)), (0x11, AC_COUNTS_C, AC_VALUES_C)):
        out += segment(0xFFC4, bytes([tc] + counts) + bytes(values))
    out += segment(0xFFDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return out


def wrap(stream_path, out_path):
    data = open(stream_path, "rb").read()
    version, width, height = data[0], (data[1] << 8) | data[2], (data[3] << 8) | data[4]
    n = ((width + 7) // 8) * ((height + 7) // 8)
    at = 5
    if version == 0:
        quality = 75
    else:
        if n <= 65535:
            if version == 2 and n <= 12288:
                header = data[at]
                at += 1
                if not header & 16:
                    if n > 2040:
                        length = (data[at] << 8) | data[at + 1]
                        at += 2
                    else:
                        length = data[at] + 1
                        at += 1
                    at += length - 1
            else:
                at += (n + 7) // 8
        quality = data[at]
        at += 1
    with open(out_path, "wb") as f:
        f.write(jfif_header(width, height, quality) + data[at:])


def pil(path, out_path):
    from PIL import Image
    with Image.open(path) as im:
        open(out_path, "wb").write(im.convert("RGB").tobytes())


if __name__ == "__main__":
    {"wrap": wrap, "pil": pil}[sys.argv[1]](sys.argv[2], sys.argv[3])
