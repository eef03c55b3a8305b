// HTTP tunnel connector: CONNECT through the client channel, the status judged.
#include "session/http/CmConnectorHttpProxy.h"

#include <arpa/inet.h>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmChannelManager.h"
#include "session/http/CmConnectorProxy.h"
#include "session/http/CmHttpProxyManager.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

CCmConnectorHttpProxy::CCmConnectorHttpProxy(ICmReactor* aReactor, CCmConnectorProxy& aUpper)
    : m_pReactor(aReactor), m_Upper(aUpper)
{
}

CCmConnectorHttpProxy::~CCmConnectorHttpProxy()
{
    Close(CM_OK);
    if (CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance())
        pManager->RemoveProxyAccess(this);
}

void CCmConnectorHttpProxy::SetProxyInfo(CCmHttpProxyInfo* aProxyInfo)
{
    CM_ASSERTE_RETURN_VOID(aProxyInfo);
    m_pProxyInfo = aProxyInfo;
    CM_ASSERTE(m_pProxyInfo->GetProxyType() == CCmHttpProxyInfo::HTTP_PROXY ||
               m_pProxyInfo->GetProxyType() == CCmHttpProxyInfo::HTTPS_PROXY);
}

CCmString CCmConnectorHttpProxy::TunnelUrl(const CCmInetAddr& aAddr)
{
    CCmString strHost = aAddr.GetHostName();
    if (strHost.empty())
        strHost = aAddr.GetIpDisplayName();
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, strHost.c_str(), bytes) == 1)
        strHost = "[" + strHost + "]";
    if (aAddr.GetPort() == 443)
        return "https://" + strHost;
    return "http://" + strHost + ":" + std::to_string(aAddr.GetPort());
}

int CCmConnectorHttpProxy::Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal)
{
    CM_INFO_TRACE_THIS("CCmConnectorHttpProxyT::Connect, Host = " << aAddr.GetHostName() << " addr ="
                       << aAddr.GetIpDisplayName() << " port = " << aAddr.GetPort() << " local = "
                       << (aAddrLocal ? aAddrLocal->GetIpDisplayName() : CCmString(" default")));
    CM_ASSERTE_RETURN(m_pProxyInfo.Get(), -1);
    CM_ASSERTE(!m_HttpChannel.Get());
    if (m_HttpChannel.Get()) {
        m_HttpChannel->Disconnect(CM_OK);
        m_HttpChannel = nullptr;
    }
    m_AddrServer = aAddr;
    const CCmString strUrl = TunnelUrl(aAddr);
    CCmHttpUrl* pUrl = nullptr;
    if (CCmChannelManager::Instance()->CreateUrl(pUrl, strUrl) != CM_OK) {
        CM_ERROR_TRACE_THIS("CCmConnectorHttpProxyT::Connect, unknown URL=" << strUrl);
        return -1;
    }
    m_HttpChannel = new CCmChannelHttpClient(pUrl, m_pProxyInfo.Get());
    pUrl->ReleaseReference();
    CmResult rv = m_HttpChannel->SetRequestMethod(CCmString("Connect"));
    CM_ASSERTE(CM_SUCCEEDED(rv));
    if (CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance())
        pManager->UpdateProxyProgress(m_pProxyInfo->GetHostName(), CCmHttpProxyManager::IS_CONNECTING, this);
    DWORD dwSkip = 1;
    rv = m_HttpChannel->SetOption(CM_OPT_HTTP_SKIP_CONTENT_LENGTH, &dwSkip);
    CM_ASSERTE(CM_SUCCEEDED(rv));
    // A channel that did not open stays held until Close or the next Connect.
    return m_HttpChannel->AsyncOpen(this) == CM_OK ? 0 : -1;
}

void CCmConnectorHttpProxy::TakeChannel(CCmChannelHttpClient* aChannel, CCmHttpProxyInfo* aProxyInfo)
{
    Close(CM_OK);
    m_HttpChannel = aChannel;
    m_pProxyInfo = aProxyInfo;
}

int CCmConnectorHttpProxy::Close(CmResult /*aReason*/)
{
    if (m_HttpChannel.Get()) {
        m_HttpChannel->Disconnect(CM_OK);
        m_HttpChannel = nullptr;
    }
    m_pProxyInfo = nullptr;
    return 0;
}

void CCmConnectorHttpProxy::OnConnect(CmResult aReason, ICmChannel* aChannelId)
{
    CM_ASSERTE(static_cast<ICmChannel*>(m_HttpChannel.Get()) == aChannelId);
    if (m_pProxyInfo.Get()) {
        if (CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance())
            pManager->UpdateProxyProgress(m_pProxyInfo->GetHostName(), CCmHttpProxyManager::IS_CONNECTED, this);
    }
    CmResult rv = aReason;
    if (rv == CM_OK && m_HttpChannel.Get()) {
        CCmMessageBlock mbEmpty(0u);
        rv = m_HttpChannel->SendData(mbEmpty);
        CM_ASSERTE(CM_SUCCEEDED(rv));
    }
    if (rv != CM_OK)
        OnDisconnect(rv, m_HttpChannel.Get());
}

void CCmConnectorHttpProxy::OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* /*aPara*/)
{
    CM_ASSERTE(static_cast<ICmTransport*>(m_HttpChannel.Get()) == aTrptId);
    CM_ASSERTE_RETURN_VOID(m_HttpChannel.Get());
    int32_t nStatus = -1;
    const CmResult rv = m_HttpChannel->GetResponseStatus(nStatus);
    CM_ASSERTE(CM_SUCCEEDED(rv));
    CM_INFO_TRACE_THIS("CCmConnectorHttpProxyT::OnReceive, len=" << aData.GetChainedLength() << " lState=" << nStatus);
    if (nStatus == 200) {
        ICmTransport* pTrans = nullptr;
        m_HttpChannel->TransferTransport(pTrans);
        CCmComAutoPtr<ICmTransport> pKeep(pTrans);
        if (pTrans)
            pTrans->ReleaseReference();
        m_HttpChannel->Disconnect(CM_OK);
        m_HttpChannel = nullptr;
        CM_ASSERTE(pTrans);
        m_Upper.OnConnectIndication(pTrans ? CM_OK : CM_ERROR_NETWORK_SOCKET_ERROR, pTrans, this);
        return;
    }
    if (nStatus == 401 || nStatus == 407) {
        CM_WARNING_TRACE_THIS("CCmConnectorHttpProxyT::OnReceive, do nothing");
        return;
    }
    OnDisconnect(nStatus >= 500 && nStatus <= 599 ? CM_ERROR_NETWORK_PROXY_SERVER_ERROR : CM_ERROR_FAILURE,
                 m_HttpChannel.Get());
}

void CCmConnectorHttpProxy::OnSend(ICmTransport* /*aTrptId*/, CCmTransportParameter* /*aPara*/)
{
    CM_ASSERTE(!"CCmConnectorHttpProxyT::OnSend, it shouldn't be called!");
}

void CCmConnectorHttpProxy::OnDisconnect(CmResult aReason, ICmTransport* /*aTrptId*/)
{
    Close(CM_OK);
    m_Upper.OnConnectIndication(aReason == CM_OK ? CM_ERROR_NETWORK_SOCKET_ERROR : aReason, nullptr, this);
}
