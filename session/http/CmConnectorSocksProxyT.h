// A tunnel through a SOCKS proxy: a TCP connection to the proxy, SOCKS 4 or
// 5 (no authentication) spoken over it, and on a granted request the
// transport, now a byte pipe to the destination, handed to the owner (the
// proxy connector): Upper is told OnConnectIndication(reason, transport or
// null, this) once per attempt. A destination known only by name, an IPv6
// destination and a SOCKS4 proxy that answers as SOCKS5 make it speak
// SOCKS5. Replies are collected until complete; bytes after a reply go along
// with the transport. Header-only: it is made only where the proxy manager
// is known (CmConnectorProxyT.h).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "session/http/CmHttpProxyInfo.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorTcpT.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"

template <class Upper, class Transport, class Socket>
class CCmConnectorSocksProxyT : public ACmConnectorInternal, public ICmTransportSink
{
public:
    enum SOCKS_STATE
    {
        STATE_IDLE = 0,
        STATE_CONNECT_PROXY = 1,
        STATE_CONNECT_REMOTE = 2,
        STATE_SUCCESS = 3,
        STATE_FAILURE = 4
    };

    CCmConnectorSocksProxyT(ICmReactor* aReactor, Upper& aUpper, CCmHttpProxyInfo* aProxyInfo)
        : m_pReactor(aReactor),
          m_Upper(aUpper),
          m_TcpConnector(aReactor, *this),
          m_State(STATE_IDLE),
          m_pProxyInfo(aProxyInfo),
          m_dwSvrIP(0),
          m_wSvrPort(0),
          m_SvrIPv6(),
          m_ProxyType(CCmHttpProxyInfo::SOCK4_PROXY),
          m_ClientMethod(0)
    {
    }

    ~CCmConnectorSocksProxyT() override
    {
        if (CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance())
            pManager->RemoveProxyAccess(this);
        Close(CM_OK);
    }

    void SetProxyInfo(CCmHttpProxyInfo* aProxyInfo)
    {
        CM_ASSERTE_RETURN_VOID(aProxyInfo);
        m_pProxyInfo = aProxyInfo;
        m_ProxyType = aProxyInfo->GetProxyType();
        CM_ASSERTE(m_ProxyType == CCmHttpProxyInfo::SOCK4_PROXY || m_ProxyType == CCmHttpProxyInfo::SOCK5_PROXY);
    }

    // 0: connecting to the proxy; -1 without a proxy or when the connect failed at once.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override;
    int Close(CmResult aReason = CM_OK) override;

    // The TCP connector's result.
    int OnConnectIndication(CmResult aReason, Transport* aTrpt, ACmConnectorInternal* aId);
    // Sends the next message for the state: 0, or a failure code.
    CmResult StartNewRequest();

    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* /*aTrptId*/, CCmTransportParameter* /*aPara*/ = nullptr) override
    {
        CM_ASSERTE(!"CCmConnectorSocksProxyT::OnSend, it shouldn't be called!");
    }
    void OnDisconnect(CmResult aReason, ICmTransport* /*aTrptId*/) override
    {
        Fail_i(aReason == CM_OK ? CM_ERROR_NETWORK_SOCKET_ERROR : aReason);
    }

    // What a reply in aReply (collected so far) means in aState for a proxy
    // of aType: >0 the length of a complete granting reply, 0 more bytes
    // are needed, -1 refused, -2 a SOCKS5 answer to a SOCKS4 request.
    static int JudgeReply(SOCKS_STATE aState, CCmHttpProxyInfo::PROXY_TYPE aType, const CCmString& aReply);

    SOCKS_STATE GetState() const { return m_State; }

private:
    static constexpr char kSocksUserId[] = "trv";
    static constexpr size_t kMaxSocksHostLen = 248;

    // The 16 bytes of an IPv6 address written as text ("::1", "[::1]"):
    // such a destination is an address, not a name a proxy would have to
    // resolve.
    static bool Ipv6Literal(const CCmString& aHost, in6_addr& aAddr)
    {
        CCmString strHost = aHost;
        if (strHost.size() > 2 && strHost.front() == '[' && strHost.back() == ']')
            strHost = strHost.substr(1, strHost.size() - 2);
        return inet_pton(AF_INET6, strHost.c_str(), &aAddr) == 1;
    }

    void RecordProgress_i(CCmHttpProxyManager::PROCESS_STATUS aStatus)
    {
        CCmHttpProxyManager* pManager = m_pProxyInfo.Get() ? CCmHttpProxyManager::Instance() : nullptr;
        if (pManager)
            pManager->UpdateProxyProgress(m_pProxyInfo->GetHostName(), aStatus, this);
    }

    void Fail_i(CmResult aReason)
    {
        Close(CM_OK);
        m_Upper.OnConnectIndication(aReason, nullptr, this);
    }

    ICmReactor* m_pReactor;
    Upper& m_Upper;
    CCmConnectorTcpT<CCmConnectorSocksProxyT, Transport, Socket> m_TcpConnector;
    CCmComAutoPtr<Transport> m_pTransport;
    SOCKS_STATE m_State;
    CCmComAutoPtr<CCmHttpProxyInfo> m_pProxyInfo;
    // The destination's IPv4 address, port and IPv6 address in network order.
    DWORD m_dwSvrIP;
    WORD m_wSvrPort;
    unsigned char m_SvrIPv6[16];
    CCmHttpProxyInfo::PROXY_TYPE m_ProxyType;
    CCmInetAddr m_Addr;
    BYTE m_ClientMethod;
    // The reply bytes collected so far.
    CCmString m_strReply;
};

template <class Upper, class Transport, class Socket>
int CCmConnectorSocksProxyT<Upper, Transport, Socket>::Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal)
{
    CM_INFO_TRACE_THIS("CCmConnectorSocksProxyT::Connect, addr =" << aAddr.GetIpDisplayName() << " port = "
                       << aAddr.GetPort() << " local = "
                       << (aAddrLocal ? aAddrLocal->GetIpDisplayName() : CCmString(" default")));
    CM_ASSERTE_RETURN(m_pProxyInfo.Get(), -1);
    RecordProgress_i(CCmHttpProxyManager::IS_CONNECTING);
    CM_ASSERTE(aAddr.IsResolved());
    if (&aAddr != &m_Addr)
        m_Addr = aAddr;
    if (m_Addr.GetType() == AF_INET) {
        m_dwSvrIP = m_Addr.GetIpAddrIn4Bytes();
    } else if (m_Addr.GetType() == AF_INET6) {
        const sockaddr_in6* pSa6 = reinterpret_cast<const sockaddr_in6*>(m_Addr.GetPtr());
        memcpy(m_SvrIPv6, &pSa6->sin6_addr, sizeof(m_SvrIPv6));
    }
    m_wSvrPort = htons(m_Addr.GetPort());
    m_strReply.clear();
    CCmInetAddr addrProxy(m_pProxyInfo->GetHostName().c_str(), m_pProxyInfo->GetPort());
    return m_TcpConnector.Connect(addrProxy, nullptr);
}

template <class Upper, class Transport, class Socket>
int CCmConnectorSocksProxyT<Upper, Transport, Socket>::Close(CmResult /*aReason*/)
{
    m_TcpConnector.Close(CM_OK);
    if (m_pTransport.Get()) {
        m_pTransport->Disconnect(CM_OK);
        m_pTransport = nullptr;
    }
    m_pProxyInfo = nullptr;
    m_State = STATE_IDLE;
    m_strReply.clear();
    return 0;
}

template <class Upper, class Transport, class Socket>
int CCmConnectorSocksProxyT<Upper, Transport, Socket>::OnConnectIndication(CmResult aReason, Transport* aTrpt,
                                                                         ACmConnectorInternal* aId)
{
    CM_ASSERTE(m_State == STATE_IDLE);
    CM_ASSERTE(aId == &m_TcpConnector);
    m_pTransport = aTrpt;
    RecordProgress_i(CCmHttpProxyManager::IS_CONNECTED);
    CmResult rv = aReason;
    if (rv == CM_OK) {
        CM_ASSERTE_RETURN(m_pTransport.Get(), 0);
        rv = m_pTransport->OpenWithSink(this);
        if (rv == CM_OK) {
            // A name or an IPv6 address can only be given to a SOCKS5 proxy.
            if (!m_Addr.IsResolved() || m_Addr.GetType() != AF_INET) {
                CM_INFO_TRACE_THIS("CCmConnectorSocksProxyT::OnConnectIndication, can not resolve it, try socks5!");
                m_ProxyType = CCmHttpProxyInfo::SOCK5_PROXY;
            }
            rv = StartNewRequest();
        }
    }
    if (rv != CM_OK)
        Fail_i(rv);
    return 0;
}

template <class Upper, class Transport, class Socket>
CmResult CCmConnectorSocksProxyT<Upper, Transport, Socket>::StartNewRequest()
{
    if (!m_pTransport.Get()) {
        CM_WARNING_TRACE_THIS("CCmConnectorSocksProxyT::StartNewRequest, transport has not built, waiting for it!");
        return CM_OK;
    }
    CCmString strSend;
    if (m_State == STATE_IDLE && m_ProxyType == CCmHttpProxyInfo::SOCK4_PROXY) {
        strSend.push_back(4);
        strSend.push_back(1);
        strSend.append(reinterpret_cast<const char*>(&m_wSvrPort), 2);
        strSend.append(reinterpret_cast<const char*>(&m_dwSvrIP), 4);
        strSend.append(kSocksUserId, sizeof(kSocksUserId));
        m_State = STATE_CONNECT_REMOTE;
    } else if (m_State == STATE_IDLE) {
        strSend.assign("\x05\x01\x00", 3);
        m_State = STATE_CONNECT_PROXY;
    } else if (m_State == STATE_CONNECT_PROXY) {
        CM_ASSERTE(m_ProxyType == CCmHttpProxyInfo::SOCK5_PROXY);
        if (m_ClientMethod != 0) {
            CM_ERROR_TRACE_THIS("CCmConnectorSocksProxyT::StartNewRequest not support auth now!");
            return CM_ERROR_FAILURE;
        }
        strSend.assign("\x05\x01\x00", 3);
        if (m_Addr.IsResolved()) {
            CM_INFO_TRACE_THIS("CCmConnectorSocksProxyT::StartNewRequest IP = " << m_Addr.GetIpDisplayName()
                               << " Port = " << m_Addr.GetPort());
            if (m_Addr.GetType() == AF_INET) {
                strSend.push_back(1);
                strSend.append(reinterpret_cast<const char*>(&m_dwSvrIP), 4);
            } else {
                strSend.push_back(4);
                strSend.append(reinterpret_cast<const char*>(m_SvrIPv6), 16);
            }
        } else if (in6_addr addr6; Ipv6Literal(m_Addr.GetHostName(), addr6)) {
            CM_INFO_TRACE_THIS("CCmConnectorSocksProxyT::StartNewRequest IP = " << m_Addr.GetHostName()
                               << " Port = " << m_Addr.GetPort());
            strSend.push_back(4);
            strSend.append(reinterpret_cast<const char*>(&addr6), 16);
        } else {
            const CCmString& strHost = m_Addr.GetHostName();
            CM_INFO_TRACE_THIS("CCmConnectorSocksProxyT::StartNewRequest domain = " << strHost
                               << " Port = " << m_Addr.GetPort());
            if (strHost.size() >= kMaxSocksHostLen) {
                CM_ASSERTE(strHost.size() < kMaxSocksHostLen);
                return CM_ERROR_FAILURE;
            }
            strSend.push_back(3);
            strSend.push_back(static_cast<char>(strHost.size()));
            strSend += strHost;
        }
        strSend.append(reinterpret_cast<const char*>(&m_wSvrPort), 2);
        m_State = STATE_CONNECT_REMOTE;
    } else {
        CM_WARNING_TRACE_THIS("CCmConnectorSocksProxyT::StartNewRequest, wrong state=" << m_State);
        CM_ASSERTE(FALSE);
        return CM_ERROR_UNEXPECTED;
    }
    m_strReply.clear();
    CCmMessageBlock mb(static_cast<DWORD>(strSend.size()), strSend.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(strSend.size()));
    const CmResult rv = m_pTransport->SendData(mb);
    if (rv != CM_OK)
        CM_WARNING_TRACE_THIS("CCmConnectorSocksProxyT::StartNewRequest, SendData() failed! len=" << strSend.size()
                              << " rv=" << rv);
    return rv;
}

template <class Upper, class Transport, class Socket>
int CCmConnectorSocksProxyT<Upper, Transport, Socket>::JudgeReply(SOCKS_STATE aState,
                                                                 CCmHttpProxyInfo::PROXY_TYPE aType,
                                                                 const CCmString& aReply)
{
    const size_t nLen = aReply.size();
    const auto byte = [&aReply](size_t i) { return static_cast<unsigned char>(aReply[i]); };
    if (aState == STATE_CONNECT_PROXY) {
        if (nLen < 2)
            return 0;
        return byte(0) == 5 && (byte(1) == 0 || byte(1) == 2) ? 2 : -1;
    }
    if (aState != STATE_CONNECT_REMOTE || nLen == 0)
        return nLen == 0 ? 0 : -1;
    if (aType == CCmHttpProxyInfo::SOCK4_PROXY) {
        if (byte(0) == 5)
            return nLen >= 2 ? -2 : 0;
        if (byte(0) != 0 || (nLen >= 2 && byte(1) != 90))
            return -1;
        return nLen >= 8 ? 8 : 0;
    }
    if (byte(0) != 5 || (nLen >= 2 && byte(1) != 0))
        return -1;
    if (nLen < 5)
        return 0;
    size_t nWant = 0;
    switch (byte(3)) {
    case 1:
        nWant = 4 + 4 + 2;
        break;
    case 4:
        nWant = 4 + 16 + 2;
        break;
    case 3:
        // Never fewer than the ten bytes of the shortest reply, whatever
        // the name's length says.
        nWant = std::max<size_t>(10, 4 + 1 + byte(4) + 2);
        break;
    default:
        // A bound address of a type with no known length: the shortest
        // reply's ten bytes grant the tunnel.
        nWant = 10;
        break;
    }
    return nLen >= nWant ? static_cast<int>(nWant) : 0;
}

template <class Upper, class Transport, class Socket>
void CCmConnectorSocksProxyT<Upper, Transport, Socket>::OnReceive(CCmMessageBlock& aData, ICmTransport* /*aTrptId*/,
                                                                 CCmTransportParameter* /*aPara*/)
{
    RecordProgress_i(CCmHttpProxyManager::IS_DONE);
    // Bytes that come while no reply is awaited are left unread.
    if (m_State != STATE_CONNECT_PROXY && m_State != STATE_CONNECT_REMOTE)
        return;
    m_strReply += aData.FlattenChained();
    const int nJudge = JudgeReply(m_State, m_ProxyType, m_strReply);
    const unsigned char b0 = m_strReply.empty() ? 0 : static_cast<unsigned char>(m_strReply[0]);
    const unsigned char b1 = m_strReply.size() < 2 ? 0 : static_cast<unsigned char>(m_strReply[1]);
    if (nJudge == 0)
        return;
    if (nJudge == -2) {
        CM_WARNING_TRACE_THIS("CCmConnectorSocksProxyT::OnReceive, not sock4, try sock5");
        m_State = STATE_IDLE;
        m_ProxyType = CCmHttpProxyInfo::SOCK5_PROXY;
        m_pTransport->Disconnect(CM_OK);
        m_pTransport = nullptr;
        if (const int nRet = Connect(m_Addr, nullptr))
            Fail_i(nRet);
        return;
    }
    if (nJudge < 0) {
        // The proxy's bytes as the signed characters they were read into.
        const int n0 = static_cast<signed char>(b0);
        const int n1 = static_cast<signed char>(b1);
        const char* pszWhich = m_State == STATE_CONNECT_PROXY                 ? "fail1"
                               : m_ProxyType == CCmHttpProxyInfo::SOCK4_PROXY ? "fail2"
                                                                              : "fail3";
        CM_WARNING_TRACE_THIS("CCmConnectorSocksProxyT::OnReceive, " << pszWhich << ", len=" << m_strReply.size()
                                                                     << " buf[0]=" << n0 << " buf[1]=" << n1);
        Fail_i(CM_ERROR_NETWORK_SOCKET_ERROR);
        return;
    }
    if (m_State == STATE_CONNECT_PROXY) {
        m_ClientMethod = b1;
        const CmResult rv = StartNewRequest();
        if (rv != CM_OK)
            Fail_i(CM_ERROR_NETWORK_SOCKET_ERROR);
        return;
    }
    // Granted: what followed the reply belongs to the tunnel's first bytes.
    m_State = STATE_SUCCESS;
    CCmComAutoPtr<Transport> pTransport(m_pTransport);
    m_pTransport = nullptr;
    const size_t nUsed = static_cast<size_t>(nJudge);
    if (m_strReply.size() > nUsed)
        pTransport->PutBack(m_strReply.data() + nUsed, static_cast<DWORD>(m_strReply.size() - nUsed));
    m_strReply.clear();
    m_Upper.OnConnectIndication(CM_OK, pTransport.Get(), this);
}
