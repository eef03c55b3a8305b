// A tunnel through an HTTP proxy: an HTTP client channel with the proxy as
// its proxy sends CONNECT for the destination (and authenticates to the
// proxy when asked); on 200 the channel's transport, from then on a byte
// pipe to the destination, goes to the owner (the proxy connector): Upper is
// told OnConnectIndication(reason, transport or null, this) once per
// attempt. Header-only: it is made only where the proxy manager is known
// (CmConnectorProxyT.h).
#pragma once

#include <arpa/inet.h>

#include <string>

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmChannelInterface.h"
#include "session/http/CmChannelManager.h"
#include "session/http/CmHttpProxyInfo.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"

template <class Upper, class Transport, class Socket>
class CCmConnectorHttpProxyT : public ACmConnectorInternal, public ICmChannelSink
{
public:
    CCmConnectorHttpProxyT(ICmReactor* aReactor, Upper& aUpper) : m_pReactor(aReactor), m_Upper(aUpper) {}

    ~CCmConnectorHttpProxyT() override
    {
        Close(CM_OK);
        if (CCmHttpProxyManager* pManager = CCmHttpProxyManager::Instance())
            pManager->RemoveProxyAccess(this);
    }

    void SetProxyInfo(CCmHttpProxyInfo* aProxyInfo)
    {
        CM_ASSERTE_RETURN_VOID(aProxyInfo);
        m_pProxyInfo = aProxyInfo;
        CM_ASSERTE(m_pProxyInfo->GetProxyType() == CCmHttpProxyInfo::HTTP_PROXY ||
                   m_pProxyInfo->GetProxyType() == CCmHttpProxyInfo::HTTPS_PROXY);
    }

    // 0: the channel connects to the proxy; -1: the attempt did not start.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override;

    int Close(CmResult /*aReason*/ = CM_OK) override
    {
        if (m_HttpChannel.Get()) {
            m_HttpChannel->Disconnect(CM_OK);
            m_HttpChannel = nullptr;
        }
        m_pProxyInfo = nullptr;
        return 0;
    }

    void OnConnect(CmResult aReason, ICmChannel* aChannelId) override;
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* /*aTrptId*/, CCmTransportParameter* /*aPara*/ = nullptr) override
    {
        CM_ASSERTE(!"CCmConnectorHttpProxyT::OnSend, it shouldn't be called!");
    }
    void OnDisconnect(CmResult aReason, ICmTransport* /*aTrptId*/) override
    {
        Close(CM_OK);
        m_Upper.OnConnectIndication(aReason == CM_OK ? CM_ERROR_NETWORK_SOCKET_ERROR : aReason, nullptr, this);
    }

    // Takes a channel already made and connected elsewhere as the current
    // attempt's (for driving the connector without a network).
    void TakeChannel(CCmChannelHttpClient* aChannel, CCmHttpProxyInfo* aProxyInfo)
    {
        Close(CM_OK);
        m_HttpChannel = aChannel;
        m_pProxyInfo = aProxyInfo;
    }

    // The URL whose host and port the CONNECT names: "https://host" for
    // port 443, else "http://host:port"; an IPv6 address in brackets.
    static CCmString TunnelUrl(const CCmInetAddr& aAddr)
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

private:
    void RecordProgress_i(CCmHttpProxyManager::PROCESS_STATUS aStatus)
    {
        CCmHttpProxyManager* pManager = m_pProxyInfo.Get() ? CCmHttpProxyManager::Instance() : nullptr;
        if (pManager)
            pManager->UpdateProxyProgress(m_pProxyInfo->GetHostName(), aStatus, this);
    }

    ICmReactor* m_pReactor;
    Upper& m_Upper;
    CCmInetAddr m_AddrServer;
    CCmComAutoPtr<CCmChannelHttpClient> m_HttpChannel;
    CCmComAutoPtr<CCmHttpProxyInfo> m_pProxyInfo;
};

template <class Upper, class Transport, class Socket>
int CCmConnectorHttpProxyT<Upper, Transport, Socket>::Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal)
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
    RecordProgress_i(CCmHttpProxyManager::IS_CONNECTING);
    DWORD dwSkip = 1;
    rv = m_HttpChannel->SetOption(CM_OPT_HTTP_SKIP_CONTENT_LENGTH, &dwSkip);
    CM_ASSERTE(CM_SUCCEEDED(rv));
    // A channel that did not open stays held until Close or the next Connect.
    return m_HttpChannel->AsyncOpen(this) == CM_OK ? 0 : -1;
}

template <class Upper, class Transport, class Socket>
void CCmConnectorHttpProxyT<Upper, Transport, Socket>::OnConnect(CmResult aReason, ICmChannel* aChannelId)
{
    CM_ASSERTE(static_cast<ICmChannel*>(m_HttpChannel.Get()) == aChannelId);
    RecordProgress_i(CCmHttpProxyManager::IS_CONNECTED);
    CmResult rv = aReason;
    if (rv == CM_OK && m_HttpChannel.Get()) {
        CCmMessageBlock mbEmpty(0u);
        rv = m_HttpChannel->SendData(mbEmpty);
        CM_ASSERTE(CM_SUCCEEDED(rv));
    }
    if (rv != CM_OK)
        OnDisconnect(rv, m_HttpChannel.Get());
}

template <class Upper, class Transport, class Socket>
void CCmConnectorHttpProxyT<Upper, Transport, Socket>::OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId,
                                                                CCmTransportParameter* /*aPara*/)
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
        // A tunnel whose transport is gone is a failed socket, never a
        // success without one.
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
