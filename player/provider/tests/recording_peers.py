"""The fake recording server as the shipped libfeeder meets it online, for
tests that join it: a private user and network namespace (the library's
session asks the KDT on port 443 and, with encryption type 2, takes TLS
links to port 443 of the MCS), a test authority made with the openssl
command line and trusted through the toolkit's "CaFile" setting, the fake
KDT on 127.0.0.1:443 and the fake MCS with the recording-server module on
127.0.0.2 (TLS on 443), serving the files of one meeting container.
"""
import fcntl
import os
import socket
import struct
import subprocess
import sys
import time


def enter_namespace():
    """Runs this script again inside a user and network namespace of its own,
    with its loopback up."""
    if os.environ.get('FEEDER_ONLINE_NS') != '1':
        env = dict(os.environ, FEEDER_ONLINE_NS='1')
        os.execvpe('unshare', ['unshare', '--user', '--map-root-user', '--net', sys.executable] + sys.argv, env)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    flags = struct.unpack('16sH', fcntl.ioctl(s, 0x8913, struct.pack('16sH', b'lo', 0)))[1]
    fcntl.ioctl(s, 0x8914, struct.pack('16sH', b'lo', flags | 1))
    s.close()


def playable(svk):
    """The container with its conference file at version 0x10000, the one
    the provider joins."""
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


class RecordingPeers:
    """The KDT and the MCS with its recording server on the container at
    `container`, their work files in `tmp`; `trust(home)` writes the
    toolkit setting that trusts the test authority into home/conf."""

    def __init__(self, tmp, container, kdt_peer, mcs_peer, server):
        self.tmp = tmp
        self.procs = []
        subprocess.run(
            'set -e; cd "%s"; ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";'
            'openssl req -x509 $ec -keyout ca.key -out ca.pem -days 2 -subj "/CN=Feeder Test CA"'
            ' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign;'
            'openssl req $ec -keyout server.key -out server.csr -subj /CN=localhost;'
            'printf "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.2\\n" > san.ext;'
            'openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial 7 -days 2'
            ' -extfile san.ext -out server.pem' % tmp,
            shell=True, check=True, capture_output=True)
        cert, key = os.path.join(tmp, 'server.pem'), os.path.join(tmp, 'server.key')
        cmd_dir = os.path.join(tmp, 'mcs')
        os.makedirs(cmd_dir)
        with open(os.path.join(cmd_dir, 'cmd'), 'w') as f:
            f.write('bind 0\nkeepalive on\nrec load %s\n' % container)
        self.mcs_out = os.path.join(tmp, 'mcs.out')
        self.procs.append(subprocess.Popen(
            [sys.executable, mcs_peer, cmd_dir, '--app', server, '--bind', '127.0.0.2', '--tls', '127.0.0.2', '443',
             cert, key], stdout=open(self.mcs_out, 'w'), stderr=subprocess.DEVNULL))
        mcs_port = first_line(self.mcs_out)
        answer = os.path.join(tmp, 'answer')
        with open(answer, 'w') as f:
            f.write('200\nhttp://127.0.0.2:%s/mcs?sequenceid=42' % mcs_port)
        self.kdt_out = os.path.join(tmp, 'kdt.out')
        self.procs.append(subprocess.Popen(
            [sys.executable, kdt_peer, answer, '--bind', '127.0.0.1', '443', '--tls', cert, key],
            stdout=open(self.kdt_out, 'w'), stderr=subprocess.DEVNULL))
        self.kdt_port = first_line(self.kdt_out)

    def trust(self, home):
        os.makedirs(os.path.join(home, 'conf'), exist_ok=True)
        with open(os.path.join(home, 'conf', 'torva.cfg'), 'a') as f:
            f.write('[Tls]\nCaFile=%s\n' % os.path.join(self.tmp, 'ca.pem'))

    def ticket_asked(self):
        with open(self.kdt_out) as f:
            return 'GET /' in f.read()

    def mcs_lines(self):
        with open(self.mcs_out) as f:
            return f.read().splitlines()

    def stop(self):
        for p in self.procs:
            p.kill()
            p.wait()
        self.procs = []
