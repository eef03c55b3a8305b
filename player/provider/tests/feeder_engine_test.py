#!/usr/bin/env python3
"""The playback engine with the shipped provider and readers on the meeting
writer's container, as the framework loads it (pse_probe): a container whose
conference file is of version 0x10000 plays its init data the same way on
every run, and its table-of-contents blob carries the writer's events; the
kept container (version 0x10001) and one of version 2.0 (0x20000) close
with error 158.

usage: feeder_engine_test.py <pse_probe> <libfeeder.so> <rvnpse.so> <meeting.svk>
"""
import os
import struct
import subprocess
import sys
import tempfile

TICKS = "60"


def with_version(svk, version):
    """The container with its conference file's format version replaced."""
    b = bytearray(svk)
    count = struct.unpack_from('<I', b, 16)[0]
    for n in range(count):
        tag, kind, _, _, _, offset = struct.unpack_from('<HHIIII', b, 24 + 32 * n)
        if kind == 7 and tag == 0x112:
            struct.pack_into('<I', b, offset + 8, version)
    return bytes(b)


def run(probe, feeder, engine, path):
    env = dict(os.environ, PSE_PROBE_TEXT="1")
    out = subprocess.run([probe, feeder, engine, "1", TICKS, path], env=env,
                         capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise SystemExit("probe failed (%d): %s" % (out.returncode, out.stderr))
    return [line for line in out.stdout.splitlines() if not line.startswith("pfw data 4004")]


def main():
    probe, feeder, engine, fixture = sys.argv[1:5]
    with open(fixture, 'rb') as f:
        kept = f.read()
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        def place(name, data):
            path = os.path.join(tmp, name)
            with open(path, 'wb') as f:
                f.write(data)
            return path

        playable = place('meeting10000.svk', with_version(kept, 0x10000))
        first = run(probe, feeder, engine, playable)
        second = run(probe, feeder, engine, playable)
        if first != second:
            failures.append('two runs differ:\n  %s\n  %s' % (first, second))
        inits = [l for l in first if l.startswith('pfw init 100 ')]
        if [l.split()[3] for l in inits] != ['5007', '5003', '5002', '5001']:
            failures.append('init blobs: %s' % inits)
        toc = ' '.join(l for l in first if l.startswith('pfw text 5001 '))
        for event in ('Slide 1', 'Budget.ppt'):
            if event not in toc:
                failures.append('the table of contents lacks %r: %s' % (event, toc))
        if 'pfw conn 3002' not in first or any(l.startswith('pfw error') for l in first):
            failures.append('the playable container did not open cleanly: %s' % first)

        for name, data in (('kept', kept), ('2.0', with_version(kept, 0x20000))):
            got = run(probe, feeder, engine, place(name + '.svk', data))
            if 'pfw error 158' not in got or 'pfw conn 3003' not in got or any(
                    l.startswith('pfw init') for l in got):
                failures.append('version %s: %s' % (name, got))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
