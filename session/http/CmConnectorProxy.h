// Reaching a destination through the proxies the proxy manager lists for its
// host: an HTTP CONNECT or SOCKS tunnel (or, without a tunnel, a plain TCP
// connection to the proxy itself), a 10-second guard on a tunnel attempt,
// the next proxy of the list after a failure, and "no proxy" (20021) once
// the list is used up, so that the owner may go direct. On success the
// socket leaves the transport that carried the proxy exchange and goes to
// the sink, with any bytes that already followed the proxy's answer. The
// connectors make such paths through the hook this library installs
// (session/transport/CmConnectorProxyT.h).
#pragma once

#include "session/http/CmConnectorHttpProxy.h"
#include "session/http/CmConnectorSocksProxy.h"
#include "session/http/CmHttpProxyInfo.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorHooks.h"
#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmTransportTcp.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"

class CCmConnectorProxy : public ICmProxyPath, public ICmObserver, public CCmTimerWrapperIDSink
{
public:
    CCmConnectorProxy(ICmReactor* aReactor, ICmProxyPathSink& aSink, int aNeedTunnel);
    ~CCmConnectorProxy() override;

    // 0: under way, or waiting for the host's proxy list; 20021: no proxy
    // can be used; 10001: no proxy manager.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override;
    int Close(CmResult aReason = CM_OK) override;
    void SetGuard(const CCmTimeValue& aGuard) override { m_tvGuard = aGuard; }
    void OnTimer(CCmTimerWrapperID* aId) override;
    // The proxy manager knows the host's list now.
    void OnObserve(const char* aTopic, void* aData) override;
    // The result of an inner connector or of the guard.
    int OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* aId);
    // Whether the manager would still hand out the current proxy.
    BOOL IsSameAsCachedProxy();

private:
    CCmString HostKey_i() const;

    // How long a tunnel attempt may take to reach its proxy.
    CCmTimeValue m_tvGuard;
    ICmReactor* m_pReactor;
    ICmProxyPathSink& m_Sink;
    CCmConnectorTcpT<CCmConnectorProxy, CCmTransportTcp, CCmSocketTcp> m_TcpConnect;
    CCmConnectorHttpProxy m_HttpConnetor;
    CCmConnectorSocksProxy m_SocksConnector;
    CCmComAutoPtr<CCmHttpProxyInfo> m_pProxyInfo;
    CCmInetAddr m_AddrSvr;
    CCmHttpProxyManager* m_pHttpProxyManager;
    BOOL m_bNeedTunnel;
    BOOL m_bOnConnectFlag;
    CCmTimerWrapperID m_Timer;
};
