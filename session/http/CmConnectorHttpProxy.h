// A tunnel through an HTTP proxy: an HTTP client channel with the proxy as
// its proxy sends CONNECT for the destination (and authenticates to the
// proxy when asked); on 200 the channel's transport, from then on a byte
// pipe to the destination, goes to the owning proxy connector.
#pragma once

#include "session/http/CmChannelInterface.h"
#include "session/http/CmHttpProxyInfo.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmString.h"

class CCmChannelHttpClient;
class CCmConnectorProxy;

class CCmConnectorHttpProxy : public ACmConnectorInternal, public ICmChannelSink
{
public:
    CCmConnectorHttpProxy(ICmReactor* aReactor, CCmConnectorProxy& aUpper);
    ~CCmConnectorHttpProxy() override;

    void SetProxyInfo(CCmHttpProxyInfo* aProxyInfo);
    // 0: the channel connects to the proxy; -1: the attempt did not start.
    int Connect(const CCmInetAddr& aAddr, CCmInetAddr* aAddrLocal = nullptr) override;
    int Close(CmResult aReason = CM_OK) override;

    void OnConnect(CmResult aReason, ICmChannel* aChannelId) override;
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;

    // Takes a channel already made and connected elsewhere as the current
    // attempt's (for driving the connector without a network).
    void TakeChannel(CCmChannelHttpClient* aChannel, CCmHttpProxyInfo* aProxyInfo);

    // The URL whose host and port the CONNECT names: "https://host" for
    // port 443, else "http://host:port"; an IPv6 address in brackets.
    static CCmString TunnelUrl(const CCmInetAddr& aAddr);

private:
    ICmReactor* m_pReactor;
    CCmConnectorProxy& m_Upper;
    CCmInetAddr m_AddrServer;
    CCmComAutoPtr<CCmChannelHttpClient> m_HttpChannel;
    CCmComAutoPtr<CCmHttpProxyInfo> m_pProxyInfo;
};
