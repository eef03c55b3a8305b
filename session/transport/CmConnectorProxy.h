// Reaching a destination through the proxies the proxy manager lists for its
// host: an HTTP CONNECT or SOCKS tunnel (or, without a tunnel, a plain TCP
// connection to the proxy itself), a 10-second guard on a tunnel attempt,
// the next proxy of the list after a failure, and "no proxy" (20021) once
// the list is used up, so that the owner may go direct. On success the
// socket leaves the transport that carried the proxy exchange and is
// wrapped in a transport of the owner's kind, with any bytes that already
// followed the proxy's answer.
#pragma once

#include "session/http/CmHttpProxyInfo.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorHttpProxy.h"
#include "session/transport/CmConnectorSocksProxy.h"
#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmTransportTcp.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"

class CCmConnectorProxyBase : public ACmConnectorInternal, public ICmObserver, public CCmTimerWrapperIDSink
{
public:
    CCmConnectorProxyBase(ICmReactor* aReactor, int aNeedTunnel);
    ~CCmConnectorProxyBase() override;

    // 0: under way, or waiting for the host's proxy list; 20021: no proxy
    // can be used; 10001: no proxy manager.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override;
    int Close(CmResult aReason = CM_OK) override;
    void OnTimer(CCmTimerWrapperID* aId) override;
    // The proxy manager knows the host's list now.
    void OnObserve(const char* aTopic, void* aData) override;
    // The result of an inner connector or of the guard.
    int OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* aId);
    // Whether the manager would still hand out the current proxy.
    BOOL IsSameAsCachedProxy();

    // How long a tunnel attempt may take to reach its proxy.
    CCmTimeValue m_tvGuard;

protected:
    // Tells the owner: a socket (with bytes already read from it) on
    // success, else the reason.
    virtual void Report_i(CmResult aReason, CM_HANDLE aHandle, const CCmString& aPutBack) = 0;

    ICmReactor* m_pReactor;

private:
    CCmString HostKey_i() const;
    void Fail_i(CmResult aReason);

    CCmConnectorTcpT<CCmConnectorProxyBase, CCmTransportTcp, CCmSocketTcp> m_TcpConnect;
    CCmConnectorHttpProxy m_HttpConnetor;
    CCmConnectorSocksProxy m_SocksConnector;
    CCmComAutoPtr<CCmHttpProxyInfo> m_pProxyInfo;
    CCmInetAddr m_AddrSvr;
    CCmHttpProxyManager* m_pHttpProxyManager;
    BOOL m_bNeedTunnel;
    BOOL m_bOnConnectFlag;
    CCmTimerWrapperID m_Timer;
};

// The owner's side: Upper is told OnConnectIndication(reason, Transport*, this).
template <class Upper, class Transport>
class CCmConnectorProxyT : public CCmConnectorProxyBase
{
public:
    CCmConnectorProxyT(ICmReactor* aReactor, Upper& aUpper, int aNeedTunnel)
        : CCmConnectorProxyBase(aReactor, aNeedTunnel), m_Upper(aUpper)
    {
    }

protected:
    void Report_i(CmResult aReason, CM_HANDLE aHandle, const CCmString& aPutBack) override
    {
        if (aReason != CM_OK || aHandle == CM_INVALID_HANDLE) {
            m_Upper.OnConnectIndication(aReason == CM_OK ? CM_ERROR_NETWORK_SOCKET_ERROR : aReason, nullptr, this);
            return;
        }
        CCmComAutoPtr<Transport> pTransport(new Transport(m_pReactor));
        pTransport->GetPeer().SetHandle(aHandle);
        pTransport->PutBack(aPutBack.data(), static_cast<DWORD>(aPutBack.size()));
        m_Upper.OnConnectIndication(CM_OK, pTransport.Get(), this);
    }

private:
    Upper& m_Upper;
};
