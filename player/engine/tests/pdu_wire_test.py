#!/usr/bin/env python3
"""Checks the engine's records, as the dump program writes them, against an
encoder built here from Python's struct module, and reads Python-built
records back through the program (round trip and refusals)."""
import struct
import subprocess
import sys

DUMP = sys.argv[1]


def head(ver, size):
    return struct.pack('<HI', ver, size - 2)


def raw():
    body = struct.pack('<IIHI', 6, 0x1234, 0x0102, 5) + bytes([1, 2, 3, 4, 5])
    return head(1, 20 + 5) + body


def user(entries):
    b = struct.pack('<IIIIII', 60, 1000, 90000, 2000, 80000, len(entries))
    for e in entries:
        b += struct.pack('<IHHHHI', *e)
    return head(2, 30 + 16 * len(entries)) + b


def sync():
    return head(1, 14) + struct.pack('<II', 20, 123456)


def asp(data, opt):
    return head(1, 24 + len(data) + len(opt)) + struct.pack('<IIHII', 4, 500, 7, len(data), len(opt)) + data + opt


def request(files):
    b = struct.pack('<II', 20, len(files))
    for f in files:
        b += struct.pack('<III', *f)
    return head(1, 14 + 12 * len(files)) + b


EXPECTED = {
    'raw': raw(),
    'user': user([]),
    # A written entry carries the handle; the list it names is not live here.
    'user2': user([(10, 3, 4, 1, 0, 77), (20, 0, 0, 0, 0, 0)]),
    'sync': sync(),
    'asp': asp(bytes([1, 2, 3]), b''),
    'asp2': asp(bytes([1, 2, 3]), bytes([4, 5])),
    'request': request([(1, 0, 0), (9, 4096, 512)]),
    'init': head(1, 19 + 4) + struct.pack('<IIBI', 99, 42, 1, 4) + bytes([1, 2, 3, 4]),
    'cache': head(1, 22 + 2) + struct.pack('<IIII', 99, 5, 6, 2) + bytes([1, 2]),
    'sainfo': head(2, 14 + 5) + struct.pack('<II', 5, 5) + bytes([1, 2, 3, 4, 5]),
    'commoncache': head(2, 33 + 1) + struct.pack('<IIHIIIBI', 3, 7000, 9, 11, 12, 13, 1, 1) + bytes([1]),
    # The length counts the characters plus 4; the string adds its own
    # 32-bit length ahead of them.
    'version': struct.pack('<HI', 1, 4 + 4) + struct.pack('<I', 4) + b'1.91',
}

failures = []
out = subprocess.run([DUMP], check=True, capture_output=True, text=True).stdout
got = dict(line.split(' ', 1) for line in out.splitlines())
for name, want in EXPECTED.items():
    if got.get(name) != want.hex():
        failures.append(f'{name}: got {got.get(name)} want {want.hex()}')

# The sizes the modules rely on.
assert len(EXPECTED['raw']) == 25 and struct.unpack_from('<I', EXPECTED['raw'], 2)[0] == 23
assert len(EXPECTED['user']) == 30 and struct.unpack_from('<I', EXPECTED['user'], 2)[0] == 28
assert len(EXPECTED['sync']) == 14 and struct.unpack_from('<I', EXPECTED['sync'], 2)[0] == 12
assert len(EXPECTED['asp']) == 27 and EXPECTED['asp'][24:] == bytes([1, 2, 3])


def read_all(records):
    lines = ''.join(f'{t} {d.hex()}\n' for t, d in records)
    r = subprocess.run([DUMP, 'read'], input=lines, check=True, capture_output=True, text=True)
    return r.stdout.split()


# Round trips of Python-built records.
ROUND = [(1004, raw()), (1005, sync()), (1100, request([(3, 10, 20)])),
         (1007, asp(b'', b'')), (1007, asp(b'ab', b'xyz')), (1003, user([])),
         (1001, EXPECTED['init']), (1006, EXPECTED['cache']), (1008, EXPECTED['sainfo']),
         (1009, EXPECTED['commoncache']), (1010, EXPECTED['version'])]
# A roster entry naming a list that is not live keeps its numbers but no
# nodes: the total is written back as 0.
DEAD = (1003, user([(10, 3, 4, 1, 0, 77)]))
# Refusals: counts and lengths beyond the bytes, a zero data length, a
# truncated fixed part.
REFUSED = [
    (1004, raw()[:-1]),
    (1004, head(1, 20) + struct.pack('<IIHI', 6, 1, 2, 0)),
    (1001, head(1, 19) + struct.pack('<IIBI', 1, 2, 0, 0)),
    (1100, head(1, 14) + struct.pack('<II', 20, 0x20000000)),
    (1003, head(2, 30) + struct.pack('<IIIIII', 0, 0, 0, 0, 0, 0x10000000)),
    (1007, head(1, 24) + struct.pack('<IIHII', 4, 0, 0, 0xFFFFFFFF, 2) + b'ab'),
    (1008, head(2, 14) + struct.pack('<II', 4, 100) + b'short'),
    (1010, struct.pack('<HII', 1, 8, 1000) + b'1.91'),
    (1005, sync()[:13]),
]
# An empty session-activity record reads (and writes its head only).
EMPTY_SA = (1008, head(2, 14) + struct.pack('<II', 4, 0))

results = read_all(ROUND + [DEAD] + REFUSED + [EMPTY_SA])
for (pdu_type, data), back in zip(ROUND, results):
    if back != data.hex():
        failures.append(f'round trip {pdu_type}: got {back} want {data.hex()}')
results = results[len(ROUND):]
if results[0] != user([(10, 0, 4, 1, 0, 77)]).hex():
    failures.append(f'dead node list: {results[0]}')
for (pdu_type, data), back in zip(REFUSED, results[1:]):
    if back != 'fail':
        failures.append(f'accepted bad {pdu_type}: {data.hex()}')
if results[-1] != EMPTY_SA[1].hex():
    failures.append(f'empty session information: {results[-1]}')

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok')
