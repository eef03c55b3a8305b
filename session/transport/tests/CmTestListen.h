// A listening TCP socket on 127.0.0.1 for tests and benchmarks that play the
// peer with plain sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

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
