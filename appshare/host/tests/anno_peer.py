#!/usr/bin/env python3
"""A stand-in for the annotation helper written apart from the module: it
connects to the module's port, sends the messages its script names, and
prints every message the module sends as one line "type length value size"
(followed by " object ID" when its object id is not 0).

Usage: anno_peer.py PORT STEP...
Steps: hello WINDOW (message 200), stroke N (a stroke of N points whose
count field says N), stroke-lying N (count N, one point of data), short L
(a message of L bytes whose length field says L), second (a second
connection, printing "second refused" or "second accepted"), wait TYPE
(read until a message of that type came), quit (message 300), read (read
until the module closes or 0.5 s pass quietly).
"""
import socket
import struct
import sys
import time

HEAD = struct.Struct('<IIII5B')


def message(kind, object_id=0, value=0, pen=(0, 3, 255, 0, 0), data=b''):
    return HEAD.pack(HEAD.size + len(data), kind, object_id, value, *pen) + data


class Reader:
    def __init__(self, sock):
        self.sock = sock
        self.buf = b''

    def next(self, timeout):
        end = time.monotonic() + timeout
        while True:
            if len(self.buf) >= 4:
                length = struct.unpack_from('<I', self.buf)[0]
                if length < HEAD.size:
                    raise SystemExit('length %d below the head' % length)
                if len(self.buf) >= length:
                    one, self.buf = self.buf[:length], self.buf[length:]
                    _, kind, object_id, value = struct.unpack_from('<IIII', one)
                    line = '%d %d %d %d' % (kind, length, value, len(one) - HEAD.size)
                    if object_id:
                        line += ' object %d' % object_id
                    print(line, flush=True)
                    return kind, one
            left = end - time.monotonic()
            if left <= 0:
                return None, None
            self.sock.settimeout(left)
            try:
                got = self.sock.recv(65536)
            except socket.timeout:
                return None, None
            if not got:
                return None, None
            self.buf += got


def main():
    port = int(sys.argv[1])
    steps = sys.argv[2:]
    sock = socket.create_connection(('127.0.0.1', port))
    reader = Reader(sock)
    i = 0
    while i < len(steps):
        step = steps[i]
        arg = steps[i + 1] if i + 1 < len(steps) else '0'
        if step == 'hello':
            sock.sendall(message(200, value=int(arg)))
            i += 2
        elif step == 'stroke':
            n = int(arg)
            points = b''.join(struct.pack('<hh', 10 * k, 20 + k) for k in range(n))
            sock.sendall(message(202, object_id=77, value=n, data=points))
            i += 2
        elif step == 'stroke-lying':
            sock.sendall(message(202, object_id=78, value=int(arg), data=struct.pack('<hh', 1, 2)))
            i += 2
        elif step == 'short':
            length = int(arg)
            sock.sendall(struct.pack('<I', length) + bytes(max(1, length - 4)))
            i += 2
        elif step == 'length':
            # A length field alone, with a few bytes of what it announces.
            sock.sendall(struct.pack('<I', int(arg)) + bytes(8))
            i += 2
        elif step == 'second':
            try:
                extra = socket.create_connection(('127.0.0.1', port), timeout=2)
                extra.close()
                print('second accepted', flush=True)
            except OSError:
                print('second refused', flush=True)
            i += 1
        elif step == 'wait':
            kind = int(arg)
            while True:
                got, _ = reader.next(5)
                if got is None:
                    raise SystemExit('no message %d' % kind)
                if got == kind:
                    break
            i += 2
        elif step == 'send':
            sock.sendall(message(int(arg)))
            i += 2
        elif step == 'quit':
            sock.sendall(message(300))
            i += 1
        elif step == 'read':
            while reader.next(0.5)[0] is not None:
                pass
            i += 1
        else:
            raise SystemExit('unknown step ' + step)
    sock.close()


if __name__ == '__main__':
    main()
