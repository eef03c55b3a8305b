// Fuzzes the SOCKS connector's state machine as it runs (its connect, the
// messages it sends, OnReceive and what it hands on), over a real TCP
// connection to a proxy stand-in of our own on 127.0.0.1 and a reactor of
// our own that dispatches the connector's and the transport's events at
// once. The first input byte picks SOCKS 4 or 5 for the proxy (bit 0), the
// destination (bits 1-2: an IPv4 address, an IPv6 address, a host name, an
// IPv6 address written as text) and the number of cut sizes that follow
// (bits 3-5); the rest is the proxy's reply bytes, written to the socket in
// pieces of those sizes, each read by the transport before the next. Every
// message the connector sends is the one its state calls for (a SOCKS 4
// request only for an IPv4 destination, SOCKS 5's method offer, then its
// request with the destination as an address, IPv6 included, or as a
// name); the owner hears at most one outcome, a socket exactly on success,
// and the bytes after a granting reply go along with it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "session/http/CmConnectorProxyT.h"
#include "session/http/CmConnectorSocksProxyT.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/fuzz/CmChannelFuzzKit.h"
#include "toolkit/CmReactorInterface.h"

namespace {

// Handlers as registered; a notification is dispatched as soon as it is
// asked for, like the readiness of a socket the reactor would see.
class CFuzzReactor : public ICmReactor
{
public:
    CFuzzReactor() : ICmReactor(PROPERTY_WRITE_ON_DEMAND) {}

    CmResult Open() override { return CM_OK; }
    CmResult RegisterHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask) override
    {
        const bool bFound = m_Handlers.count(aEh) != 0;
        m_Handlers[aEh] = aMask;
        return bFound ? CM_ERROR_FOUND : CM_OK;
    }
    CmResult RemoveHandler(ACmEventHandler* aEh, ACmEventHandler::MASK /*aMask*/) override
    {
        m_Handlers.erase(aEh);
        m_Writable.erase(std::remove(m_Writable.begin(), m_Writable.end(), aEh), m_Writable.end());
        return CM_OK;
    }
    CmResult NotifyHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask) override
    {
        if (aMask & ACmEventHandler::WRITE_MASK)
            m_Writable.push_back(aEh);
        return CM_OK;
    }
    CmResult RunEventLoop() override { return CM_OK; }
    CmResult StopEventLoop() override { return CM_OK; }
    CmResult Close() override { return CM_OK; }
    CmResult PostEvent(ICmEvent* aEvent, EPriority /*aPri*/) override
    {
        if (aEvent)
            aEvent->OnDestorySelf();
        return CM_OK;
    }
    CmResult SendEvent(ICmEvent* aEvent) override { return PostEvent(aEvent, EPRIORITY_NORMAL); }
    DWORD GetPendingEventsCount() override { return 0; }
    CmResult ScheduleTimer(ICmTimerHandler*, void*, const CCmTimeValue&, DWORD) override { return CM_OK; }
    CmResult CancelTimer(ICmTimerHandler*) override { return CM_OK; }

    // The handler registered for aMask, if any.
    ACmEventHandler* Find(ACmEventHandler::MASK aMask) const
    {
        for (const auto& h : m_Handlers)
            if (h.second & aMask)
                return h.first;
        return nullptr;
    }
    bool Empty() const { return m_Handlers.empty(); }

private:
    std::map<ACmEventHandler*, ACmEventHandler::MASK> m_Handlers;
    std::vector<ACmEventHandler*> m_Writable;
};

// The proxy connector's owner: the socket of a transport handed over is
// taken out of it with the bytes that go along, and closed.
class CFuzzOwner
{
public:
    int OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* /*aId*/)
    {
        ++m_nReports;
        CCmTransportTcp* pStream = dynamic_cast<CCmTransportTcp*>(aTrpt);
        CCmString strPutBack;
        const CM_HANDLE hd = pStream ? pStream->DetachHandle(strPutBack) : CM_INVALID_HANDLE;
        if ((aReason == CM_OK) != (hd != CM_INVALID_HANDLE))
            std::abort();
        m_bOk = aReason == CM_OK;
        m_strPutBack = strPutBack;
        if (hd != CM_INVALID_HANDLE)
            close(hd);
        return 0;
    }
    int m_nReports = 0;
    bool m_bOk = false;
    std::string m_strPutBack;
};

typedef CCmConnectorProxyT<CFuzzOwner, CCmTransportTcp, CCmSocketTcp> CFuzzProxyPath;
typedef CCmConnectorSocksProxyT<CFuzzProxyPath, CCmTransportTcp, CCmSocketTcp> S;

// The proxy stand-in's listening socket, made once.
int Listener(WORD& aPort)
{
    static WORD s_wPort = 0;
    static const int s_fd = [] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sa);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || listen(fd, 16) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            std::abort();
        s_wPort = ntohs(sa.sin_port);
        return fd;
    }();
    aPort = s_wPort;
    return s_fd;
}

// The connection the connector just made to the stand-in.
int Accept(int aListener)
{
    pollfd p = {aListener, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1)
        std::abort();
    const int fd = accept4(aListener, nullptr, nullptr, SOCK_CLOEXEC);
    const int nNoDelay = 1;
    // Each piece goes out as it is written.
    if (fd < 0 || setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nNoDelay, sizeof(nNoDelay)) != 0)
        std::abort();
    return fd;
}

// Waits until the piece written has reached the connector's socket, as
// the reactor would before the transport's OnInput.
void AwaitInput(CM_HANDLE aFd)
{
    pollfd p = {aFd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1)
        std::abort();
}

// What the connector sent so far on fd.
std::string Drain(int aFd)
{
    std::string out;
    char buf[512];
    for (;;) {
        const ssize_t n = recv(aFd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n <= 0)
            return out;
        out.append(buf, size_t(n));
    }
}

enum Destination
{
    DEST_IPV4,
    DEST_IPV6,
    DEST_NAME,
    DEST_IPV6_TEXT,
};

const unsigned char kIpv4[4] = {10, 1, 2, 3};
const unsigned char kIpv6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
const char kName[] = "dest.test";
constexpr WORD kPort = 443;

CCmInetAddr MakeDestination(Destination aKind)
{
    switch (aKind) {
    case DEST_IPV4:
        return CCmInetAddr("10.1.2.3", kPort);
    case DEST_IPV6: {
        sockaddr_in6 sa = {};
        sa.sin6_family = AF_INET6;
        sa.sin6_port = htons(kPort);
        std::memcpy(&sa.sin6_addr, kIpv6, 16);
        CCmInetAddr addr;
        addr.SetIpAddrPortBySock(reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        return addr;
    }
    case DEST_NAME:
        return CCmInetAddr(kName, kPort);
    default:
        return CCmInetAddr("[2001:db8::7]", kPort);
    }
}

// The request that names the destination, as SOCKS 4 or 5 carries it.
std::string Request(bool aSocks5, Destination aKind)
{
    const std::string port{char(kPort >> 8), char(kPort & 0xFF)};
    if (!aSocks5)
        return std::string("\x04\x01", 2) + port + std::string(reinterpret_cast<const char*>(kIpv4), 4) +
               std::string("trv", 4);
    std::string r("\x05\x01\x00", 3);
    if (aKind == DEST_IPV4)
        r += '\x01' + std::string(reinterpret_cast<const char*>(kIpv4), 4);
    else if (aKind == DEST_NAME)
        r += '\x03' + std::string(1, char(sizeof(kName) - 1)) + kName;
    else
        r += '\x04' + std::string(reinterpret_cast<const char*>(kIpv6), 16);
    return r + port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool s_bReady = [] {
        CCmThreadManager::Instance();
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
        return true;
    }();
    (void)s_bReady;
    if (aSize < 1)
        return 0;
    WORD wProxyPort = 0;
    const int nListener = Listener(wProxyPort);
    const CCmHttpProxyInfo::PROXY_TYPE type =
        (aData[0] & 1) ? CCmHttpProxyInfo::SOCK5_PROXY : CCmHttpProxyInfo::SOCK4_PROXY;
    const Destination dest = Destination((aData[0] >> 1) & 3);
    const size_t nCuts = std::min<size_t>((aData[0] >> 3) & 7, aSize - 1);
    const uint8_t* pCuts = aData + 1;
    const std::string reply(reinterpret_cast<const char*>(aData + 1 + nCuts), aSize - 1 - nCuts);

    std::vector<int> peers;
    {
        CFuzzReactor reactor;
        CFuzzOwner owner;
        CFuzzProxyPath path(nullptr, owner, 1);
        CCmComAutoPtr<CCmHttpProxyInfo> pProxy(new CCmHttpProxyInfo);
        pProxy->Init(CCmString("127.0.0.1"), wProxyPort, type);
        S socks(&reactor, path, pProxy.Get());
        socks.SetProxyInfo(pProxy.Get());
        if (socks.Connect(MakeDestination(dest)) != 0)
            std::abort();

        // SOCKS 4 carries IPv4 addresses only.
        bool bSocks5 = type == CCmHttpProxyInfo::SOCK5_PROXY || dest != DEST_IPV4;
        size_t pos = 0;
        size_t cut = 0;
        // The bytes of the reply the connector has not judged yet, and what
        // it is to send next.
        std::string pending;
        std::string expected;
        int peer = -1;
        for (int steps = 0; steps < 64 && owner.m_nReports == 0; ++steps) {
            if (ACmEventHandler* pConnect = reactor.Find(ACmEventHandler::CONNECT_MASK)) {
                // A new connection to the proxy: the first or, after a SOCKS 5
                // answer to a SOCKS 4 request, the next.
                peer = Accept(nListener);
                peers.push_back(peer);
                pConnect->OnOutput(pConnect->GetHandle());
                expected = bSocks5 ? std::string("\x05\x01\x00", 3) : Request(false, dest);
                pending.clear();
                if (Drain(peer) != expected)
                    std::abort();
                continue;
            }
            ACmEventHandler* pRead = reactor.Find(ACmEventHandler::READ_MASK);
            if (!pRead || pos >= reply.size())
                break;
            size_t len = reply.size() - pos;
            if (cut < nCuts)
                len = std::min<size_t>(len, 1 + pCuts[cut++] % 16);
            if (send(peer, reply.data() + pos, len, MSG_NOSIGNAL) != ssize_t(len))
                std::abort();
            const S::SOCKS_STATE state = socks.GetState();
            pending.append(reply, pos, len);
            pos += len;
            AwaitInput(pRead->GetHandle());
            pRead->OnInput(pRead->GetHandle());
            const int judged =
                S::JudgeReply(state, bSocks5 ? CCmHttpProxyInfo::SOCK5_PROXY : CCmHttpProxyInfo::SOCK4_PROXY,
                              pending);
            const std::string sent = Drain(peer);
            if (judged == -2) {
                bSocks5 = true;
                continue;
            }
            if (judged > 0 && state == S::STATE_CONNECT_PROXY) {
                // The method is chosen: the request follows, unless the proxy
                // asks for a login, which the connector does not give.
                const bool bNoLogin = static_cast<unsigned char>(pending[1]) == 0;
                if (sent != (bNoLogin ? Request(true, dest) : std::string()))
                    std::abort();
                // Bytes after the method choice came before the request was
                // sent: no reply to it, they are dropped with the choice.
                pending.clear();
                continue;
            }
            if (!sent.empty())
                std::abort();
            if (judged > 0) {
                // Granted: what followed the reply goes on with the socket.
                if (owner.m_nReports != 1 || !owner.m_bOk || owner.m_strPutBack != pending.substr(size_t(judged)))
                    std::abort();
            } else if (judged < 0 && (owner.m_nReports != 1 || owner.m_bOk)) {
                std::abort();
            }
        }
        if (owner.m_nReports > 1)
            std::abort();
        socks.Close(CM_OK);
        if (!reactor.Empty())
            std::abort();
    }
    for (int fd : peers)
        close(fd);
    CmFuzzRunDeferred();
    return 0;
}
