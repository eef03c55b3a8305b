#!/usr/bin/env python3
"""The shipped libfeeder online, as the engine loads it (feeder_online),
against the fake recording server on 127.0.0.1: the fake KDT answers the
ticket request over HTTPS (a test authority made with the openssl command
line, trusted through the toolkit's "CaFile" setting), the fake MCS takes
the playback join and the bind and its recording-server module serves the
meeting container (conference file set to version 0x10000). The provider
joins with encryption type 2, as the engine does, so its links go over TLS
to port 443 of the MCS, and the library's session asks the KDT on port 443:
the test runs in a user and network namespace of its own (unshare), the KDT
on 127.0.0.1:443 and the MCS on 127.0.0.2 (TLS on 443). The join, the init data, one completion per download, the cache
equal to the container's files, and the leave removing the cache.

usage: feeder_online_test.py <feeder_online> <libfeeder.so> <kdt_peer.py>
                             <mcs_peer.py> <recording_server.py> <meeting.svk>
"""
import os
import struct
import subprocess
import sys
import tempfile

from recording_peers import RecordingPeers, enter_namespace, playable

TAGS = {0x112: (100, 2), 0x10e: (20, 4), 0x10f: (20, 1), 0x110: (21, 4), 0x111: (21, 1),
        0x114: (6, 4), 0x115: (6, 1)}


def files_of(svk):
    """The container's files under the names the server lists them by."""
    out = {}
    count = struct.unpack_from('<I', svk, 16)[0]
    for n in range(count):
        tag, _, seq, length, _, offset = struct.unpack_from('<HHIIII', svk, 24 + 32 * n)
        if tag in TAGS:
            dtype, ftype = TAGS[tag]
            fid = 100 if dtype == 100 else seq * 1000 + dtype
            out['f%d_%d.dat' % (fid, ftype)] = svk[offset:offset + length]
    return out


def main():
    enter_namespace()
    prog, feeder, kdt_peer, mcs_peer, server, fixture = sys.argv[1:7]
    with open(fixture, 'rb') as f:
        svk = playable(f.read())
    files = files_of(svk)
    peers = None
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        try:
            container = os.path.join(tmp, 'meeting.svk')
            with open(container, 'wb') as f:
                f.write(svk)
            peers = RecordingPeers(tmp, container, kdt_peer, mcs_peer, server)
            home = os.path.join(tmp, 'home')
            peers.trust(home)

            run = os.path.join(tmp, 'run')
            os.makedirs(run)
            env = dict(os.environ, TORVA_VDQ_HOME=home)
            # Encryption type 2, as the engine joins: the links go over TLS.
            proc = subprocess.Popen([prog, feeder, peers.kdt_port, '2', '46', '20:20', '21:21'], cwd=run, env=env,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            lines = []
            for line in proc.stdout:
                lines.append(line.strip())
                if line.strip() == 'downloaded':
                    break
            cache = os.path.join(run, '46')
            for name, data in sorted(files.items()):
                path = os.path.join(cache, name)
                got = open(path, 'rb').read() if os.path.exists(path) else None
                if got != data:
                    failures.append('cache %s: %s bytes, want %d' % (name, None if got is None else len(got),
                                                                      len(data)))
            try:
                proc.stdin.write('\n')
                proc.stdin.close()
            except BrokenPipeError:
                pass
            lines += [line.strip() for line in proc.stdout]
            rc = proc.wait(timeout=60)
            for want in ('join 0', 'init done', 'notify 1', 'notify 2', 'downloaded', 'left'):
                if lines.count(want) != 1:
                    failures.append('"%s" %d times' % (want, lines.count(want)))
            if rc != 0 or [l for l in lines if l.startswith('status ')]:
                failures.append('exit %d' % rc)
            if os.path.exists(cache):
                failures.append('the cache stayed')
            if not peers.ticket_asked():
                failures.append('no ticket request reached the KDT')
            mcs_lines = peers.mcs_lines()
            if 'conn tls' not in mcs_lines or 'conn tcp' in mcs_lines:
                failures.append('the links did not all go over TLS')
            if failures:
                failures.append('provider said: %s' % lines)
        finally:
            if peers:
                peers.stop()
    if failures:
        raise SystemExit('\n'.join(failures))
    print('ok')


main()
