#!/usr/bin/env python3
"""Reference answers from Python's standard library for the base runtime tests.

Each mode reads hexadecimal byte strings, one per line, from a file and prints
one answer line per input line:
  base64 FILE       the standard Base64 text of the bytes
  struct FMT FILE   the value the bytes hold under struct format FMT (floats
                    as float.hex(), so nothing is lost in printing)
  url FILE          the bytes are a form-encoded text; prints the hex of
                    urllib.parse.unquote_plus(text, encoding='latin-1')
"""
import base64
import struct
import sys
import urllib.parse


def lines(path):
    with open(path) as f:
        return [bytes.fromhex(line.strip()) for line in f.read().splitlines()]


def main():
    mode = sys.argv[1]
    if mode == "base64":
        for data in lines(sys.argv[2]):
            print(base64.b64encode(data).decode("ascii"))
    elif mode == "struct":
        fmt = sys.argv[2]
        for data in lines(sys.argv[3]):
            (value,) = struct.unpack(fmt, data)
            print(value.hex() if isinstance(value, float) else value)
    elif mode == "url":
        for data in lines(sys.argv[2]):
            text = urllib.parse.unquote_plus(data.decode("ascii"), encoding="latin-1")
            print(text.encode("latin-1").hex())
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
