// A plain HTTP client channel for an http URL that always goes through the
// proxies the host lists for the URL's host: it waits for the list when the
// proxy manager does not know it yet, and moves to the next proxy when a
// connection through the current one fails, without telling its user. To
// the proxy manager it reports only what the plain channel's open reports
// (connecting to the proxy); its connection results report nothing.
#pragma once

#include "session/http/CmChannelHttpClient.h"

class CCmChannelHttpClientWithBrowerProxy : public CCmChannelHttpClient, public ICmObserver
{
public:
    CCmChannelHttpClientWithBrowerProxy(CCmHttpUrl* aURL, DWORD aFlag);
    ~CCmChannelHttpClientWithBrowerProxy() override;

    // 0 while connecting or waiting for the host's list; 10008 without a
    // sink; 10001 when the host has no proxy for the URL.
    CmResult AsyncOpen(ICmChannelSink* aSink) override;
    void OnObserve(const char* aTopic, void* aData) override;
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) override;
    CmResult Close_t(CmResult aReason) override;

private:
    void Report_i(CmResult aReason);

    CCmHttpProxyManager* m_pHttpProxyManager;
    ICmChannelSink* m_pSinkTemp;
    BOOL m_bOnConnectCalled;
};
