// A listening TCP socket on 127.0.0.1 for tests and benchmarks that play the
// peer with plain sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

// The listening descriptor (-1 on failure) and its port in aPort. A
// receive buffer size, when given, is set before listening so that
// accepted connections inherit it.
inline int CmTestListenLoopback(uint16_t& aPort, int aRcvBuf = 0)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (aRcvBuf > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &aRcvBuf, sizeof(aRcvBuf));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(fd, 4);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    aPort = ntohs(addr.sin_port);
    return fd;
}

// The next connection on aFdListen, or -1 when none came within aTimeoutMs:
// a client that never connects does not hold its peer for good.
inline int CmTestAcceptWithin(int aFdListen, int aTimeoutMs)
{
    pollfd pfd = {aFdListen, POLLIN, 0};
    if (poll(&pfd, 1, aTimeoutMs) != 1)
        return -1;
    return accept(aFdListen, nullptr, nullptr);
}

// A client socket connected to 127.0.0.1:aPort, or -1.
inline int CmTestConnectLoopback(uint16_t aPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(aPort);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Exactly aLen bytes read or written, or false at the end or on an error.
inline bool CmTestReadExactly(int aFd, char* aBuf, size_t aLen)
{
    for (size_t got = 0; got < aLen;) {
        const ssize_t n = read(aFd, aBuf + got, aLen - got);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

inline bool CmTestWriteAll(int aFd, const char* aBuf, size_t aLen)
{
    for (size_t put = 0; put < aLen;) {
        const ssize_t n = write(aFd, aBuf + put, aLen - put);
        if (n <= 0)
            return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

// Big-endian 32-bit fields of the peers' frames.
inline void CmTestPut32(char* p, uint32_t v)
{
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

inline uint32_t CmTestGet32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
}
