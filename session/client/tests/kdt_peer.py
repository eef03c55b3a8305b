#!/usr/bin/env python3
"""Fake meeting controller (KDT) for the client session tests: Python's
http.server, plain or over TLS, answering every GET from a script file.

Usage: kdt_peer.py ANSWER_FILE [--bind ADDR PORT] [--tls CERT KEY]
Prints its port, then per request "GET <request target, byte for byte>" and
"redir <X-TRV-Redirection-Address value or ->".
The answer file's first line picks the answer: a status number (the rest
of the file is the body), "silence" (never answers) or "raw" (the rest of
the file is sent as it is, without any status line).
"""
import http.server
import socket
import ssl
import sys
import threading
import time

args = sys.argv[1:]
answer_file = args.pop(0)
bind = ('127.0.0.1', 0)
cert = None
while args:
    opt = args.pop(0)
    if opt == '--bind':
        bind = (args.pop(0), int(args.pop(0)))
    elif opt == '--tls':
        cert = (args.pop(0), args.pop(0))


log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *a):
        pass

    def do_GET(self):
        # Requests are served on threads of their own: each one's lines go
        # out whole, never interleaved with another's.
        with log_lock:
            sys.stdout.write('GET %s\nredir %s\n' % (self.path, self.headers.get('X-TRV-Redirection-Address') or '-'))
            sys.stdout.flush()
        with open(answer_file, 'rb') as f:
            first, _, body = f.read().partition(b'\n')
        first = first.strip().decode()
        if first == 'silence':
            time.sleep(3600)
            return
        if first == 'raw':
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_response(int(first), 'Answer')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Connection', 'close')
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(bind, Handler)
if cert:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert[0], cert[1])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
