#!/usr/bin/python3
"""Scripted peers of the streaming session on 127.0.0.1: an SSM server, a
streaming server speaking RTSP over TCP and through an HTTP tunnel, its UDP
media and RTCP ports. What the client sends is printed line by line; the
first line names the ports, the last of them a UDP port that answers
"QUIET" with whether the peer is quiet: every byte and connection the client
sent taken and the peer's answer to it given (what the hostile answers send
for ever does not count; the line names the client's ports of those
connections), so that a test clock can move on only while the peer has
nothing under way.

usage: streaming_peer.py SSM_ANSWERS RTSP_MODE [CERT KEY]
  SSM_ANSWERS  comma list, one per SSM request: 200, split200, 404, 600,
               600bad (600 without an address),
               badaddr, gw0 (a gateway with port 0), close200 (no length),
               tunnel (a streaming server whose TCP port refuses),
               gwdead (a gateway nobody answers), gwtls (the TLS tunnel as gateway),
               ext:PORT/PATH (a streaming server elsewhere),
               silent (never answers), trickle (one byte a second of
               an answer), continue (100 Continue, five a second, for
               ever), huge (200 with 10 GB of body without a length,
               as fast as the client takes it)
  CERT KEY     a TLS tunnel listener as well, the fifth port printed
  RTSP_MODE    udp        SETUP over UDP answered, datagrams after the announce
               silentudp  SETUP over UDP answered, no datagram; TCP then works
               lateudp    silentudp, and a 40-byte datagram to the UDP path
                          when its TEARDOWN comes
               refuse     501 to DESCRIBE
               tcponly    461 to a UDP SETUP, interleaved media over TCP
               frames     tcponly, then a binary RTCP frame and media in one send
               down, cancel, close  tcponly, then that RTCP command after the media
               stream     udp, with a datagram every 2 ms until stopped
               silent, hugelen, barelf, http
                          OPTIONS never answered, answered with a body
                          that never ends, with bare LF lines, or as HTTP
               textav     a presentation with video and audio whose SETUP
                          must name a stream (404 for the presentation),
                          a text session id that PLAY must carry back
               bigframe   tcponly, media of a 612-byte frame and five more
                          in one send
               dropplay   tcponly, the connection closed after the media
               noecho     tcponly, keep-alive pings not echoed
               closedescribe  OPTIONS answered, the connection closed at
                          DESCRIBE
               nodata     tcponly, PLAY answered, no media ever
               split      tcponly, each answer sent in two parts 0.1 s
                          apart, cut inside its first line
               halfframe  nodata, with the first 14 bytes of a 260-byte
                          frame after the first PLAY answer, and nothing
                          more on that connection
"""
import base64
import select
import socket
import ssl
import sys
import threading
import time

SSM_ANSWERS = sys.argv[1].split(",")
MODE = sys.argv[2]
LOCK = threading.Lock()
RTP = bytes([0x80, 0x00]) + bytes(range(2, 20))

# What the peer has under way: the reactions running (each from the moment
# its input is taken), the sockets whose input is still to be taken and the
# connections of hostile answers, whose own sending never ends.
STATE = threading.Lock()
WORK = [0]
WATCHED = set()
HOSTILE = {}
# The one cut-short frame of mode halfframe went out.
HALF_FRAME = []


class Work:
    """A reaction to the client's input, from before that input is taken
    until the answer to it is given."""

    def __enter__(self):
        with STATE:
            WORK[0] += 1

    def __exit__(self, *exc):
        with STATE:
            WORK[0] -= 1


def watch(sock):
    with STATE:
        WATCHED.add(sock)


def unwatch(sock):
    with STATE:
        WATCHED.discard(sock)


def readable(sock):
    """Waits until sock has input, without taking it: until it is taken
    inside a Work, the peer counts as busy."""
    while True:
        try:
            if isinstance(sock, ssl.SSLSocket) and sock.pending():
                return True
            if select.select([sock], [], [])[0]:
                return True
        except (OSError, ValueError):
            return False


def later(delay, fn):
    """fn after delay, as part of the reaction that asks for it."""
    with STATE:
        WORK[0] += 1

    def run():
        try:
            fn()
        finally:
            with STATE:
                WORK[0] -= 1
    threading.Timer(delay, run).start()


def quiet():
    with STATE:
        socks = [s for s in WATCHED if s not in HOSTILE and s.fileno() >= 0]
        busy = WORK[0]
        ports = sorted(HOSTILE.values())
    if not busy:
        try:
            pending = any(isinstance(s, ssl.SSLSocket) and s.pending() for s in socks)
            busy = pending or bool(select.select(socks, [], [], 0)[0])
        except (OSError, ValueError):
            busy = True
    return "QUIET %d%s" % (0 if busy else 1, "".join(" %d" % p for p in ports))


def control_server():
    while True:
        data, peer = control.recvfrom(64)
        if data == b"QUIET":
            control.sendto(quiet().encode(), peer)


def say(text):
    with LOCK:
        sys.stdout.write(text + "\n")
        sys.stdout.flush()


def listen_tcp():
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    return s


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        part = conn.recv(4096)
        if not part:
            return None, b""
        data += part
    head, rest = data.split(b"\r\n\r\n", 1)
    return head.decode("latin-1"), rest


ssm = listen_tcp()
rtsp = listen_tcp()
tunnel = listen_tcp()
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(("127.0.0.1", 0))
udp_port = udp.getsockname()[1]
rtcp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    rtcp.bind(("127.0.0.1", udp_port + 1))
except OSError:
    rtcp = None


held = []


def hostile_ssm(conn, answer):
    """Answers that never end; the connection is held until the client
    leaves it."""
    held.append(conn)
    try:
        if answer == "trickle":
            for c in b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok":
                conn.sendall(bytes([c]))
                time.sleep(1)
        elif answer == "continue":
            while True:
                conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
                time.sleep(0.2)
        elif answer == "huge":
            conn.sendall(b"HTTP/1.1 200 OK\r\n\r\n")
            block = b"rtsp://" * 9362
            for _ in range(10 * 1024 ** 3 // len(block)):
                conn.sendall(block)
    except OSError:
        pass
    with STATE:
        HOSTILE.pop(conn, None)
    say("SSMCLOSE " + answer)


def ssm_server():
    n = 0
    while readable(ssm):
        with Work():
            conn, _ = ssm.accept()
            n = ssm_request(conn, n)


def ssm_request(conn, n):
    head, _ = read_head(conn)
    if head is None:
        conn.close()
        return n
    say("SSM " + head.split("\r\n")[0])
    answer = SSM_ANSWERS[min(n, len(SSM_ANSWERS) - 1)]
    n += 1
    if answer == "silent":
        held.append(conn)
        return n
    if answer in ("trickle", "continue", "huge"):
        with STATE:
            HOSTILE[conn] = conn.getpeername()[1]
        threading.Thread(target=hostile_ssm, args=(conn, answer), daemon=True).start()
        return n
    ssm_answer(conn, answer)
    return n


def ssm_answer(conn, answer):
    body = "rtsp://127.0.0.1:%d/x" % rtsp.getsockname()[1]
    status = "200 OK"
    if answer == "404":
        status, body = "404 Not Found", "no"
    elif answer == "600":
        status, body = "600 Elsewhere", "rtsp://127.0.0.1/"
    elif answer == "600bad":
        status, body = "600 Elsewhere", "nowhere"
    elif answer == "badaddr":
        body = "nothing here"
    elif answer == "gw0":
        body = "rtsp://127.0.0.1:0/&SSLGateway=127.0.0.1:%d&GLW" % tunnel.getsockname()[1]
    elif answer.startswith("ext:"):
        # Another streaming server: "ext:PORT/PATH".
        body = "rtsp://127.0.0.1:%s" % answer[4:]
    elif answer == "gwdead":
        body = "rtsp://127.0.0.1:554/&SSLGateway=127.0.0.1:1&GLW"
    elif answer == "gwtls":
        body = "rtsp://10.1.2.3:554/&SSLGateway=127.0.0.1:%d&GLW" % tls.getsockname()[1]
    elif answer == "tunnel":
        body = "rtsp://127.0.0.1:1/x"
    elif answer == "big200":
        # 70 KiB of answer after the address.
        body += " " * (70 * 1024)
    raw = body.encode()
    if answer == "close200":
        conn.sendall(b"HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n" + raw[:9])
        time.sleep(0.2)
        conn.sendall(raw[9:])
    elif answer == "split200":
        conn.sendall(("HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(raw)).encode() + raw[:9])
        time.sleep(0.3)
        conn.sendall(raw[9:])
    else:
        conn.sendall(("HTTP/1.1 %s\r\nContent-Length: %d\r\n\r\n" % (status, len(raw))).encode() + raw)
    # Closed a little later, while the next request is served.
    later(0.2, conn.close)


# Where the announcements came from, latest last.
UDP_PEERS = []


def udp_server():
    while readable(udp):
        with Work():
            data, peer = udp.recvfrom(65536)
            say("UDP " + data.hex())
            say("UDPFROM %d" % peer[1])
            if len(data) == 9:
                UDP_PEERS.append(peer)
            if MODE == "udp" and len(data) == 9:
                for i in range(3):
                    udp.sendto(RTP + bytes([i]), peer)
            if MODE == "stream" and len(data) == 9:
                threading.Thread(target=stream_to, args=(peer,), daemon=True).start()


def stream_to(peer):
    n = 0
    while True:
        udp.sendto(RTP + bytes(152) + bytes([n & 0xFF]), peer)
        n += 1
        time.sleep(0.002)


def rtcp_server():
    while rtcp and readable(rtcp):
        with Work():
            data, _ = rtcp.recvfrom(65536)
            say("RTCP " + data.hex())


def frame(channel, body):
    return b"$" + bytes([channel]) + len(body).to_bytes(2, "big") + body


class Rtsp:
    """Answers one client's requests; send() writes toward the client."""

    def __init__(self, send):
        self.send = send
        self.buf = b""

    def feed(self, data):
        self.buf += data
        while b"\r\n\r\n" in self.buf:
            head, rest = self.buf.split(b"\r\n\r\n", 1)
            length = 0
            for line in head.decode("latin-1").split("\r\n"):
                if line.lower().startswith("content-length:"):
                    length = int(line.split(":", 1)[1])
            if len(rest) < length:
                return
            self.buf = rest[length:]
            self.answer(head.decode("latin-1"))

    def answer(self, head):
        lines = head.split("\r\n")
        method = lines[0].split(" ")[0]
        url = lines[0].split(" ")[1] if len(lines[0].split(" ")) > 1 else ""
        fields = {}
        for line in lines[1:]:
            if ":" in line:
                k, v = line.split(":", 1)
                fields[k.strip().lower()] = v.strip()
        cseq = fields.get("cseq", "0")
        transport = fields.get("transport", "")
        say("RTSP %s %s%s" % (method, transport, (" PING " + fields["ping"]) if "ping" in fields else ""))
        say("RTSPURL %s %s SESSION %s" % (method, url, fields.get("session", "-")))
        if MODE == "silent" or getattr(self, "cut", False):
            return
        if MODE == "hugelen":
            self.send(("RTSP/1.0 200 OK\r\nCSeq: %s\r\nContent-Length: 4294967297\r\n\r\nxx" % cseq).encode())
            return
        if MODE == "barelf":
            self.send(("RTSP/1.0 200 OK\nCSeq: %s\n\n" % cseq).encode())
            return
        if MODE == "http":
            self.send(("HTTP/1.1 200 OK\r\nCSeq: %s\r\nContent-Length: 0\r\n\r\n" % cseq).encode())
            return
        if MODE == "closedescribe" and method == "DESCRIBE":
            raise ConnectionAbortedError()
        if MODE == "noplay" and method == "PLAY":
            return
        if "ping" in fields and MODE != "noecho":
            extra_ping = "Ping: %s\r\n" % fields["ping"]
        else:
            extra_ping = ""
        tcp_only = MODE in ("tcponly", "frames", "down", "cancel", "close", "textav", "bigframe", "dropplay",
                            "noecho", "nodata", "split", "halfframe")
        session = "3nbzvGv5Jq9Tn3Ts" if MODE == "textav" else "5"
        extra, body, status = "", "", "200 OK"
        if method == "DESCRIBE":
            if MODE == "refuse":
                status = "501 Not Implemented"
            elif MODE == "textav":
                body = ("v=0\r\ns=x\r\na=control:*\r\nm=video 0 RTP/AVP 96\r\na=control:stream=0\r\n"
                        "m=audio 0 RTP/AVP 0\r\na=control:stream=1\r\n")
                extra = "Content-Type: application/sdp\r\nContent-Base: %s/\r\nContent-Length: %d\r\n" % (
                    url, len(body))
            else:
                body = "v=0\r\ns=x\r\nm=audio 0 RTP/AVP 0\r\n"
                extra = "Content-Type: application/sdp\r\nContent-Length: %d\r\n" % len(body)
        elif method == "SETUP":
            if MODE == "textav" and not url.endswith("/stream=0"):
                status = "404 Not Found"
            elif "TCP" not in transport and tcp_only:
                status = "461 Unsupported Transport"
            elif "TCP" not in transport:  # udp, silentudp, lateudp, stream
                extra = "Session: 5\r\nTransport: RTP/AVP;unicast;client_port=1-2;server_port=%d-%d\r\n" % (
                    udp_port, udp_port + 1)
            else:
                extra = "Session: %s;timeout=60\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" % session
        elif method == "PLAY" and fields.get("session") != session:
            status = "454 Session Not Found"
        text = ("RTSP/1.0 %s\r\nCSeq: %s\r\n%s%s\r\n%s" % (status, cseq, extra_ping, extra, body)).encode()
        if MODE == "split":
            self.send(text[:12])
            time.sleep(0.1)
            text = text[12:]
        self.send(text)
        if MODE == "lateudp" and method == "TEARDOWN" and UDP_PEERS:
            udp.sendto(RTP + bytes(20), UDP_PEERS[-1])
        if MODE == "halfframe" and method == "PLAY" and not HALF_FRAME:
            HALF_FRAME.append(True)
            self.send(b"$\x00\x01\x00" + bytes(10))
            self.cut = True
        if MODE in ("nodata", "halfframe"):
            return
        if "ping" in fields and self.interleaved:
            # The stream goes on: one frame per keep-alive.
            self.send(frame(0, RTP + b"\x09"))
        if method == "PLAY" and self.interleaved and status.startswith("200"):
            time.sleep(0.1)
            if MODE == "frames":
                self.send(frame(1, bytes([0x80, 0xc8, 0, 6]) + bytes(24)) + frame(0, RTP + b"\x07"))
            elif MODE == "bigframe":
                self.send(frame(0, RTP + bytes(592)) + b"".join(frame(0, RTP + bytes([i])) for i in range(5)))
            else:
                for i in range(3):
                    self.send(frame(0, RTP + bytes([i])))
            command = {"down": b"Streaming down", "cancel": b"Session Canceld", "close": b"Session Close"}.get(MODE)
            if command:
                time.sleep(0.1)
                self.send(frame(1, command))
            if MODE == "dropplay":
                time.sleep(0.1)
                raise ConnectionAbortedError()

    @property
    def interleaved(self):
        return getattr(self, "_tcp", False)


def serve_rtsp(conn):
    peer = Rtsp(conn.sendall)
    while readable(conn):
        with Work():
            if not rtsp_input(conn, peer):
                unwatch(conn)
                say("RTSPCLOSE")
                return
    with Work():
        unwatch(conn)
        say("RTSPCLOSE")


def rtsp_input(conn, peer):
    """Takes and answers what the client sent; false at the connection's end."""
    try:
        data = conn.recv(65536)
    except OSError:
        return False
    if not data:
        return False
    if b"SETUP" in data and b"TCP" in data:
        peer._tcp = True
    try:
        peer.feed(data)
    except ConnectionAbortedError:
        conn.close()
        return False
    return True


def rtsp_server():
    while readable(rtsp):
        with Work():
            conn, _ = rtsp.accept()
            watch(conn)
            threading.Thread(target=serve_rtsp, args=(conn,), daemon=True).start()


gets = {}
posts = {}


def serve_tunnel(conn):
    with Work():
        unwatch(conn)
        head, rest = read_head(conn)
        if head is None:
            return
        line = head.split("\r\n")[0]
        method, path = line.split(" ")[:2]
        tid = path[len("/SmpDsBhgRl"):]
        if method == "GET":
            say("TUNNELGET %s %s" % (path, head.replace("\r\n", "|")))
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/x-rtsp-tunnelled\r\n\r\n")
            time.sleep(0.05)
            conn.sendall(b"\x00\x00\x00\x00")
            gets[tid] = conn
            return
        data = rest
        while b"\r\n" not in data:
            data += conn.recv(4096)
        tid, data = data.split(b"\r\n", 1)
        tid = tid.decode()
        say("TUNNELPOST %s %s" % (tid, head.replace("\r\n", "|")))
        for _ in range(200):
            if tid in gets:
                break
            time.sleep(0.05)
        get = gets[tid]
        peer = Rtsp(get.sendall)
        tunnel_feed(peer, data)
        data = b""
        watch(conn)
    while readable(conn):
        with Work():
            part = conn.recv(65536)
            if not part:
                unwatch(conn)
                return
            data = tunnel_feed(peer, data + part)


def tunnel_feed(peer, data):
    """Answers the whole requests data holds; what is left of it."""
    while b"\0" in data:
        chunk, data = data.split(b"\0", 1)
        text = base64.b64decode(chunk)
        if b"SETUP" in text and b"TCP" in text:
            peer._tcp = True
        peer.feed(text)
    return data


def tunnel_server(listener=tunnel, context=None):
    while readable(listener):
        with Work():
            conn, _ = listener.accept()
            if context:
                try:
                    conn = context.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError) as error:
                    say("TLSFAIL %s" % error.__class__.__name__)
                    conn.close()
                    continue
            # Its head is taken in the thread's own reaction.
            watch(conn)
            threading.Thread(target=serve_tunnel, args=(conn,), daemon=True).start()


tls = listen_tcp()
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    threading.Thread(target=tunnel_server, args=(tls, context), daemon=True).start()


control = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
control.bind(("127.0.0.1", 0))
for sock in (ssm, rtsp, tunnel, udp, rtcp, tls):
    if sock:
        watch(sock)
for fn in (ssm_server, udp_server, rtcp_server, rtsp_server, tunnel_server, control_server):
    threading.Thread(target=fn, daemon=True).start()
say("PORTS %d %d %d %d %d %d" % (ssm.getsockname()[1], rtsp.getsockname()[1], tunnel.getsockname()[1], udp_port,
                                tls.getsockname()[1], control.getsockname()[1]))
while True:
    time.sleep(3600)
