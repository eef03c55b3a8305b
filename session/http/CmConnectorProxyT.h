// Reaching a destination through the proxies the proxy manager lists for its
// host: an HTTP CONNECT or SOCKS tunnel (or, without a tunnel, a plain TCP
// connection to the proxy itself), a 10-second guard on a tunnel attempt,
// the next proxy of the list after a failure, and "no proxy" (20021) once
// the list is used up, so that the owner may go direct. On success the
// socket leaves the transport that carried the proxy exchange and is wrapped
// in a new Transport, with any bytes that already followed the proxy's
// answer; Upper is told OnConnectIndication(reason, Transport* or null,
// this) once per attempt. Header-only, in this library because it needs the
// proxy manager; the connectors beneath get theirs through the hooks this
// library installs (CmHttpHooks.cpp).
#pragma once

#include <strings.h>

#include <cerrno>
#include <cstring>

#include "session/http/CmConnectorHttpProxyT.h"
#include "session/http/CmConnectorSocksProxyT.h"
#include "session/http/CmHttpProxyInfo.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionInterface.h"
#include "session/transport/CmConnectorTcpT.h"
#include "session/transport/CmTransportTcp.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"
#include "toolkit/CmTrace.h"

template <class Upper, class Transport, class Socket>
class CCmConnectorProxyT : public ACmConnectorInternal, public ICmObserver, public CCmTimerWrapperIDSink
{
public:
    // aNeedTunnel 0: a plain TCP connection to the proxy itself.
    CCmConnectorProxyT(ICmReactor* aReactor, Upper& aUpper, int aNeedTunnel)
        : m_tvGuard(kTunnelGuardSeconds, 0),
          m_pReactor(aReactor),
          m_Upper(aUpper),
          m_TcpConnect(aReactor, *this),
          m_HttpConnetor(aReactor, *this),
          m_SocksConnector(aReactor, *this, nullptr),
          m_pHttpProxyManager(nullptr),
          m_bNeedTunnel(aNeedTunnel ? TRUE : FALSE),
          m_bOnConnectFlag(FALSE)
    {
        CM_INFO_TRACE_THIS("CCmConnectorProxyT::CCmConnectorProxyT()");
    }

    ~CCmConnectorProxyT() override
    {
        CM_INFO_TRACE_THIS("CCmConnectorProxyT::~CCmConnectorProxyT()");
        Close(CM_OK);
    }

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
    void SetGuard(const CCmTimeValue& aGuard) { m_tvGuard = aGuard; }

private:
    static constexpr long kTunnelGuardSeconds = 10;

    // The destination's name, or its address text when it has none: the
    // manager keeps the host's list under it.
    CCmString HostKey_i() const
    {
        return m_AddrSvr.GetHostName().empty() ? m_AddrSvr.GetIpDisplayName() : m_AddrSvr.GetHostName();
    }
    void Report_i(CmResult aReason) { m_Upper.OnConnectIndication(aReason, nullptr, this); }
    // The socket of aTrpt, now a pipe to the destination, in a new Transport.
    void HandOver_i(CCmTransportTcp& aTrpt);

    CCmTimeValue m_tvGuard;
    ICmReactor* m_pReactor;
    Upper& m_Upper;
    CCmConnectorTcpT<CCmConnectorProxyT, CCmTransportTcp, CCmSocketTcp> m_TcpConnect;
    CCmConnectorHttpProxyT<CCmConnectorProxyT, CCmTransportTcp, CCmSocketTcp> m_HttpConnetor;
    CCmConnectorSocksProxyT<CCmConnectorProxyT, CCmTransportTcp, CCmSocketTcp> m_SocksConnector;
    CCmComAutoPtr<CCmHttpProxyInfo> m_pProxyInfo;
    CCmInetAddr m_AddrSvr;
    CCmHttpProxyManager* m_pHttpProxyManager;
    BOOL m_bNeedTunnel;
    BOOL m_bOnConnectFlag;
    CCmTimerWrapperID m_Timer;
};

template <class Upper, class Transport, class Socket>
int CCmConnectorProxyT<Upper, Transport, Socket>::Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal)
{
    CM_INFO_TRACE_THIS("CCmConnectorProxyT::Connect, Host = " << aAddr.GetHostName() << " addr ="
                       << aAddr.GetIpDisplayName() << " port = " << aAddr.GetPort() << " local = "
                       << (aAddrLocal ? aAddrLocal->GetIpDisplayName() : CCmString(" default")));
    if (!m_pHttpProxyManager)
        m_pHttpProxyManager = CCmHttpProxyManager::Instance();
    m_bOnConnectFlag = FALSE;
    m_Timer.Cancel();
    CM_ASSERTE_RETURN(m_pHttpProxyManager, CM_ERROR_FAILURE);
    if (&aAddr != &m_AddrSvr)
        m_AddrSvr = aAddr;
    CM_ASSERTE(!aAddrLocal);

    const CCmString strKey = HostKey_i();
    const WORD wPort = m_AddrSvr.GetPort();
    for (;;) {
        CCmHttpProxyInfo* pInfo = nullptr;
        const int nNext = m_pHttpProxyManager->GetProxyInfo(strKey, wPort, pInfo);
        m_pProxyInfo = pInfo;
        if (pInfo)
            pInfo->ReleaseReference();
        if (nNext == ICmHttpProxyInfoGetter::NEXT_WOULDBLCOK) {
            m_pHttpProxyManager->AddObserver(this);
            return 0;
        }
        if (nNext != ICmHttpProxyInfoGetter::NEXT_SUCCESS) {
            CM_WARNING_TRACE_THIS("CCmConnectorProxyT::Connect, GetProxyInfo() none. addr="
                                  << m_AddrSvr.GetIpDisplayName() << " port=" << wPort);
            return CM_ERROR_NETWORK_NO_PROXY;
        }
        if (!m_pProxyInfo.Get() || m_pProxyInfo->GetProxyType() == CCmHttpProxyInfo::DIRECT) {
            CM_WARNING_TRACE_THIS("CCmConnectorProxyT::Connect, GetProxyInfo() DIRECT, not supported. addr="
                                  << m_AddrSvr.GetIpDisplayName() << " port=" << wPort);
            m_pHttpProxyManager->Rewind();
            return CM_ERROR_NETWORK_NO_PROXY;
        }

        int nRet = -1;
        ACmConnectorInternal* pStarted = nullptr;
        if (m_bNeedTunnel) {
            if (m_pProxyInfo->GetProxyType() <= CCmHttpProxyInfo::HTTPS_PROXY) {
                m_HttpConnetor.SetProxyInfo(m_pProxyInfo.Get());
                pStarted = &m_HttpConnetor;
            } else {
                m_SocksConnector.SetProxyInfo(m_pProxyInfo.Get());
                pStarted = &m_SocksConnector;
            }
            m_Timer.Schedule(this, m_tvGuard, 1);
            nRet = pStarted->Connect(m_AddrSvr, nullptr);
        } else {
            CCmInetAddr addrProxy(m_pProxyInfo->GetHostName().c_str(), m_pProxyInfo->GetPort());
            pStarted = &m_TcpConnect;
            nRet = m_TcpConnect.Connect(addrProxy, nullptr);
        }
        if (nRet == 0)
            return 0;
        m_Timer.Cancel();
        pStarted->Close(CM_OK);
        if (m_pHttpProxyManager->ClearCacheProxy(strKey, wPort) == CM_ERROR_FOUND)
            continue;
        m_pHttpProxyManager->Rewind();
        return CM_ERROR_NETWORK_NO_PROXY;
    }
}

template <class Upper, class Transport, class Socket>
void CCmConnectorProxyT<Upper, Transport, Socket>::HandOver_i(CCmTransportTcp& aTrpt)
{
    CCmString strPutBack;
    const CM_HANDLE hdNew = aTrpt.DetachHandle(strPutBack);
    CM_ASSERTE(hdNew != CM_INVALID_HANDLE);
    Close(CM_OK);
    if (hdNew == CM_INVALID_HANDLE) {
        Report_i(CM_ERROR_NETWORK_SOCKET_ERROR);
        return;
    }
    CCmComAutoPtr<Transport> pTransport(new Transport(m_pReactor));
    Socket& sockPeer = pTransport->GetPeer();
    sockPeer.SetHandle(hdNew);
    pTransport->PutBack(strPutBack.data(), static_cast<DWORD>(strPutBack.size()));
    m_Upper.OnConnectIndication(CM_OK, pTransport.Get(), this);
}

template <class Upper, class Transport, class Socket>
int CCmConnectorProxyT<Upper, Transport, Socket>::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt,
                                                                    ACmConnectorInternal* aId)
{
    CM_INFO_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication, aReason = " << aReason << " Transport = "
                       << static_cast<const void*>(aTrpt) << " ACmConnectorInternal = "
                       << static_cast<const void*>(aId));
    if (m_bOnConnectFlag)
        return 0;
    m_Timer.Cancel();
    m_bOnConnectFlag = TRUE;
    CCmComAutoPtr<ICmTransport> pKeep(aTrpt);

    if (aReason == CM_OK) {
        CM_ASSERTE(aTrpt);
        CCmTransportTcp* pStream = dynamic_cast<CCmTransportTcp*>(aTrpt);
        BOOL bAlive = FALSE;
        if (pStream)
            pStream->GetOption(CM_OPT_TRANSPORT_SOCK_ALIVE, &bAlive);
        // A socket the proxy has closed already is never taken.
        if (bAlive) {
            HandOver_i(*pStream);
            return 0;
        }
        CM_ERROR_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication, transport isn't alive! err=" << errno);
    }

    Close(CM_OK);
    switch (aReason) {
    case CM_OK:
        Report_i(CM_ERROR_NETWORK_SOCKET_ERROR);
        return 0;
    case CM_ERROR_NETWORK_PROXY_SERVER_ERROR:
        Report_i(aReason);
        return 0;
    case CM_ERROR_NETWORK_PROXY_AUTH_FAILED:
    case CM_ERROR_NETWORK_PROXY_AUTH_CANCELLED:
        CM_INFO_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication  aReason = " << aReason);
        Report_i(aReason);
        return 0;
    default:
        break;
    }
    if (!m_pProxyInfo.Get()) {
        Report_i(aReason);
        return 0;
    }
    CmResult rvNext = CM_ERROR_FOUND;
    if (IsSameAsCachedProxy()) {
        CM_INFO_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication  same proxy as before, clear cached and try next "
                           "if it is available");
        rvNext = m_pHttpProxyManager->ClearCacheProxy(HostKey_i(), m_AddrSvr.GetPort());
    } else {
        CM_INFO_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication  not same proxy as before, not clear cached");
    }
    if (rvNext == CM_ERROR_FOUND) {
        const int nRet = Connect(m_AddrSvr, nullptr);
        if (nRet == 0)
            return 0;
        if (nRet == CM_ERROR_NETWORK_NO_PROXY)
            CM_WARNING_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication have no proxy");
        Report_i(nRet);
        return 0;
    }
    m_pHttpProxyManager->Rewind();
    CM_WARNING_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication already try all proxy items, now rewind and try "
                          "directly once");
    Report_i(CM_ERROR_NETWORK_NO_PROXY);
    return 0;
}

template <class Upper, class Transport, class Socket>
void CCmConnectorProxyT<Upper, Transport, Socket>::OnTimer(CCmTimerWrapperID* /*aId*/)
{
    if (m_pHttpProxyManager && m_pHttpProxyManager->IsAuthDialogPopup()) {
        CM_INFO_TRACE_THIS("CCmConnectorProxyT::OnTimer dialog popup, do nothing");
        return;
    }
    CCmHttpProxyManager::PROCESS_STATUS nProgress = CCmHttpProxyManager::IS_NONE;
    if (m_pHttpProxyManager && m_pProxyInfo.Get())
        nProgress = m_pHttpProxyManager->GetProxyProgress(m_pProxyInfo->GetHostName(), this);
    if (nProgress <= CCmHttpProxyManager::IS_CONNECTING) {
        CM_INFO_TRACE_THIS("CCmConnectorProxyT::OnTimer failed to connect proxy, try next if it is available");
        OnConnectIndication(CM_ERROR_NETWORK_CONNECT_TIMEOUT, nullptr, this);
        return;
    }
    CM_INFO_TRACE_THIS("CCmConnectorProxyT::OnTimer other status, do nothing");
}

template <class Upper, class Transport, class Socket>
void CCmConnectorProxyT<Upper, Transport, Socket>::OnObserve(const char* aTopic, void* aData)
{
    CM_ASSERTE(aTopic && !strcmp(aTopic, "HttpProxyManager"));
    m_Timer.Cancel();
    if (m_bOnConnectFlag)
        return;
    m_bOnConnectFlag = TRUE;
    const int32_t nResult = aData ? *static_cast<int32_t*>(aData) : 0;
    if (nResult == CM_ERROR_NETWORK_PROXY_AUTH_FAILED || nResult == CM_ERROR_NETWORK_PROXY_AUTH_CANCELLED) {
        Close(CM_OK);
        m_pProxyInfo = nullptr;
        Report_i(nResult);
        return;
    }
    const int nRet = Connect(m_AddrSvr, nullptr);
    if (nRet == 0)
        return;
    CM_WARNING_TRACE_THIS("CCmConnectorProxyT::OnObserve have no proxy, failed to connect");
    Close(CM_OK);
    m_pProxyInfo = nullptr;
    Report_i(nRet);
}

template <class Upper, class Transport, class Socket>
int CCmConnectorProxyT<Upper, Transport, Socket>::Close(CmResult aReason)
{
    m_Timer.Cancel();
    CM_INFO_TRACE_THIS("CCmConnectorProxyT::Close, aReason = " << aReason);
    if (!m_bOnConnectFlag && aReason == CM_ERROR_NETWORK_CONNECT_TIMEOUT && IsSameAsCachedProxy()) {
        CM_INFO_TRACE_THIS("CCmConnectorProxyT::Close  same proxy as before, clear cached and try next if it is "
                           "available");
        m_pHttpProxyManager->ClearCacheProxy(HostKey_i(), m_AddrSvr.GetPort());
    }
    m_TcpConnect.Close(CM_OK);
    m_HttpConnetor.Close(CM_OK);
    m_SocksConnector.Close(CM_OK);
    if (m_pHttpProxyManager)
        m_pHttpProxyManager->RemoveObserver(this);
    return 0;
}

template <class Upper, class Transport, class Socket>
BOOL CCmConnectorProxyT<Upper, Transport, Socket>::IsSameAsCachedProxy()
{
    if (!m_pHttpProxyManager)
        m_pHttpProxyManager = CCmHttpProxyManager::Instance();
    if (!m_pHttpProxyManager || !m_pProxyInfo.Get())
        return FALSE;
    CCmHttpProxyInfo* pCached = nullptr;
    const int nNext = m_pHttpProxyManager->GetProxyInfo(HostKey_i(), m_AddrSvr.GetPort(), pCached);
    CCmComAutoPtr<CCmHttpProxyInfo> pHold(pCached);
    if (pCached)
        pCached->ReleaseReference();
    if (nNext != ICmHttpProxyInfoGetter::NEXT_SUCCESS || !pCached)
        return FALSE;
    CM_INFO_TRACE_THIS("CCmConnectorProxyT::IsSameAsCachedProxy,  current used proxy =" << m_pProxyInfo->GetHostName()
                       << " cached in manager proxy = " << pCached->GetHostName());
    const CCmString strMine = m_pProxyInfo->GetHostName();
    const CCmString strCached = pCached->GetHostName();
    return strMine.size() == strCached.size() && strcasecmp(strMine.c_str(), strCached.c_str()) == 0 &&
           m_pProxyInfo->GetPort() == pCached->GetPort() &&
           m_pProxyInfo->GetProxyType() == pCached->GetProxyType();
}
