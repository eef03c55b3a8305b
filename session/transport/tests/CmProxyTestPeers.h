// Peers of the TLS and proxy tests, all on 127.0.0.1: a test certificate
// authority made with the openssl command line, a TLS echo server over
// Python's ssl module, a scripted HTTP proxy and a scripted SOCKS proxy that
// print what they were sent, and the real daemons (openssl s_server,
// tinyproxy, squid, danted, microsocks) when they are installed.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session/transport/tests/CmTestPeer.h"

// A certificate authority and the server certificates the tests need:
// "good" (localhost and tls.test), "other" (a name nobody dials), "expired",
// "stranger" (signed by an authority nobody trusts) and "big" (a chain of
// more than 16 KiB: the certificate carries some 700 names).
class CmTestPki
{
public:
    // The files are made once per user and day and shared by every test
    // program of the tree (the openssl command line takes seconds for all
    // of them): beside the programs, not in the temporary folder, which a
    // test run leaves as it found it.
    bool Make()
    {
        const std::string shared = SharedDir();
        if (IsFresh(shared)) {
            m_strDir = shared;
            return true;
        }
        // Made beside the shared folder, so that one rename puts it there whole.
        std::string d = shared + ".new.XXXXXX";
        if (!mkdtemp(&d[0]))
            return false;
        m_strOwn = d;
        if (!Generate(d))
            return false;
        std::ofstream(d + "/ready") << "ok\n";
        std::error_code ec;
        if (!IsFresh(shared) && std::filesystem::exists(shared, ec))
            std::filesystem::remove_all(shared, ec);
        std::filesystem::rename(d, shared, ec);
        if (!ec)
            m_strOwn.clear();
        // Another program may have put its files there first.
        m_strDir = !ec || IsFresh(shared) ? shared : d;
        return true;
    }

    CmTestPki() = default;
    CmTestPki(const CmTestPki&) = delete;
    CmTestPki& operator=(const CmTestPki&) = delete;
    ~CmTestPki()
    {
        std::error_code ec;
        if (!m_strOwn.empty())
            std::filesystem::remove_all(m_strOwn, ec);
    }

    std::string Ca() const { return m_strDir + "/ca.pem"; }
    std::string Cert(const std::string& aName) const { return m_strDir + "/" + aName + ".pem"; }
    std::string Key(const std::string& /*aName*/) const { return m_strDir + "/server.key"; }

private:
    static std::string SharedDir()
    {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return (self.parent_path() / ("cmtestpki." + std::to_string(getuid()) + ".v1")).string();
    }

    static void Write(const std::string& aDir, const std::string& aName, const std::string& aContent)
    {
        std::ofstream(aDir + "/" + aName, std::ios::binary | std::ios::trunc) << aContent;
    }

    static bool IsFresh(const std::string& aDir)
    {
        std::error_code ec;
        const auto stamp = std::filesystem::last_write_time(aDir + "/ready", ec);
        return !ec && std::filesystem::file_time_type::clock::now() - stamp < std::chrono::hours(24);
    }

    bool Generate(const std::string& d)
    {
        const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        std::string script = "set -e; cd '" + d + "'\n";
        script += "openssl req -x509 " + ec + "-keyout ca.key -out ca.pem -days 30 -subj '/CN=Test CA' "
                  "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign\n";
        script += "openssl req -x509 " + ec + "-keyout ca2.key -out ca2.pem -days 30 -subj '/CN=Stranger CA' "
                  "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign\n";
        script += "openssl req " + ec + "-keyout server.key -out server.csr -subj /CN=localhost\n";
        std::string bigNames = "subjectAltName=DNS:localhost";
        for (int i = 0; i < 700; ++i)
            bigNames += ",DNS:name" + std::to_string(i) + ".padding.test";
        Write(d, "good.ext", "subjectAltName=DNS:localhost,DNS:tls.test\n");
        Write(d, "other.ext", "subjectAltName=DNS:other.test\n");
        Write(d, "big.ext", bigNames + "\n");
        Write(d, "ca.cnf", "[ca]\ndefault_ca=c\n[c]\ndatabase=index.txt\nnew_certs_dir=.\nserial=serial\n"
                              "default_md=sha256\npolicy=p\ncopy_extensions=copy\n[p]\ncommonName=supplied\n");
        Write(d, "index.txt", "");
        Write(d, "serial", "1000\n");
        int serial = 0;
        for (const char* name : {"good", "other", "big"})
            script += std::string("openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial ") +
                      std::to_string(++serial) + " -days 30 -extfile " + name + ".ext -out " + name + ".pem\n";
        script += "openssl x509 -req -in server.csr -CA ca2.pem -CAkey ca2.key -set_serial 9 -days 30 "
                  "-extfile good.ext -out stranger.pem\n";
        script += "openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in server.csr -out expired.pem "
                  "-startdate 20200101000000Z -enddate 20200201000000Z -notext\n";
        Write(d, "make.sh", script);
        CmTestRun("sh '" + d + "/make.sh' >'" + d + "/make.log' 2>&1");
        return access((d + "/expired.pem").c_str(), R_OK) == 0 && access((d + "/big.pem").c_str(), R_OK) == 0;
    }

    std::string m_strDir;
    // A folder this object made and did not hand over to the shared place.
    std::string m_strOwn;
};

// A TLS server over Python's ssl module with the certificate aName of aPki:
// "echo" returns what it reads; "bye" sends "bye" and its close alert after
// the handshake; "greet" sends "hello" first and then echoes. It prints its
// port, then "ok" or "failed" per handshake.
constexpr const char* kTlsEchoServer = R"PY(
import socket, ssl, sys, threading
cert, key, mode = sys.argv[1], sys.argv[2], sys.argv[3]
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(16)
print(s.getsockname()[1], flush=True)
def serve(c):
    try:
        t = ctx.wrap_socket(c, server_side=True)
    except Exception as e:
        print('failed', flush=True); c.close(); return
    print('ok', flush=True)
    try:
        if mode == 'bye':
            t.sendall(b'bye')
            t.unwrap()
            return
        if mode == 'greet':
            t.sendall(b'hello')
        while True:
            d = t.recv(65536)
            if not d: break
            t.sendall(d)
    except Exception:
        pass
    c.close()
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

// An HTTP proxy that prints each request head (repr), then by its mode:
// "tunnel" answers 200 and splices to 127.0.0.1 at the port given second
// (whatever the request names); "extra" does the same with "early" sent
// right after the answer in the same write; "dead" answers 200 and closes
// (the close travelling with the answer); "chunked", "hugelen" and
// "continue" tunnel like "tunnel" after an answer that announces a chunked
// or 99999999999-byte body, or comes after 100 and 103 answers;
// "basic" wants "Proxy-Authorization: Basic" with the credentials given
// third (407 otherwise, keeping the connection); "silent" never answers;
// "refuse" closes at once; a number answers that status.
constexpr const char* kHttpProxy = R"PY(
import base64, socket, sys, threading, time
mode = sys.argv[1]
target = int(sys.argv[2]) if len(sys.argv) > 2 else 0
cred = sys.argv[3] if len(sys.argv) > 3 else ''
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(16)
print(s.getsockname()[1], flush=True)
held = []
def head(c, buf):
    while b'\r\n\r\n' not in buf:
        d = c.recv(4096)
        if not d: return None, b''
        buf += d
    h, _, rest = buf.partition(b'\r\n\r\n')
    return h, rest
def serve(c):
    if mode == 'refuse':
        c.close(); return
    buf = b''
    while True:
        h, buf = head(c, buf)
        if h is None:
            c.close(); return
        print(repr(h), flush=True)
        if mode == 'silent':
            held.append(c); return
        if mode.isdigit():
            c.sendall(b'HTTP/1.1 %s Nope\r\nContent-Length: 4\r\n\r\nnope' % mode.encode()); c.close(); return
        if mode == 'basic':
            want = b'Proxy-Authorization: Basic ' + base64.b64encode(cred.encode())
            if want not in h.split(b'\r\n'):
                c.sendall(b'HTTP/1.1 407 Who\r\nProxy-Authenticate: Basic realm="tunnel"\r\nContent-Length: 3\r\n\r\nwho')
                continue
        if mode == 'dead':
            # Corked: the answer and the close leave in one segment.
            c.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 1)
            c.sendall(b'HTTP/1.1 200 Connection established\r\n\r\n')
            c.shutdown(socket.SHUT_WR); time.sleep(1); c.close(); return
        u = socket.create_connection(('127.0.0.1', target))
        answer = {'chunked': b'HTTP/1.1 200 Connection established\r\nTransfer-Encoding: chunked\r\n\r\n',
                  'hugelen': b'HTTP/1.1 200 Connection established\r\nContent-Length: 99999999999\r\n\r\n',
                  'continue': b'HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n'
                              b'HTTP/1.1 200 Connection established\r\n\r\n'}.get(
            mode, b'HTTP/1.1 200 Connection established\r\n\r\n')
        c.sendall(answer + (b'early' if mode == 'extra' else b''))
        if buf: u.sendall(buf)
        threading.Thread(target=pipe, args=(u, c), daemon=True).start()
        pipe(c, u)
        return
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

// A SOCKS proxy that prints every block it reads (hex, one line each) and
// answers by mode: "grant" speaks SOCKS4 and SOCKS5 and splices to
// 127.0.0.1 at the port given second; "five" answers a SOCKS4 request with
// 05 FF and then speaks SOCKS5 like "grant"; "split" sends a SOCKS5 reply
// in three writes; "extra" sends "early" in the same write as the reply;
// "nomethod" chooses 05 FF; "userpass" chooses 05 02; "short" sends a
// 9-byte SOCKS5 reply and closes; "reject" answers SOCKS4 with 00 5B and
// SOCKS5 with reply code 01.
constexpr const char* kSocksProxy = R"PY(
import socket, sys, threading, time
mode = sys.argv[1]
target = int(sys.argv[2]) if len(sys.argv) > 2 else 0
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(16)
print(s.getsockname()[1], flush=True)
def read(c):
    d = c.recv(4096)
    print(d.hex(), flush=True)
    return d
def splice(c, reply):
    u = socket.create_connection(('127.0.0.1', target))
    if mode == 'split':
        for part in (reply[:1], reply[1:4], reply[4:]):
            c.sendall(part); time.sleep(0.05)
    else:
        c.sendall(reply + (b'early' if mode == 'extra' else b''))
    threading.Thread(target=pipe, args=(u, c), daemon=True).start()
    pipe(c, u)
def serve(c):
    d = read(c)
    if not d: return
    if d[0] == 4:
        if mode == 'five':
            c.sendall(b'\x05\xff'); c.close(); return
        if mode == 'reject':
            c.sendall(b'\x00\x5b\x00\x00\x00\x00\x00\x00'); c.close(); return
        splice(c, b'\x00\x5a\x00\x00\x00\x00\x00\x00'); return
    if mode == 'nomethod':
        c.sendall(b'\x05\xff'); c.close(); return
    if mode == 'userpass':
        c.sendall(b'\x05\x02'); read(c); c.close(); return
    c.sendall(b'\x05\x00')
    d = read(c)
    if not d: return
    if mode == 'short':
        c.sendall(b'\x05\x00\x00\x01\x7f\x00\x00\x01\x00'); c.close(); return
    if mode == 'reject':
        c.sendall(b'\x05\x01\x00\x01\x00\x00\x00\x00\x00\x00'); c.close(); return
    splice(c, b'\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50')
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

// What the proxies share: splicing two sockets until either side ends.
constexpr const char* kPipePrelude = R"PY(
import socket
def pipe(a, b):
    try:
        while True:
            d = a.recv(65536)
            if not d: break
            b.sendall(d)
    except OSError: pass
    for x in (a, b):
        try: x.shutdown(socket.SHUT_RDWR)
        except OSError: pass
)PY";

// Starts one of the scripts above with its arguments; its port, or 0.
inline WORD StartScriptPeer(CmTestPeer& aPeer, const char* aScript, const std::vector<std::string>& aArgs)
{
    std::vector<std::string> argv = {CmTestPython(), "-c", std::string(kPipePrelude) + aScript};
    argv.insert(argv.end(), aArgs.begin(), aArgs.end());
    if (!aPeer.Start(argv))
        return 0;
    return static_cast<WORD>(std::atoi(aPeer.ReadLine().c_str()));
}

// The path of an installed program (also from /usr/sbin), or empty.
inline std::string CmTestFindProgram(const std::string& aName)
{
    for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/", "/usr/local/bin/", "/usr/local/sbin/"}) {
        const std::string path = std::string(dir) + aName;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}
