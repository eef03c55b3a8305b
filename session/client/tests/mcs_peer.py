#!/usr/bin/env python3
"""Fake media conferencing server (MCS) for the client session tests.

Speaks the reliable package connection framing of the transport tests'
reference peer (connect request 1 / response 2 of 8 bytes, disconnect 3,
keep-alive 4, data 6 with ACK and a 32-bit length, all big-endian) over a
plain TCP listener and, when given, a TLS listener. A connection that opens
with "GET /" is read up to its empty line first (the SSL gateway preamble).
Every data message is one session PDU, decoded here with struct only.

Usage: mcs_peer.py DIR [--tls ADDR PORT CERT KEY] [--bind TCPADDR]
Prints the TCP port (and "tls PORT" with --tls), then one line per event:
  "conn tcp|tls", "preamble HEX", "pdu KIND TYPE HEX", "join SEQ TYPE",
  "closed KIND".
Commands are lines appended to DIR/cmd, read as they arrive:
  "join RET SESS USER [SEQDELTA]"  answer for the next join requests
                                  (default: 0 1000+seq 2000+seq 0);
                                  "join -" leaves them unanswered
  "mode accept|refuse|stall|garbage|drop|bye"  how new and open connections
                                  go (bye: a disconnect message on each,
                                  byedata: on each bound data connection)
  "send HEX"                       one PDU to every open connection
  "bind RET|none"                  answer the next bind requests (none by default)
  "senddata HEX"                   one PDU to every bound data connection
  "version N"                      the server version of the next join answers
                                  (default 0x03080200, which takes multi-TCP)
  "keepalive on|off"               answer keep-alives with one (off by default)
  "quiet on|off"                   media PDUs print no lines (a test that
                                  floods media need not read them all)
  "relay off|echo|others"          media PDUs (72, 80, 201, 209) on a bound
                                  data connection go back on it, or to
                                  every other bound one; a voice PDU gets
                                  the 4-byte RR value a server inserts
A bind request (type 21 or 210) prints "bind USER SESS CONF", an extended one
(type 210) first "bindex USER SESS CONF APPTYPE FEATURES"; after a "bind" command either
is answered with a bind response (type 22) of the same ids. Each PDU on a
bound connection also prints "on APPTYPE TYPE".
With "--app FILE" the Python file FILE is loaded as a module: its
attach(peer) gets this module (conns, conns_lock, say, state), its
on_pdu(conn, payload) sees every received PDU the peer does not answer
(True when it took it), and its command(words) every command line the peer
does not know.
"""
import os
import socket
import ssl
import struct
import sys
import threading
import time

out_lock = threading.Lock()


def say(text):
    with out_lock:
        print(text, flush=True)


args = sys.argv[1:]
cmd_dir = args.pop(0)
tls = None
host = '127.0.0.1'
app_path = None
while args:
    opt = args.pop(0)
    if opt == '--tls':
        tls = (args[0], int(args[1]), args[2], args[3])
        del args[:4]
    elif opt == '--bind':
        host = args.pop(0)
    elif opt == '--app':
        app_path = args.pop(0)

state = {'join': (0, None, None, 0), 'mode': 'accept', 'bind': None, 'version': 0x03080200,
         'relay': 'off', 'keepalive': False, 'quiet': 'off'}
MEDIA_TYPES = (72, 80, 201, 209)
conns = []
conns_lock = threading.Lock()


class Conn:
    def __init__(self, sock, kind):
        self.sock = sock
        self.kind = kind
        self.received = 0
        self.bound = False
        self.app = 0
        self.lock = threading.Lock()

    def send_pdu(self, payload):
        with self.lock:
            packet = struct.pack('>BII', 6, self.received, len(payload)) + payload
            try:
                self.sock.sendall(packet)
            except OSError:
                pass


def join_answer(pdu):
    t = pdu[0]
    try:
        if t == 205:
            pos = 13
            pos += 8
            for _ in range(2):
                (n,) = struct.unpack_from('>H', pdu, pos)
                pos += 2 + n
            pos += 2
        elif t == 49:
            pos = 1
        else:
            return None
        enc, stype, seq = struct.unpack_from('>BBH', pdu, pos)
        pos += 4
        (n,) = struct.unpack_from('>H', pdu, pos)
        pos += 2 + n
        (create,) = struct.unpack_from('>I', pdu, pos)
    except struct.error:
        say('bad-join %s' % pdu.hex())
        return None
    say('join %d %d' % (create, stype))
    if state['join'] is None:
        return None
    ret, sess, user, delta = state['join']
    sess = 1000 + create if sess is None else sess
    user = 2000 + create if user is None else user
    return struct.pack('>BiIIBIHII', 12, ret, sess, user, stype, 77, udp_port, create + delta, state['version'])


def bind_answer(conn, pdu):
    if len(pdu) < 13:
        say('bad-bind %s' % pdu.hex())
        return None
    user, sess, conf = struct.unpack_from('>III', pdu, 1)
    if pdu[0] == 210 and len(pdu) >= 25:
        app, ver, feat = struct.unpack_from('>III', pdu, 13)
        say('bindex %d %d %d %d %d' % (user, sess, conf, app, feat))
    say('bind %d %d %d' % (user, sess, conf))
    if state['bind'] is None:
        return None
    conn.bound = state['bind'] == 0
    if pdu[0] == 210 and len(pdu) >= 17:
        (conn.app,) = struct.unpack_from('>I', pdu, 13)
    return struct.pack('>BiIII', 22, state['bind'], user, sess, conf)


def relay(conn, payload):
    if payload[0] == 72 and len(payload) >= 19:
        payload = payload[:19] + struct.pack('>I', 0) + payload[19:]
    if state['relay'] == 'echo':
        targets = [conn]
    else:
        with conns_lock:
            targets = [c for c in conns if c.bound and c is not conn]
    for c in targets:
        c.send_pdu(payload)


def serve(sock, kind):
    if state['mode'] == 'refuse':
        sock.close()
        return
    if kind == 'tls':
        try:
            sock = tls_ctx.wrap_socket(sock, server_side=True)
        except (OSError, ssl.SSLError):
            say('tls-failed')
            return
    say('conn %s' % kind)
    conn = Conn(sock, kind)
    with conns_lock:
        conns.append(conn)
    buf = bytearray()
    checked = False
    try:
        while True:
            data = sock.recv(65536)
            if not data:
                break
            if state['mode'] == 'stall':
                continue
            buf += data
            if not checked:
                if len(buf) < 5:
                    continue
                if bytes(buf[:5]) == b'GET /':
                    end = buf.find(b'\r\n\r\n')
                    if end < 0:
                        continue
                    say('preamble %s' % bytes(buf[:end + 4]).hex())
                    del buf[:end + 4]
                checked = True
            while buf:
                kind_byte = buf[0]
                if kind_byte in (1, 2):
                    if len(buf) < 8:
                        break
                    ack, tag, ctype = struct.unpack_from('>IHB', buf, 1)
                    del buf[:8]
                    if state['mode'] == 'garbage':
                        sock.sendall(b'\xff' * 64)
                        continue
                    sock.sendall(struct.pack('>BIHB', 2, 0, 1, ctype))
                elif kind_byte == 3:
                    if len(buf) < 3:
                        break
                    del buf[:3]
                    raise OSError
                elif kind_byte == 4:
                    if len(buf) < 5:
                        break
                    del buf[:5]
                    if state['keepalive']:
                        with conn.lock:
                            sock.sendall(struct.pack('>BI', 4, conn.received))
                elif kind_byte in (5, 6):
                    if len(buf) < 9:
                        break
                    ack, length = struct.unpack_from('>II', buf, 1)
                    if len(buf) < 9 + length:
                        break
                    payload = bytes(buf[9:9 + length])
                    del buf[:9 + length]
                    with conn.lock:
                        conn.received += 9 + length
                    quiet = state['quiet'] == 'on' and payload and payload[0] in MEDIA_TYPES
                    if not quiet:
                        say('pdu %s %d %s' % (kind, payload[0] if payload else -1, payload.hex()))
                    if conn.bound and payload:
                        if not quiet:
                            say('on %d %d' % (conn.app, payload[0]))
                        if payload[0] in MEDIA_TYPES and state['relay'] != 'off':
                            relay(conn, payload)
                            continue
                    if payload and payload[0] in (21, 210):
                        answer = bind_answer(conn, payload)
                    elif app and payload and app.on_pdu(conn, payload):
                        answer = None
                    else:
                        answer = join_answer(payload) if payload else None
                    if answer:
                        conn.send_pdu(answer)
                else:
                    say('bad-type %d' % kind_byte)
                    raise OSError
    except (OSError, ssl.SSLError):
        pass
    finally:
        with conns_lock:
            if conn in conns:
                conns.remove(conn)
        try:
            sock.close()
        except OSError:
            pass
        say('closed %s' % kind)


def listen(sock, kind):
    while True:
        client, _ = sock.accept()
        threading.Thread(target=serve, args=(client, kind), daemon=True).start()


def commands():
    path = os.path.join(cmd_dir, 'cmd')
    done = 0
    while True:
        try:
            with open(path) as f:
                lines = f.read().split('\n')
        except OSError:
            lines = []
        complete = lines[:-1]
        for line in complete[done:]:
            words = line.split()
            if not words:
                continue
            if words[0] == 'join' and words[1:] == ['-']:
                state['join'] = None
            elif words[0] == 'join':
                vals = [int(w) for w in words[1:]] + [None] * 4
                state['join'] = (vals[0], vals[1], vals[2], vals[3] or 0)
            elif words[0] == 'mode':
                state['mode'] = words[1]
                if words[1] in ('bye', 'byedata'):
                    with conns_lock:
                        for c in conns:
                            if words[1] == 'byedata' and not c.bound:
                                continue
                            with c.lock:
                                try:
                                    c.sock.sendall(struct.pack('>BH', 3, 0))
                                except OSError:
                                    pass
                    state['mode'] = 'accept'
                if words[1] == 'drop':
                    with conns_lock:
                        for c in conns:
                            try:
                                c.sock.shutdown(socket.SHUT_RDWR)
                            except OSError:
                                pass
                    state['mode'] = 'accept'
            elif words[0] == 'quiet':
                state['quiet'] = words[1]
            elif words[0] == 'relay':
                state['relay'] = words[1]
            elif words[0] == 'bind':
                state['bind'] = None if words[1] == 'none' else int(words[1])
            elif words[0] == 'version':
                state['version'] = int(words[1], 0)
            elif words[0] == 'keepalive':
                state['keepalive'] = words[1] == 'on'
            elif words[0] == 'senddata':
                with conns_lock:
                    targets = [c for c in conns if c.bound]
                for c in targets:
                    c.send_pdu(bytes.fromhex(words[1]))
            elif words[0] == 'send':
                with conns_lock:
                    targets = list(conns)
                for c in targets:
                    c.send_pdu(bytes.fromhex(words[1]))
            elif app:
                app.command(words)
            say('done %s' % words[0])
        # The file is rewritten whole: a read that caught it cut short must
        # not make the lines after it run twice.
        done = max(done, len(complete))
        time.sleep(0.01)


# The data port of the join answers: a UDP socket that takes and drops what
# comes, so a data link's UDP candidate waits rather than being refused.
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind((host, 0))
udp_port = udp.getsockname()[1]


def drain_udp():
    while True:
        try:
            udp.recv(65536)
        except OSError:
            return


threading.Thread(target=drain_udp, daemon=True).start()
app = None
if app_path:
    import importlib.util
    spec = importlib.util.spec_from_file_location('mcs_app', app_path)
    app = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(app)
    app.attach(sys.modules[__name__])
tcp = socket.socket()
tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
tcp.bind((host, 0))
tcp.listen(16)
tls_ctx = None
if tls:
    tls_ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls_ctx.load_cert_chain(tls[2], tls[3])
    tls_sock = socket.socket()
    tls_sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    tls_sock.bind((tls[0], tls[1]))
    tls_sock.listen(16)
    threading.Thread(target=listen, args=(tls_sock, 'tls'), daemon=True).start()
threading.Thread(target=commands, daemon=True).start()
say(str(tcp.getsockname()[1]))
if tls:
    say('tls %d' % tls_sock.getsockname()[1])
listen(tcp, 'tcp')
