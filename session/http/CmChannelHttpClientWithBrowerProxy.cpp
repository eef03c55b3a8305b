// Browser-proxy channel: the host's proxy list walked by a plain channel.
#include "session/http/CmChannelHttpClientWithBrowerProxy.h"

#include <cstring>

#include "session/http/CmChannelManager.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

// m_bOnConnectCalled starts false and separates the first connection result, which goes to
// OnConnect, from results of later reconnections, which Report_i handles itself.
CCmChannelHttpClientWithBrowerProxy::CCmChannelHttpClientWithBrowerProxy(CCmHttpUrl* aURL, DWORD aFlag)
    : CCmChannelHttpClient(aURL, aFlag),
      m_pHttpProxyManager(CCmHttpProxyManager::Instance()),
      m_pSinkTemp(nullptr),
      m_bOnConnectCalled(FALSE)
{
    CM_ASSERTE(CM_BIT_ENABLED(aFlag, CCmChannelManager::CFLAG_WITH_BROWER_PROXY));
    CM_ASSERTE(m_pUrl.Get() && m_pUrl->GetScheme() == CCmHttpUrl::s_pszSchemeHttp);
}

CCmChannelHttpClientWithBrowerProxy::~CCmChannelHttpClientWithBrowerProxy()
{
    // Inside a destructor the call resolves to this class's Close_t, which takes the object off
    // the proxy manager's observers before it disappears.
    Close_t(CM_OK);
}

// Called by the user, by OnObserve once the list is known, and by OnConnectIndication for the next
// proxy. The last two pass m_pSinkTemp back in, which is why a repeated call with the same sink is
// accepted.
CmResult CCmChannelHttpClientWithBrowerProxy::AsyncOpen(ICmChannelSink* aSink)
{
    CM_ASSERTE_RETURN(aSink, CM_ERROR_INVALID_ARG);
    CM_ASSERTE(!m_pSinkTemp || m_pSinkTemp == aSink);
    m_pSinkTemp = aSink;
    CM_ASSERTE_RETURN(m_pHttpProxyManager, CM_ERROR_FAILURE);

    CCmHttpProxyInfo* pInfo = nullptr;
    const int nNext = m_pHttpProxyManager->GetProxyInfo(m_pUrl->GetHostName(), m_pUrl->GetPort(), pInfo);
    m_AuthProxy.m_pProxyInfo = pInfo;
    // Released only after the assignment, so the info cannot vanish before m_AuthProxy has taken
    // it.
    if (pInfo)
        pInfo->ReleaseReference();
    if (nNext == ICmHttpProxyInfoGetter::NEXT_SUCCESS && pInfo) {
        // The request URI becomes the absolute URL, the Host the URL's.
        SetRequestMethod_i(m_RequestHeader.GetMethod());
        return CCmChannelHttpClient::AsyncOpen(aSink);
    }
    if (nNext == ICmHttpProxyInfoGetter::NEXT_WOULDBLCOK) {
        // CM_OK here means waiting, not connecting: OnObserve repeats the open when the manager
        // announces its list.
        m_pHttpProxyManager->AddObserver(this);
        return CM_OK;
    }
    CM_WARNING_TRACE_THIS("CCmChannelHttpClientWithBrowerProxy::AsyncOpen, GetProxyInfo() none. addr="
                          << m_pUrl->GetHostName() << " port=" << m_pUrl->GetPort());
    return CM_ERROR_FAILURE;
}

// The first AsyncOpen has already returned CM_OK by now, so a failure of the repeated open can
// reach the user only through OnConnect.
void CCmChannelHttpClientWithBrowerProxy::OnObserve(const char* aTopic, void* /*aData*/)
{
    if (!aTopic || strcmp(aTopic, "HttpProxyManager") != 0)
        return;
    CM_ASSERTE_RETURN_VOID(m_pSinkTemp);
    const CmResult rv = AsyncOpen(m_pSinkTemp);
    if (rv != CM_OK)
        m_pSinkTemp->OnConnect(rv, this);
}

void CCmChannelHttpClientWithBrowerProxy::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt,
                                                              ICmAcceptorConnectorId* aRequestId)
{
    CM_ASSERTE(static_cast<ICmAcceptorConnectorId*>(m_pConnector.Get()) == aRequestId);
    CM_INFO_TRACE_THIS("CCmChannelHttpClientWithBrowerProxy::OnConnectIndication, aReason=" << aReason << " aTrpt="
                       << static_cast<const void*>(aTrpt) << " aRequestId = "
                       << static_cast<const void*>(aRequestId));
    CmResult rv = aReason;
    if (rv != CM_OK) {
        CM_ASSERTE(!aTrpt);
        // The finished connector is let go first, since the AsyncOpen below may start another
        // connection.
        m_pConnector = nullptr;
        // This one error is reported as it stands, without trying another proxy.
        if (rv != CM_ERROR_NETWORK_PROXY_SERVER_ERROR) {
            const CmResult rvNext = m_pHttpProxyManager
                                        ? m_pHttpProxyManager->ClearCacheProxy(m_pUrl->GetHostName(), m_pUrl->GetPort())
                                        : CM_ERROR_NOT_FOUND;
            // CM_ERROR_FOUND means there is another proxy to try. With two proxies, a failure of
            // the first leads here and returns silently; if the second fails too and none is left,
            // the user gets CM_ERROR_NOT_FOUND, not the connection's own error.
            if (rvNext == CM_ERROR_FOUND) {
                rv = AsyncOpen(m_pSinkTemp);
                if (rv == CM_OK)
                    return;
            } else {
                rv = CM_ERROR_NOT_FOUND;
            }
        }
    } else {
        // The transport is kept only if it accepts this channel as its sink; otherwise that error
        // is reported in place of the success.
        rv = aTrpt->OpenWithSink(static_cast<CCmChannelHttpBase*>(this));
        if (rv == CM_OK)
            m_pTransport = aTrpt;
    }
    Report_i(rv);
}

void CCmChannelHttpClientWithBrowerProxy::Report_i(CmResult aReason)
{
    if (!m_bOnConnectCalled) {
        // Set before the call, so whatever the sink does inside OnConnect finds the first result
        // already delivered.
        m_bOnConnectCalled = TRUE;
        CM_ASSERTE_RETURN_VOID(m_pSinkTemp);
        m_pSinkTemp->OnConnect(aReason, this);
        return;
    }
    // A connection made again for the same opening (redirection,
    // authentication): a failure ends the channel, a success repeats the
    // stored request.
    if (aReason != CM_OK) {
        // Read before Disconnect, so the notice does not depend on what that call leaves in
        // m_pSink.
        ICmTransportSink* pSink = m_pSink;
        Disconnect(aReason);
        if (pSink)
            pSink->OnDisconnect(aReason, this);
        return;
    }
    // Clears what the parser holds of the previous response, so the answer to the repeated request
    // is parsed from the start.
    m_ParserResponse.Clear();
    m_bIsFirstSend = TRUE;
    CCmMessageBlock mb(static_cast<DWORD>(m_strFirstSend.size()), m_strFirstSend.data(), 0,
                       static_cast<DWORD>(m_strFirstSend.size()));
    SendData(mb, nullptr);
}

CmResult CCmChannelHttpClientWithBrowerProxy::Close_t(CmResult aReason)
{
    // Lets the next opening report through OnConnect again. Removing the observer keeps a list
    // that arrives late from reopening a closed channel.
    m_bOnConnectCalled = FALSE;
    if (m_pHttpProxyManager)
        m_pHttpProxyManager->RemoveObserver(this);
    return CCmChannelHttpClient::Close_t(aReason);
}
