"""Serves requests from a container built here with struct, from the
container format alone, through provider_transcript, and compares the
transcript with the golden file; then saves the container through an online
cache and checks the saved files byte for byte, and that a save onto a full
tmpfs reports the device's failure code.

usage: transcript_ref.py <provider_transcript> <golden file>
       transcript_ref.py --feeder <libfeeder.so> <feeder_transcript> <golden file>

The second form serves the same requests through the shipped library's
entry points (the save checks need an online cache and are left out).
"""
import os
import struct
import subprocess
import sys
import tempfile


def file_header(version=0x10000, cb_time=0):
    words = [0xF000 + i for i in range(18)]
    words[2] = version
    words[13] = cb_time
    return struct.pack('<18I', *words)


def index_records(count, length):
    return b''.join(struct.pack('<I', length) + bytes([0x61 + i % 26]) * (length - 4) for i in range(count))


def data_record(rtype, payload):
    return struct.pack('<IIH', len(payload), 7, rtype) + payload


def pattern(n, seed):
    return bytes((seed * 31 + i * 7) & 0xFF for i in range(n))


# tag, sequence, bytes
FILES = [
    (0x10e, 0, file_header() + pattern(10000, 1)),                         # raw data, session 20
    (0x10f, 0, file_header() + index_records(20, 1000)),                   # its index: 20000 bytes
    (0x10c, 0, file_header() + pattern(500, 2)),                           # raw data, session 4
    (0x10d, 0, file_header() + index_records(1, 9000)),                    # one 9000-byte record
    (0x100, 0, file_header() + data_record(0, b'first') + data_record(2, b'private')
     + data_record(1, b'third')),                                          # static, middle private
    (0x112, 0, file_header(0x10000, 5000) + data_record(0, b'')),          # conference file
    (0x105, 0, file_header() + pattern(928, 3)),                           # telephony, 1000 bytes
]


def container(files):
    count = len(files)
    offset = 24 + 32 * count
    entries = b''
    data = b''
    for tag, seq, body in files:
        entries += struct.pack('<HHIIIIIII', tag, 7, seq, len(body), 0, offset + len(data), 0, 0, 0)
        data += body
    total = offset + len(data)
    return struct.pack('<HHIIIII', 2, 0, 0x5F000000, total, 0, count, 0) + entries + data


def files_of(svk):
    """(tag, sequence, bytes) of every file entry of a container."""
    count = struct.unpack_from('<I', svk, 16)[0]
    out = []
    for n in range(count):
        tag, kind, seq, length, _, offset = struct.unpack_from('<HHIIII', svk, 24 + 32 * n)
        if kind == 7:
            out.append((tag, seq, svk[offset:offset + length]))
    return out


def init_request(num):
    return struct.pack('<BH', 1, num).hex()


def raw_request(num, entries):
    pdu = struct.pack('<BHI', 4, num, len(entries))
    for e in entries:
        pdu += struct.pack('<BIII', *e)
    return pdu.hex()


REQUESTS = [
    init_request(1),
    raw_request(2, [(20, 20, 72, 0)]),                  # rest of a 10072-byte file from 72
    raw_request(3, [(20, 20, 10072, 0)]),               # at its end
    raw_request(4, [(20, 20, 72, 100), (20, 20, 1000, 50), (20, 20, 9000, 5000)]),
    raw_request(5, [(4, 4, 0, 0)]),
    struct.pack('<BHIB', 4, 6, 1, 20).hex(),            # 8 bytes
    raw_request(7, [(s, s, 72, 1) for s in (1, 3, 5, 6, 8, 10, 99)]),  # a seventh session type
]


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def main():
    feeder = []
    args = sys.argv[1:]
    if args[0] == '--feeder':
        feeder, args = [args[1]], args[2:]
    harness, golden = args[0], args[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, 'served.svk')
        with open(path, 'wb') as f:
            f.write(container(FILES))
        got = run([harness] + feeder + [path] + REQUESTS)
        with open(golden) as f:
            want = f.read()
        if got.returncode != 0 or got.stdout != want:
            failures.append('transcript differs:\n' + got.stdout + got.stderr)
        if feeder:
            for f in failures:
                print(f)
            return 1 if failures else 0

        saved = os.path.join(tmp, 'saved.svk')
        out = run([harness, '--save', path, saved])
        if out.returncode != 0 or 'save=0' not in out.stdout:
            failures.append('save failed: ' + out.stdout + out.stderr)
        else:
            with open(saved, 'rb') as f:
                svk = f.read()
            if struct.unpack_from('<I', svk, 8)[0] != len(svk):
                failures.append('saved length field is wrong')
            if sorted(files_of(svk)) != sorted(FILES):
                failures.append('saved files differ')
            again = run([harness, saved] + REQUESTS)
            if again.stdout != want:
                failures.append('the saved container serves differently:\n' + again.stdout)

        # A tmpfs too small for the container, in a namespace of our own.
        full = os.path.join(tmp, 'full')
        os.mkdir(full)
        script = ('mount -t tmpfs -o size=16k none "$1" && exec "$2" --save "$3" "$1/saved.svk"')
        out = run(['unshare', '-rm', 'sh', '-c', script, 'sh', full, harness, path])
        if out.returncode == 0 or 'save=4003' not in out.stdout or 'status=4003' not in out.stdout:
            failures.append('a full tmpfs: ' + out.stdout + out.stderr)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
