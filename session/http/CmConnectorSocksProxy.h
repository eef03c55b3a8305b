// A tunnel through a SOCKS proxy: a TCP connection to the proxy, SOCKS 4 or
// 5 (no authentication) spoken over it, and on a granted request the
// transport, now a byte pipe to the destination, handed to the owning proxy
// connector. A destination known only by name, an IPv6 destination and a
// SOCKS4 proxy that answers as SOCKS5 make it speak SOCKS5. Replies are
// collected until complete; bytes after a reply go along with the transport.
#pragma once

#include <memory>

#include "session/http/CmHttpProxyInfo.h"
#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmTransportTcp.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmString.h"

class CCmConnectorProxy;

class CCmConnectorSocksProxy : public ACmConnectorInternal, public ICmTransportSink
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

    CCmConnectorSocksProxy(ICmReactor* aReactor, CCmConnectorProxy& aUpper, CCmHttpProxyInfo* aProxyInfo);
    ~CCmConnectorSocksProxy() override;

    void SetProxyInfo(CCmHttpProxyInfo* aProxyInfo);
    // 0: connecting to the proxy; -1 without a proxy or when the connect failed at once.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override;
    int Close(CmResult aReason = CM_OK) override;

    int OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* aId);
    // Sends the next message for the state: 0, or a failure code.
    CmResult StartNewRequest();

    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;

    // What a reply in aReply (collected so far) means in aState for a proxy
    // of aType: >0 the length of a complete granting reply, 0 more bytes
    // are needed, -1 refused, -2 a SOCKS5 answer to a SOCKS4 request.
    static int JudgeReply(SOCKS_STATE aState, CCmHttpProxyInfo::PROXY_TYPE aType, const CCmString& aReply);

    SOCKS_STATE GetState() const { return m_State; }

private:
    void Fail_i(CmResult aReason);

    ICmReactor* m_pReactor;
    CCmConnectorProxy& m_Upper;
    CCmConnectorTcpT<CCmConnectorSocksProxy, CCmTransportTcp, CCmSocketTcp> m_TcpConnector;
    CCmComAutoPtr<CCmTransportTcp> m_pTransport;
    SOCKS_STATE m_State;
    CCmComAutoPtr<CCmHttpProxyInfo> m_pProxyInfo;
    CCmHttpProxyInfo::PROXY_TYPE m_ProxyType;
    CCmInetAddr m_Addr;
    BYTE m_ClientMethod;
    // The reply bytes collected so far.
    CCmString m_strReply;
};
