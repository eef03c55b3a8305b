// Proxy connector: the host's proxy list walked attempt by attempt.
#include "session/http/CmConnectorProxy.h"

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "toolkit/CmTrace.h"

namespace {

const long kTunnelGuardSeconds = 10;

}  // namespace

CCmConnectorProxy::CCmConnectorProxy(ICmReactor* aReactor, ICmProxyPathSink& aSink, int aNeedTunnel)
    : m_tvGuard(kTunnelGuardSeconds, 0),
      m_pReactor(aReactor),
      m_Sink(aSink),
      m_TcpConnect(aReactor, *this),
      m_HttpConnetor(aReactor, *this),
      m_SocksConnector(aReactor, *this, nullptr),
      m_pHttpProxyManager(nullptr),
      m_bNeedTunnel(aNeedTunnel ? TRUE : FALSE),
      m_bOnConnectFlag(FALSE)
{
    CM_INFO_TRACE_THIS("CCmConnectorProxyT::CCmConnectorProxyT()");
}

CCmConnectorProxy::~CCmConnectorProxy()
{
    CM_INFO_TRACE_THIS("CCmConnectorProxyT::~CCmConnectorProxyT()");
    Close(CM_OK);
}

CCmString CCmConnectorProxy::HostKey_i() const
{
    return m_AddrSvr.GetHostName().empty() ? m_AddrSvr.GetIpDisplayName() : m_AddrSvr.GetHostName();
}

int CCmConnectorProxy::Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal)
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

int CCmConnectorProxy::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ACmConnectorInternal* aId)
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
            CCmString strPutBack;
            const CM_HANDLE hdNew = pStream->DetachHandle(strPutBack);
            CM_ASSERTE(hdNew != CM_INVALID_HANDLE);
            Close(CM_OK);
            m_Sink.OnProxyPath(CM_OK, hdNew, strPutBack);
            return 0;
        }
        CM_ERROR_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication, transport isn't alive! err=" << errno);
    }

    Close(CM_OK);
    switch (aReason) {
    case CM_OK:
        m_Sink.OnProxyPath(CM_ERROR_NETWORK_SOCKET_ERROR, CM_INVALID_HANDLE, CCmString());
        return 0;
    case CM_ERROR_NETWORK_PROXY_SERVER_ERROR:
        m_Sink.OnProxyPath(aReason, CM_INVALID_HANDLE, CCmString());
        return 0;
    case CM_ERROR_NETWORK_PROXY_AUTH_FAILED:
    case CM_ERROR_NETWORK_PROXY_AUTH_CANCELLED:
        CM_INFO_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication  aReason = " << aReason);
        m_Sink.OnProxyPath(aReason, CM_INVALID_HANDLE, CCmString());
        return 0;
    default:
        break;
    }
    if (!m_pProxyInfo.Get()) {
        m_Sink.OnProxyPath(aReason, CM_INVALID_HANDLE, CCmString());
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
        m_Sink.OnProxyPath(nRet, CM_INVALID_HANDLE, CCmString());
        return 0;
    }
    m_pHttpProxyManager->Rewind();
    CM_WARNING_TRACE_THIS("CCmConnectorProxyT::OnConnectIndication already try all proxy items, now rewind and try "
                          "directly once");
    m_Sink.OnProxyPath(CM_ERROR_NETWORK_NO_PROXY, CM_INVALID_HANDLE, CCmString());
    return 0;
}

void CCmConnectorProxy::OnTimer(CCmTimerWrapperID* /*aId*/)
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

void CCmConnectorProxy::OnObserve(const char* aTopic, void* aData)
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
        m_Sink.OnProxyPath(nResult, CM_INVALID_HANDLE, CCmString());
        return;
    }
    const int nRet = Connect(m_AddrSvr, nullptr);
    if (nRet == 0)
        return;
    CM_WARNING_TRACE_THIS("CCmConnectorProxyT::OnObserve have no proxy, failed to connect");
    Close(CM_OK);
    m_pProxyInfo = nullptr;
    m_Sink.OnProxyPath(nRet, CM_INVALID_HANDLE, CCmString());
}

int CCmConnectorProxy::Close(CmResult aReason)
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

BOOL CCmConnectorProxy::IsSameAsCachedProxy()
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
