#!/usr/bin/env python3
"""An RFC 2198 redundant audio payload codec of its own, written from the RFC
alone, that the engine's builder and parser are checked against.

Reads one request per line on standard input and answers each with one line:
  decode <hex>                       -> ok <n> <pt> <offset> <hex> ... <pt> <hex>
                                        (n redundant blocks, then the primary),
                                        or err <reason>
  encode <pt> <hex> [<pt> <offset> <hex>]...
                                     -> <hex> of the payload: the primary block
                                        first on the line, then the redundant
                                        blocks in header order
An empty block is written as "-".
"""
import sys


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def tohex(data):
    return data.hex() if data else "-"


def decode(payload):
    """Returns (redundant blocks as (pt, offset, data), (pt, data)) or raises ValueError."""
    headers = []
    pos = 0
    while True:
        if pos >= len(payload):
            raise ValueError("header runs past the payload")
        first = payload[pos]
        if not first & 0x80:
            primary_pt = first & 0x7F
            pos += 1
            break
        if pos + 4 > len(payload):
            raise ValueError("block header runs past the payload")
        word = int.from_bytes(payload[pos + 1:pos + 4], "big")
        headers.append((first & 0x7F, word >> 10, word & 0x3FF))
        pos += 4
    blocks = []
    for pt, offset, length in headers:
        if pos + length > len(payload):
            raise ValueError("block runs past the payload")
        blocks.append((pt, offset, payload[pos:pos + length]))
        pos += length
    return blocks, (primary_pt, payload[pos:])


def encode(primary, redundant):
    """primary (pt, data); redundant [(pt, offset, data)] in header order."""
    out = bytearray()
    for pt, offset, data in redundant:
        if len(data) > 0x3FF or offset > 0x3FFF:
            raise ValueError("block does not fit its header")
        out.append(0x80 | pt)
        out += ((offset << 10) | len(data)).to_bytes(3, "big")
    out.append(primary[0] & 0x7F)
    for _, _, data in redundant:
        out += data
    out += primary[1]
    return bytes(out)


def answer(line):
    words = line.split()
    if not words:
        return ""
    if words[0] == "decode":
        try:
            blocks, primary = decode(unhex(words[1]))
        except ValueError as e:
            return "err " + str(e).replace(" ", "_")
        parts = ["ok", str(len(blocks))]
        for pt, offset, data in blocks:
            parts += [str(pt), str(offset), tohex(data)]
        parts += [str(primary[0]), tohex(primary[1])]
        return " ".join(parts)
    if words[0] == "encode":
        primary = (int(words[1]), unhex(words[2]))
        rest = words[3:]
        redundant = [(int(rest[i]), int(rest[i + 1]), unhex(rest[i + 2])) for i in range(0, len(rest), 3)]
        return tohex(encode(primary, redundant))
    return "err unknown_request"


def main():
    for line in sys.stdin:
        print(answer(line.strip()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
