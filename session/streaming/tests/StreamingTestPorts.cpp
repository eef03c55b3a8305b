// Redirects the test program's connects to 127.0.0.1:80 and :443 (see
// StreamingTestPorts.h). The C library's connect (or a sanitizer's in front
// of it) does the connecting.
#include "session/streaming/tests/StreamingTestPorts.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>

namespace {

// Keeps one replacement port for each standard port, 0 meaning no redirect, and applies it in a
// connect that stands ahead of the C library's. Redirect and Clear write the two slots and connect
// reads them on whichever thread calls it, so they are atomic.
std::atomic<uint16_t> s_wHttp{0};
std::atomic<uint16_t> s_wHttps{0};

std::atomic<uint16_t>* Slot(uint16_t aStandard)
{
    return aStandard == 80 ? &s_wHttp : aStandard == 443 ? &s_wHttps : nullptr;
}

typedef int (*ConnectFn)(int, const struct sockaddr*, socklen_t);

} // namespace

namespace StreamingTestPorts {

void Redirect(uint16_t aStandard, uint16_t aTo)
{
    if (std::atomic<uint16_t>* pSlot = Slot(aStandard))
        pSlot->store(aTo);
}

void Clear()
{
    s_wHttp.store(0);
    s_wHttps.store(0);
}

} // namespace StreamingTestPorts

extern "C" int connect(int aFd, const struct sockaddr* aAddr, socklen_t aLen)
{
    // RTLD_NEXT looks past this definition; a lookup that found this one again would recurse
    // without end.
    static const ConnectFn s_Next = reinterpret_cast<ConnectFn>(dlsym(RTLD_NEXT, "connect"));
    if (aAddr && aAddr->sa_family == AF_INET && aLen >= sizeof(sockaddr_in)) {
        sockaddr_in to;
        std::memcpy(&to, aAddr, sizeof(to));
        const std::atomic<uint16_t>* pSlot = Slot(ntohs(to.sin_port));
        const uint16_t wTo = pSlot ? pSlot->load() : 0;
        if (wTo && to.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
            to.sin_port = htons(wTo);
            return s_Next(aFd, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    }
    return s_Next(aFd, aAddr, aLen);
}
