// Network peers the transport and DNS tests start on 127.0.0.1 and stop
// again: any program with its standard output readable line by line, free
// ports and daemons started on one, and a dnsmasq with its own configuration
// and query log; and the temporary directories and files they work with.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/TestChild.h"

inline std::string CmTestReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary directory, removed with everything in it.
class CmTestTempDir
{
public:
    CmTestTempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "cmhttp.XXXXXX").string();
        if (mkdtemp(&tmpl[0]))
            m_Dir = tmpl;
    }
    ~CmTestTempDir()
    {
        std::error_code ec;
        if (!m_Dir.empty())
            std::filesystem::remove_all(m_Dir, ec);
    }
    CmTestTempDir(const CmTestTempDir&) = delete;
    CmTestTempDir& operator=(const CmTestTempDir&) = delete;

    const std::string& Path() const { return m_Dir; }
    std::string File(const std::string& aName) const { return m_Dir + "/" + aName; }

    void Write(const std::string& aName, const std::string& aContent) const
    {
        std::ofstream(File(aName), std::ios::binary | std::ios::trunc) << aContent;
    }

private:
    std::string m_Dir;
};

extern char** environ;

// The system's Python, which starts much faster than a wrapper on the PATH.
inline std::string CmTestPython()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// A port of 127.0.0.1 that is free for both UDP and TCP at the time of the call.
inline int CmTestFreePort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int udp = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        int port = -1;
        if (bind(udp, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            getsockname(udp, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            const int tcp = socket(AF_INET, SOCK_STREAM, 0);
            if (bind(tcp, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
                port = ntohs(addr.sin_port);
            close(tcp);
        }
        close(udp);
        if (port > 0)
            return port;
    }
    return -1;
}

// A TCP port of 127.0.0.1 and ::1 that refuses connections while the object
// lives: bound on both addresses (::1 where it exists), never listening. A
// free port left closed could be taken by another program before the test
// connects, which would then be answered.
class CmTestRefusedPort
{
public:
    CmTestRefusedPort()
    {
        for (int attempt = 0; attempt < 50 && m_nPort < 0; ++attempt) {
            Close();
            m_Fd4 = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr = {};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof(addr);
            if (m_Fd4 < 0 || bind(m_Fd4, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
                getsockname(m_Fd4, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
                continue;
            m_Fd6 = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in6 addr6 = {};
            addr6.sin6_family = AF_INET6;
            addr6.sin6_addr = in6addr_loopback;
            addr6.sin6_port = addr.sin_port;
            if (m_Fd6 >= 0 && bind(m_Fd6, reinterpret_cast<sockaddr*>(&addr6), sizeof(addr6)) != 0 &&
                errno == EADDRINUSE)
                continue;
            m_nPort = ntohs(addr.sin_port);
        }
    }
    ~CmTestRefusedPort() { Close(); }
    CmTestRefusedPort(const CmTestRefusedPort&) = delete;
    CmTestRefusedPort& operator=(const CmTestRefusedPort&) = delete;

    // The port, or -1 when none could be had.
    int Port() const { return m_nPort; }

private:
    void Close()
    {
        for (int* fd : {&m_Fd4, &m_Fd6}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
    }

    int m_Fd4 = -1;
    int m_Fd6 = -1;
    int m_nPort = -1;
};

inline bool CmTestWaitUntil(const std::function<bool()>& aDone, int aTimeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    while (!aDone()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One socket of the kernel's tables whose local port is the one asked for.
struct CmTestPortSocket
{
    unsigned long nInode;
    // TCP: listening; UDP: always, bound being all a UDP socket does.
    bool bListening;
};

// The sockets of any address on local port aPort, TCP (aUdp false) or UDP,
// IPv4 and IPv6; TCP ones in TIME_WAIT hold no inode and are left out.
inline std::vector<CmTestPortSocket> CmTestSocketsOnPort(int aPort, bool aUdp)
{
    std::vector<CmTestPortSocket> sockets;
    const char* const tcp[] = {"/proc/net/tcp", "/proc/net/tcp6"};
    const char* const udp[] = {"/proc/net/udp", "/proc/net/udp6"};
    for (const char* table : aUdp ? udp : tcp) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long nInode = 0;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                  nInode) ||
                nInode == 0)
                continue;
            const size_t colon = local.rfind(':');
            if (colon == std::string::npos || std::strtol(local.c_str() + colon + 1, nullptr, 16) != aPort)
                continue;
            sockets.push_back({nInode, aUdp || state == "0A"});
        }
    }
    return sockets;
}

// The inodes of the sockets process aPid has open.
inline std::set<unsigned long> CmTestSocketInodesOf(pid_t aPid)
{
    std::set<unsigned long> inodes;
    const std::string dir = "/proc/" + std::to_string(aPid) + "/fd";
    DIR* fds = opendir(dir.c_str());
    if (!fds)
        return inodes;
    while (const dirent* entry = readdir(fds)) {
        char target[64];
        const ssize_t n = readlink((dir + "/" + entry->d_name).c_str(), target, sizeof(target) - 1);
        unsigned long nInode = 0;
        if (n > 0) {
            target[n] = '\0';
            if (std::sscanf(target, "socket:[%lu]", &nInode) == 1)
                inodes.insert(nInode);
        }
    }
    closedir(fds);
    return inodes;
}

// The sockets a peer listens with on its port.
enum class CmTestListen
{
    Tcp,
    Udp,
    // Both on the same port number (a DNS server).
    TcpAndUdp,
};

// Who has local port aPort, as seen from process aPid.
enum class CmTestPortHolder
{
    None,
    // aPid listens there (TCP) or has bound it (UDP).
    Own,
    // Some other socket has the port, and aPid has no listener there.
    Other,
};

inline CmTestPortHolder CmTestPortHeldBy(pid_t aPid, int aPort, bool aUdp)
{
    // The table first: a socket the process made before its descriptors are
    // read is then among them.
    const std::vector<CmTestPortSocket> sockets = CmTestSocketsOnPort(aPort, aUdp);
    if (sockets.empty())
        return CmTestPortHolder::None;
    const std::set<unsigned long> own = CmTestSocketInodesOf(aPid);
    bool bOther = false;
    for (const CmTestPortSocket& socket : sockets) {
        if (!own.count(socket.nInode))
            bOther = true;
        else if (socket.bListening)
            return CmTestPortHolder::Own;
    }
    return bOther ? CmTestPortHolder::Other : CmTestPortHolder::None;
}

inline CmTestPortHolder CmTestPortHeldBy(pid_t aPid, int aPort, CmTestListen aListen)
{
    if (aListen == CmTestListen::Tcp)
        return CmTestPortHeldBy(aPid, aPort, false);
    if (aListen == CmTestListen::Udp)
        return CmTestPortHeldBy(aPid, aPort, true);
    const CmTestPortHolder tcp = CmTestPortHeldBy(aPid, aPort, false);
    const CmTestPortHolder udp = CmTestPortHeldBy(aPid, aPort, true);
    if (tcp == CmTestPortHolder::Other || udp == CmTestPortHolder::Other)
        return CmTestPortHolder::Other;
    return tcp == udp ? tcp : CmTestPortHolder::None;
}

// One child process, the leader of a process group of its own; stopped with
// all it started by Stop or the destructor (SIGTERM, SIGKILL after a grace).
class CmTestPeer
{
public:
    static constexpr int kStartBoundMs = 60000;

    CmTestPeer() = default;
    ~CmTestPeer() { Stop(); }
    CmTestPeer(const CmTestPeer&) = delete;
    CmTestPeer& operator=(const CmTestPeer&) = delete;

    // Runs aArgv[0] from the PATH; its standard output comes through ReadLine.
    // The child inherits no descriptor but its standard streams, and is
    // killed when the thread that started it ends: a test program that dies
    // (a sanitizer halting it, a timeout) leaves no peer behind holding the
    // test runner's output pipe open, which would hang the runner.
    bool Start(const std::vector<std::string>& aArgv)
    {
        std::vector<std::string> command;
        if (access("/usr/bin/setpriv", X_OK) == 0)
            command = {"/usr/bin/setpriv", "--pdeathsig", "KILL", "--"};
        command.insert(command.end(), aArgv.begin(), aArgv.end());
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // A group of its own: the helpers a daemon starts are stopped with it.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        std::vector<char*> argv;
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const int nRet = posix_spawnp(&m_Pid, argv[0], &actions, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (nRet != 0) {
            close(fds[0]);
            m_Pid = -1;
            return false;
        }
        m_FdOut = fds[0];
        return true;
    }

    // The next line of the child's output without its newline; empty after
    // the timeout or at the end of the output.
    std::string ReadLine(int aTimeoutMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
        for (;;) {
            const size_t nl = m_Buffered.find('\n');
            if (nl != std::string::npos) {
                std::string line = m_Buffered.substr(0, nl);
                m_Buffered.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (m_FdOut < 0 || left.count() <= 0)
                return std::string();
            pollfd pfd = {m_FdOut, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = read(m_FdOut, chunk, sizeof(chunk));
            if (n <= 0)
                return std::string();
            m_Buffered.append(chunk, static_cast<size_t>(n));
        }
    }

    // Runs a Python script that prints one line (a port) once it is ready;
    // that line, or empty when the script did not start.
    std::string StartPython(const char* aScript)
    {
        if (!Start({CmTestPython(), "-c", aScript}))
            return std::string();
        return ReadLine();
    }

    // Starts the program aArgv gives for a free port of 127.0.0.1 (writing
    // the files that name the port, if any) and waits until the child's own
    // process listens there with the sockets aListen names; the port, or -1.
    // A free port can be taken by another program before the child binds
    // it, and that program's open port would pass for the child's: when the
    // child ends or finds the port taken, another port is tried. The wait
    // ends on one of those events; its bound only keeps a daemon that never
    // listens from holding the test, so it stands far above a start on a
    // loaded machine.
    int StartOnFreePort(const std::function<std::vector<std::string>(int)>& aArgv,
                        CmTestListen aListen = CmTestListen::Tcp, int aTimeoutMs = kStartBoundMs)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Stop();
            const int port = CmTestFreePort();
            if (port < 0 || !Start(aArgv(port)))
                return -1;
            CmTestPortHolder holder = CmTestPortHolder::None;
            const bool settled = CmTestWaitUntil(
                [&] {
                    holder = CmTestPortHeldBy(m_Pid, port, aListen);
                    return holder != CmTestPortHolder::None || !IsRunning();
                },
                aTimeoutMs);
            if (holder == CmTestPortHolder::Own)
                return port;
            if (!settled)
                return -1;
        }
        return -1;
    }

    // Whether the child's own process listens on port aPort of any address
    // with the sockets aListen names.
    bool Listens(int aPort, CmTestListen aListen = CmTestListen::Tcp) const
    {
        return m_Pid > 0 && CmTestPortHeldBy(m_Pid, aPort, aListen) == CmTestPortHolder::Own;
    }

    void Stop()
    {
        if (m_Pid > 0) {
            TestStopChild(m_Pid, true);
            m_Pid = -1;
        }
        if (m_FdOut >= 0) {
            close(m_FdOut);
            m_FdOut = -1;
        }
    }

    // A child found ended is reaped here, so that Stop signals no other
    // process that got its number since.
    bool IsRunning()
    {
        if (m_Pid > 0 && waitpid(m_Pid, nullptr, WNOHANG) == m_Pid)
            m_Pid = -1;
        return m_Pid > 0;
    }

    // Sends aSignal to the child (SIGSTOP: a peer that stops answering).
    void Signal(int aSignal)
    {
        if (m_Pid > 0)
            kill(m_Pid, aSignal);
    }

private:
    pid_t m_Pid = -1;
    int m_FdOut = -1;
    std::string m_Buffered;
};

// Runs a shell command and returns its standard output.
inline std::string CmTestRun(const std::string& aCommand)
{
    std::string out;
    if (FILE* pipe = popen(aCommand.c_str(), "r")) {
        char chunk[1024];
        size_t n;
        while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
            out.append(chunk, n);
        pclose(pipe);
    }
    return out;
}

// dnsmasq answering only for the names given (the domain "test" is local:
// any other name in it is NXDOMAIN), unprivileged on a free port, with its
// own empty configuration, no pid file, and every query in a log of its own.
class CmTestDnsmasq
{
public:
    ~CmTestDnsmasq()
    {
        m_Peer.Stop();
        std::error_code ec;
        if (!m_Dir.empty())
            std::filesystem::remove_all(m_Dir, ec);
    }

    // aOptions: further dnsmasq options, "--host-record=..." or "--cname=...".
    bool Start(const std::vector<std::string>& aOptions)
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "cmdnsmasq.XXXXXX").string();
        if (!mkdtemp(&tmpl[0]))
            return false;
        m_Dir = tmpl;
        m_Log = m_Dir + "/queries.log";
        m_Port = m_Peer.StartOnFreePort(
            [&](int aPort) {
                std::vector<std::string> argv = {"dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null",
                                                 "--no-resolv", "--no-hosts", "--no-poll", "--pid-file=",
                                                 "--listen-address=127.0.0.1", "--bind-interfaces",
                                                 "--port=" + std::to_string(aPort), "--log-queries",
                                                 "--log-facility=" + m_Log, "--local=/test/"};
                // Run as root, dnsmasq would change to a user that cannot
                // write the log.
                if (getuid() == 0) {
                    if (const passwd* pw = getpwuid(getuid()))
                        argv.push_back(std::string("--user=") + pw->pw_name);
                    if (const group* gr = getgrgid(getgid()))
                        argv.push_back(std::string("--group=") + gr->gr_name);
                }
                argv.insert(argv.end(), aOptions.begin(), aOptions.end());
                return argv;
            },
            CmTestListen::TcpAndUdp);
        return m_Port > 0;
    }

    int Port() const { return m_Port; }
    std::string Server() const { return "127.0.0.1:" + std::to_string(m_Port); }

    // Queries of type A for aName seen so far.
    int Queries(const std::string& aName) const
    {
        std::ifstream in(m_Log);
        const std::string needle = "query[A] " + aName + " from";
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            n += line.find(needle) != std::string::npos;
        return n;
    }

    // Addresses dig gets for aName, in its order.
    std::vector<std::string> Dig(const std::string& aName) const
    {
        const std::string out =
            CmTestRun("dig @127.0.0.1 -p " + std::to_string(m_Port) + " +tries=1 +time=3 +short A " + aName);
        std::vector<std::string> addrs;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() != '.')
                addrs.push_back(line);
        }
        return addrs;
    }

    // Every query asked before this call is in the log afterwards: dnsmasq
    // answers and logs in order, so a query of our own marks the spot.
    bool Sync()
    {
        const std::string name = "sync" + std::to_string(++m_nSync) + ".test";
        Dig(name);
        return CmTestWaitUntil([&] { return Queries(name) > 0; });
    }

private:
    CmTestPeer m_Peer;
    std::string m_Dir;
    std::string m_Log;
    int m_Port = -1;
    int m_nSync = 0;
};

// A DNS responder with answers built to break decoders, one per first label
// of the name asked: "selfptr" (the owner name points at itself), "loop" (it
// points into a loop of two pointers in the header), "cut" (a label runs past
// the end), "count" (five answers announced, none present), "dname" (a DNAME
// record before the address); "slow..." answers 10.3.0.1 after 0.4 s,
// "hold..." once the test releases it (or after 30 s); "late..." is
// NXDOMAIN after 2.5 s; any other name is NXDOMAIN at once. It prints every
// name it is asked.
class CmTestDnsResponder
{
public:
    bool Start()
    {
        m_Port = m_Peer.StartPython(kScript);
        return !m_Port.empty();
    }

    std::string Server() const { return "127.0.0.1:" + m_Port; }

    // Lets the "hold..." answers go, those waiting and those to come; false
    // when the word could not be sent.
    bool Release() const
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(std::atoi(m_Port.c_str())));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const ssize_t n = sendto(fd, "release", 7, 0, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
        close(fd);
        return n == 7;
    }

    // Queries whose first label is aLabel, counting what arrives within aWaitMs.
    int Queries(const std::string& aLabel, int aWaitMs = 200)
    {
        for (std::string line = m_Peer.ReadLine(aWaitMs); !line.empty(); line = m_Peer.ReadLine(aWaitMs))
            m_Asked.push_back(line.substr(2));
        int n = 0;
        for (const std::string& asked : m_Asked)
            n += asked == aLabel;
        return n;
    }

private:
    static constexpr const char* kScript = R"PY(
import socket, struct, sys, threading, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(('127.0.0.1', 0))
print(s.getsockname()[1], flush=True)
def rr(owner, rtype, data):
    return owner + struct.pack('>HHIH', rtype, 1, 60, len(data)) + data
def answer(q):
    end = 12
    while q[end] != 0:
        end += q[end] + 1
    question = q[12:end + 5]
    label = q[13:13 + q[12]].decode()
    first = 12 + len(question)
    an, ns, ar, rcode, body = 1, 0, 0, 0, b''
    if label == 'selfptr':
        body = rr(struct.pack('>H', 0xC000 | first), 1, bytes([1, 2, 3, 4]))
    elif label == 'loop':
        ns, ar = 0xC00A, 0xC008
        body = rr(b'\xc0\x08', 1, bytes([1, 2, 3, 4]))
    elif label == 'cut':
        body = b'\x3fabc'
    elif label == 'count':
        an = 5
    elif label == 'dname':
        an = 2
        body = rr(b'\xc0\x0c', 39, b'\xc0\x0c') + rr(b'\xc0\x0c', 1, bytes([1, 2, 3, 4]))
    elif label.startswith('slow') or label.startswith('hold'):
        if label.startswith('slow'):
            time.sleep(0.4)
        else:
            released.wait(30)
        body = rr(b'\xc0\x0c', 1, bytes([10, 3, 0, 1]))
    elif label.startswith('late'):
        time.sleep(2.5)
        an, rcode = 0, 3
    else:
        an, rcode = 0, 3
    return q[:2] + struct.pack('>HHHHH', 0x8180 | rcode, 1, an, ns, ar) + question + body
def reply(q, peer):
    s.sendto(answer(q), peer)
released = threading.Event()
while True:
    q, peer = s.recvfrom(512)
    if q == b'release':
        released.set()
        continue
    print('q', q[13:13 + q[12]].decode(), flush=True)
    threading.Thread(target=reply, args=(q, peer), daemon=True).start()
)PY";

    CmTestPeer m_Peer;
    std::string m_Port;
    std::vector<std::string> m_Asked;
};
