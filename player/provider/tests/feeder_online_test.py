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
import fcntl
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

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


def playable(svk):
    b = bytearray(svk)
    count = struct.unpack_from('<I', b, 16)[0]
    for n in range(count):
        tag, kind, _, _, _, offset = struct.unpack_from('<HHIIII', b, 24 + 32 * n)
        if kind == 7 and tag == 0x112:
            struct.pack_into('<I', b, offset + 8, 0x10000)
    return bytes(b)


def first_line(path, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        try:
            with open(path) as f:
                line = f.readline()
            if line.endswith('\n'):
                return line.strip()
        except OSError:
            pass
        time.sleep(0.05)
    raise SystemExit('no port from %s' % path)


def enter_namespace():
    """Runs this script again inside a user and network namespace, with its
    loopback up."""
    if os.environ.get('FEEDER_ONLINE_NS') != '1':
        env = dict(os.environ, FEEDER_ONLINE_NS='1')
        os.execvpe('unshare', ['unshare', '--user', '--map-root-user', '--net', sys.executable] + sys.argv, env)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    flags = struct.unpack('16sH', fcntl.ioctl(s, 0x8913, struct.pack('16sH', b'lo', 0)))[1]
    fcntl.ioctl(s, 0x8914, struct.pack('16sH', b'lo', flags | 1))
    s.close()


def main():
    enter_namespace()
    prog, feeder, kdt_peer, mcs_peer, server, fixture = sys.argv[1:7]
    with open(fixture, 'rb') as f:
        svk = playable(f.read())
    files = files_of(svk)
    peers = []
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        try:
            subprocess.run(
                'set -e; cd "%s"; ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";'
                'openssl req -x509 $ec -keyout ca.key -out ca.pem -days 2 -subj "/CN=Feeder Test CA"'
                ' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign;'
                'openssl req $ec -keyout server.key -out server.csr -subj /CN=localhost;'
                'printf "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.2\\n" > san.ext;'
                'openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial 7 -days 2'
                ' -extfile san.ext -out server.pem' % tmp,
                shell=True, check=True, capture_output=True)
            home = os.path.join(tmp, 'home')
            os.makedirs(os.path.join(home, 'conf'))
            with open(os.path.join(home, 'conf', 'torva.cfg'), 'w') as f:
                f.write('[Tls]\nCaFile=%s\n' % os.path.join(tmp, 'ca.pem'))
            container = os.path.join(tmp, 'meeting.svk')
            with open(container, 'wb') as f:
                f.write(svk)

            cmd_dir = os.path.join(tmp, 'mcs')
            os.makedirs(cmd_dir)
            with open(os.path.join(cmd_dir, 'cmd'), 'w') as f:
                f.write('bind 0\nkeepalive on\nrec load %s\n' % container)
            mcs_out = os.path.join(tmp, 'mcs.out')
            peers.append(subprocess.Popen(
                [sys.executable, mcs_peer, cmd_dir, '--app', server, '--bind', '127.0.0.2',
                 '--tls', '127.0.0.2', '443', os.path.join(tmp, 'server.pem'), os.path.join(tmp, 'server.key')],
                stdout=open(mcs_out, 'w'), stderr=subprocess.DEVNULL))
            mcs_port = first_line(mcs_out)
            answer = os.path.join(tmp, 'answer')
            with open(answer, 'w') as f:
                f.write('200\nhttp://127.0.0.2:%s/mcs?sequenceid=42' % mcs_port)
            kdt_out = os.path.join(tmp, 'kdt.out')
            peers.append(subprocess.Popen(
                [sys.executable, kdt_peer, answer, '--bind', '127.0.0.1', '443', '--tls',
                 os.path.join(tmp, 'server.pem'), os.path.join(tmp, 'server.key')],
                stdout=open(kdt_out, 'w'), stderr=subprocess.DEVNULL))
            kdt_port = first_line(kdt_out)

            run = os.path.join(tmp, 'run')
            os.makedirs(run)
            env = dict(os.environ, TORVA_VDQ_HOME=home)
            # Encryption type 2, as the engine joins: the links go over TLS.
            proc = subprocess.Popen([prog, feeder, kdt_port, '2', '46', '20:20', '21:21'], cwd=run, env=env,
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
            with open(kdt_out) as f:
                if 'GET /' not in f.read():
                    failures.append('no ticket request reached the KDT')
            with open(mcs_out) as f:
                mcs_lines = f.read().splitlines()
            if 'conn tls' not in mcs_lines or 'conn tcp' in mcs_lines:
                failures.append('the links did not all go over TLS')
            if failures:
                failures.append('provider said: %s' % lines)
        finally:
            for p in peers:
                p.kill()
                p.wait()
    if failures:
        raise SystemExit('\n'.join(failures))
    print('ok')


main()
