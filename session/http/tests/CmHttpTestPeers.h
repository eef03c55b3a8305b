// HTTP servers the message tests start on 127.0.0.1 and stop again: nginx
// from a configuration of their own in a temporary prefix, and a Python
// http.server that streams chunked bodies. curl fetches from them. Also a
// DNS server whose answers are truncated and whose TCP side misbehaves.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session/transport/tests/CmTestPeer.h"

// nginx in the foreground without a master process, so it runs as whoever
// starts it, with its prefix, pid, logs and temporary files in a directory of
// its own and one server on a free port of 127.0.0.1. Text files are
// compressed on the fly for clients that accept gzip, which makes nginx send
// them chunked; everything else goes out with a Content-Length.
class CmTestNginx
{
public:
    ~CmTestNginx() { m_Peer.Stop(); }

    // Serves the files already written into Root(); aServerExtra goes into
    // the server block as it is.
    bool Start(const std::string& aServerExtra = std::string())
    {
        if (m_Dir.Path().empty())
            return false;
        const std::string d = m_Dir.Path();
        m_Port = m_Peer.StartOnFreePort([&](int aPort) {
            m_Dir.Write("nginx.conf", "daemon off;\n"
                                      "master_process off;\n"
                                      "worker_processes 1;\n"
                                      "pid " + d + "/nginx.pid;\n"
                                      "error_log " + d + "/error.log;\n"
                                      "events { worker_connections 16; }\n"
                                      "http {\n"
                                      "  access_log off;\n"
                                      "  client_body_temp_path " + d + "/tmp/body;\n"
                                      "  proxy_temp_path " + d + "/tmp/proxy;\n"
                                      "  fastcgi_temp_path " + d + "/tmp/fastcgi;\n"
                                      "  uwsgi_temp_path " + d + "/tmp/uwsgi;\n"
                                      "  scgi_temp_path " + d + "/tmp/scgi;\n"
                                      "  types { text/plain txt; application/octet-stream bin; }\n"
                                      "  server {\n"
                                      "    listen 127.0.0.1:" + std::to_string(aPort) + ";\n"
                                      "    root " + Root() + ";\n"
                                      "    chunked_transfer_encoding on;\n"
                                      "    gzip on;\n"
                                      "    gzip_types text/plain;\n"
                                      "    gzip_min_length 0;\n" + aServerExtra +
                                      "  }\n"
                                      "}\n");
            return std::vector<std::string>{"nginx", "-p", d, "-e", d + "/error.log", "-c", d + "/nginx.conf"};
        });
        return m_Port > 0;
    }

    std::string Root() const { return m_Dir.File("html"); }
    std::string Dir() const { return m_Dir.Path(); }
    std::string ErrorLog() const { return CmTestReadFile(m_Dir.File("error.log")); }

    void Put(const std::string& aName, const std::string& aContent)
    {
        std::filesystem::create_directories(Root());
        std::filesystem::create_directories(m_Dir.File("tmp"));
        std::ofstream(Root() + "/" + aName, std::ios::binary | std::ios::trunc) << aContent;
    }

    std::string Url(const std::string& aName) const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + "/" + aName;
    }

private:
    CmTestTempDir m_Dir;
    CmTestPeer m_Peer;
    int m_Port = -1;
};

// Python's http.server answering "/chunked" with a body streamed in chunks of
// changing sizes (hexadecimal in both letter cases, some with extensions, a
// trailer at the end), and "/length" with the same body and a Content-Length.
// The body is every byte value, so CR, LF and NUL occur inside chunks.
class CmTestChunkedServer
{
public:
    bool Start()
    {
        m_Port = m_Peer.StartPython(kScript);
        return !m_Port.empty();
    }

    std::string Url(const std::string& aPath) const { return "http://127.0.0.1:" + m_Port + aPath; }

private:
    static constexpr const char* kScript = R"PY(
import http.server
BODY = bytes(range(256)) * 100 + b'end'
SIZES = [1, 7, 4096, 13, 9000, 2, 1000, 255]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def do_GET(self):
        if self.path == '/length':
            self.send_response(200)
            self.send_header('Content-Length', str(len(BODY)))
            self.end_headers()
            self.wfile.write(BODY)
            return
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Transfer-Encoding', 'chunked')
        self.send_header('Trailer', 'X-Checksum')
        self.end_headers()
        pos, i = 0, 0
        while pos < len(BODY):
            part = BODY[pos:pos + SIZES[i % len(SIZES)]]
            size = ('%X' if i % 2 else '%x') % len(part)
            ext = ';piece=%d' % i if i % 3 == 0 else ''
            self.wfile.write((size + ext + '\r\n').encode() + part + b'\r\n')
            self.wfile.flush()
            pos += len(part)
            i += 1
        self.wfile.write(b'0\r\nX-Checksum: none\r\n\r\n')
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

    CmTestPeer m_Peer;
    std::string m_Port;
};

// What curl makes of a URL over HTTP/1.1: the response as it came (head and
// raw body, --raw keeps the chunked coding) and the body it decoded.
struct CmTestCurlCapture
{
    std::string strRaw;
    std::string strBody;
};

inline CmTestCurlCapture CmTestCurl(const std::string& aUrl, const std::string& aOptions = std::string())
{
    CmTestTempDir dir;
    const std::string common = "curl --http1.1 -s --max-time 10 " + aOptions + " ";
    CmTestRun(common + "--raw -i -o " + dir.File("raw") + " '" + aUrl + "'");
    CmTestRun(common + "-o " + dir.File("body") + " '" + aUrl + "'");
    return {CmTestReadFile(dir.File("raw")), CmTestReadFile(dir.File("body"))};
}

// Short waits of the system resolver for a program's DNS tests: a query over
// UDP waits one second twice for a silent server, and the exchange over TCP
// after a truncated answer as long. The resolver reads RES_OPTIONS when it
// first loads its configuration, so a program sets it before any lookup
// (from an initialiser at namespace scope); the value, 0 when it was set.
inline int CmTestShortResolverWaits()
{
    return setenv("RES_OPTIONS", "timeout:1 attempts:2", 1);
}

// A DNS server on one port of 127.0.0.1 for UDP and TCP. Over UDP it answers
// every name with the truncation bit set (no records, or one for "part"),
// except "plain" (a whole answer, 10.6.0.1) and "silent" (no answer at
// all). Over TCP, by the name's first label: "whole" gets the whole answer
// (10.5.0.1 to 10.5.0.3), "nx" a name error, "hold" nothing while the
// connection stays open, "trickle" the whole answer a byte a second,
// "part" and "closed" a close. Each query prints a line: the transport and
// the label.
class CmTestTruncatingDns
{
public:
    bool Start()
    {
        m_Port = m_Peer.StartPython(kScript);
        return !m_Port.empty();
    }

    std::string Server() const { return "127.0.0.1:" + m_Port; }

    // The queries seen so far ("udp hold", "tcp hold"), reading what
    // arrives within aWaitMs.
    std::vector<std::string> Queries(int aWaitMs = 200)
    {
        for (std::string line = m_Peer.ReadLine(aWaitMs); !line.empty(); line = m_Peer.ReadLine(aWaitMs))
            m_Asked.push_back(line);
        return m_Asked;
    }

private:
    static constexpr const char* kScript = R"PY(
import socket, struct, sys, threading, time
printing = threading.Lock()
def say(text):
    with printing:
        sys.stdout.write(text + '\n'); sys.stdout.flush()
while True:
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.bind(('127.0.0.1', 0))
    t = socket.socket()
    try:
        t.bind(('127.0.0.1', u.getsockname()[1]))
        break
    except OSError:
        u.close(); t.close()
t.listen(16)
print(u.getsockname()[1], flush=True)
def parse(q):
    end = 12
    while q[end] != 0:
        end += q[end] + 1
    return q[12:end + 5], q[13:13 + q[12]].decode()
def response(q, tc, addrs, rcode=0):
    question, _ = parse(q)
    flags = 0x8180 | (0x0200 if tc else 0) | rcode
    records = b''.join(b'\xc0\x0c' + struct.pack('>HHIH', 1, 1, 60, 4) + bytes(a) for a in addrs)
    return q[:2] + struct.pack('>HHHHH', flags, 1, len(addrs), 0, 0) + question + records
def udp():
    while True:
        q, peer = u.recvfrom(512)
        label = parse(q)[1]
        say('udp ' + label)
        if label == 'silent':
            continue
        if label == 'plain':
            u.sendto(response(q, False, [[10, 6, 0, 1]]), peer)
            continue
        u.sendto(response(q, True, [[10, 4, 0, 1]] if label == 'part' else []), peer)
held = []
def serve(c):
    data = b''
    while len(data) < 2 or len(data) < 2 + struct.unpack('>H', data[:2])[0]:
        d = c.recv(4096)
        if not d:
            return
        data += d
    q = data[2:]
    label = parse(q)[1]
    say('tcp ' + label)
    if label == 'hold':
        held.append(c)
        return
    if label in ('whole', 'trickle'):
        a = response(q, False, [[10, 5, 0, i] for i in range(1, 4)])
    elif label == 'nx':
        a = response(q, False, [], 3)
    else:
        c.close()
        return
    framed = struct.pack('>H', len(a)) + a
    try:
        if label == 'trickle':
            for i in range(len(framed)):
                c.sendall(framed[i:i + 1]); time.sleep(1)
        else:
            c.sendall(framed)
    except OSError:
        pass
threading.Thread(target=udp, daemon=True).start()
while True:
    c, _ = t.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

    CmTestPeer m_Peer;
    std::string m_Port;
    std::vector<std::string> m_Asked;
};
