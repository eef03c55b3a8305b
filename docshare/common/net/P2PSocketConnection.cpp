// The point-to-point connection over BSD sockets. Descriptors are made
// close-on-exec, so office helpers started later do not hold our ports, and
// a write to a peer that went away fails instead of raising SIGPIPE in the
// host process.
#include "docshare/common/net/P2PSocketConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both values go in unconverted, so they must already be in network byte order; the port keeps
// only its low 16 bits.
sockaddr_in P2PAddress(uint32_t addr, uint32_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = static_cast<in_port_t>(port);
    sa.sin_addr.s_addr = addr;
    return sa;
}

// Resetting to -1, the mark for no socket, makes a repeated close do nothing and keeps a reused
// descriptor number from being closed.
void P2PClose(int& fd)
{
    if (fd != -1) {
        close(fd);
        fd = -1;
    }
}

} // namespace

uint32_t P2PNetAddr(uint32_t hostOrderAddr) { return htonl(hostOrderAddr); }
// On a little-endian machine port 80 becomes 0x5000, that is 20480.
uint32_t P2PNetPort(uint16_t hostOrderPort) { return htons(hostOrderPort); }

CP2PSocketConnection::~CP2PSocketConnection() { Disconnect(); }

int CP2PSocketConnection::Listen(uint32_t addr, uint32_t port)
{
    // Starting over also drops a connected peer, not just an earlier listening socket.
    Disconnect();
    m_socketListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socketListen == -1)
        return P2P_ERR_SOCKET;
    int reuse = 1;
    // Must precede bind, which would otherwise fail while old connections on the port linger in
    // TIME_WAIT.
    setsockopt(m_socketListen, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in sa = P2PAddress(addr, port);
    if (bind(m_socketListen, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        Disconnect();
        return P2P_ERR_BIND_CONNECT;
    }
    if (listen(m_socketListen, 5) != 0) {
        Disconnect();
        return P2P_ERR_LISTEN;
    }
    // Non-blocking, so CheckIncomingConnection can be polled: with no peer pending, accept4 fails
    // at once instead of waiting.
    int flags = fcntl(m_socketListen, F_GETFL, 0);
    fcntl(m_socketListen, F_SETFL, flags | O_NONBLOCK);
    return P2P_OK;
}

int CP2PSocketConnection::Connect(uint32_t addr, uint32_t port)
{
    Disconnect();
    m_socketConnection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socketConnection == -1)
        return P2P_ERR_SOCKET;
    sockaddr_in sa = P2PAddress(addr, port);
    if (connect(m_socketConnection, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        P2PClose(m_socketConnection);
        return P2P_ERR_BIND_CONNECT;
    }
    return P2P_OK;
}

int CP2PSocketConnection::CheckIncomingConnection()
{
    if (m_socketListen == -1)
        return -1;
    // On Linux the accepted socket does not inherit O_NONBLOCK, so reads and writes on it can
    // block.
    int fd = accept4(m_socketListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd == -1)
        return -1;
    // The newcomer is accepted before it is turned away, which takes it off the queue and lets it
    // see the close.
    if (m_socketConnection != -1) {
        close(fd);
        return -1;
    }
    m_socketConnection = fd;
    return fd;
}

void CP2PSocketConnection::StopListening() { P2PClose(m_socketListen); }

int CP2PSocketConnection::Disconnect()
{
    P2PClose(m_socketConnection);
    P2PClose(m_socketListen);
    return 0;
}

long CP2PSocketConnection::Write(const void* lpBuffer, long lSize)
{
    if (m_socketConnection == -1 || lpBuffer == nullptr || lSize <= 0)
        return 0;
    // May send fewer bytes than asked; the caller continues from the returned count.
    ssize_t n = send(m_socketConnection, lpBuffer, static_cast<size_t>(lSize), MSG_NOSIGNAL);
    return n < 0 ? 0 : static_cast<long>(n);
}

long CP2PSocketConnection::Read(uint8_t* lpBuffer, long lSize)
{
    if (m_socketConnection == -1 || lpBuffer == nullptr || lSize <= 0)
        return 0;
    // Waits while nothing has arrived. A result of 0 leaves the descriptor open, so IsConnected
    // stays true until Disconnect.
    ssize_t n = recv(m_socketConnection, lpBuffer, static_cast<size_t>(lSize), 0);
    return n < 0 ? 0 : static_cast<long>(n);
}

long CP2PSocketConnection::GetReadableSize()
{
    if (m_socketConnection == -1)
        return 0;
    // FIONREAD stores an int, hence the type; asking first lets a caller avoid a Read that would
    // wait.
    int waiting = 0;
    if (ioctl(m_socketConnection, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}
