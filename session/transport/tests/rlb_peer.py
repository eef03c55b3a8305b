#!/usr/bin/env python3
"""Reference server of the reliable package connection protocol.

Speaks the protocol's packets (big-endian: connect request 1 and response 2
of 8 bytes, disconnect 3 of 3, keep-alive 4 of 5, data 6 with the ACK field
and a 32-bit length) over TCP or TLS, hands out channel numbers, counts the
data-packet bytes it receives and sends that count back as ACK, keeps what it
sent until the client acknowledges it, and resumes a channel when a client
comes back with its number and receive position.

Every data message is echoed in a packet of its own. A message starts with
a 4-byte index; the server checks that the indexes of a channel arrive once
and in order.

Usage: rlb_peer.py tcp|tls [cert key] [--expect N]
Prints the port, then one line per event: "new C", "resume C ACK SERVERACK",
"disconnect C REASON", "order-error C GOT WANT", "got C N" when N messages
of channel C arrived.
"""
import socket
import ssl
import struct
import sys
import threading

args = sys.argv[1:]
mode = args.pop(0)
ctx = None
if mode == 'tls':
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.pop(0), args.pop(0))
expect = 0
if args and args[0] == '--expect':
    expect = int(args[1])

out_lock = threading.Lock()


def say(text):
    with out_lock:
        print(text, flush=True)


class Channel:
    def __init__(self, number):
        self.number = number
        self.lock = threading.Lock()
        self.received = 0       # data-packet bytes received: the ACK we send
        self.sent = 0           # data-packet bytes sent
        self.unacked = []       # (end count, packet) not yet acknowledged
        self.next_index = 0
        self.messages = 0
        self.conn = None

    def ack(self, count):
        while self.unacked and self.unacked[0][0] <= count:
            self.unacked.pop(0)


channels = {}
channels_lock = threading.Lock()


def send(conn, data):
    try:
        conn.sendall(data)
    except OSError:
        pass  # the link is gone; the client resumes


def serve(raw):
    conn = raw
    if ctx:
        try:
            conn = ctx.wrap_socket(raw, server_side=True)
        except (OSError, ssl.SSLError):
            raw.close()
            return
    chan = None
    buf = bytearray()
    pos = 0
    try:
        while True:
            data = conn.recv(262144)
            if not data:
                break
            buf += data
            while True:
                avail = len(buf) - pos
                if avail < 1:
                    break
                kind = buf[pos]
                if kind in (1, 2):
                    if avail < 8:
                        break
                    ack, tag, ctype = struct.unpack_from('>IHB', buf, pos + 1)
                    pos += 8
                    if kind != 1:
                        say('unexpected %d' % kind)
                        return
                    with channels_lock:
                        if tag and tag in channels:
                            chan = channels[tag]
                            resumed = True
                        else:
                            chan = Channel(len(channels) + 1)
                            channels[chan.number] = chan
                            resumed = False
                    with chan.lock:
                        chan.conn = conn
                        chan.ack(ack)
                        send(conn, struct.pack('>BIHB', 2, chan.received, chan.number, ctype))
                        if resumed:
                            say('resume %d %d %d' % (chan.number, ack, chan.received))
                            for _, packet in chan.unacked:
                                send(conn, packet)
                        else:
                            say('new %d' % chan.number)
                elif kind == 3:
                    if avail < 3:
                        break
                    (reason,) = struct.unpack_from('>H', buf, pos + 1)
                    pos += 3
                    say('disconnect %d %d' % (chan.number if chan else 0, reason))
                    return
                elif kind == 4:
                    if avail < 5:
                        break
                    (ack,) = struct.unpack_from('>I', buf, pos + 1)
                    pos += 5
                    if chan:
                        with chan.lock:
                            chan.ack(ack)
                elif kind in (5, 6):
                    if avail < 9:
                        break
                    ack, length = struct.unpack_from('>II', buf, pos + 1)
                    if avail < 9 + length:
                        break
                    payload = bytes(buf[pos + 9:pos + 9 + length])
                    pos += 9 + length
                    with chan.lock:
                        if chan.conn is not conn:
                            return  # a resumed channel counts its new link only
                        chan.ack(ack)
                        chan.received += 9 + length
                        if len(payload) >= 4:
                            (index,) = struct.unpack_from('>I', payload)
                            if index != chan.next_index:
                                say('order-error %d %d %d' % (chan.number, index, chan.next_index))
                            chan.next_index = index + 1
                        chan.messages += 1
                        packet = struct.pack('>BII', 6, chan.received, length) + payload
                        chan.sent += len(packet)
                        chan.unacked.append((chan.sent, packet))
                        send(conn, packet)
                        if expect and chan.messages == expect:
                            say('got %d %d' % (chan.number, chan.messages))
                else:
                    say('bad-type %d' % kind)
                    return
            if pos > 1 << 20:
                del buf[:pos]
                pos = 0
    except (OSError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', 0))
listener.listen(16)
say(str(listener.getsockname()[1]))
while True:
    client, _ = listener.accept()
    threading.Thread(target=serve, args=(client,), daemon=True).start()
