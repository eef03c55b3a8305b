// An HTTP client channel that races two ways to one URL: a channel through
// the host's proxies (the caller's flags) opened first, and a direct one
// (flags 0) started when the proxied one cannot connect and, for flag 2,
// also after a grace period. The first that connects is kept, the other
// dropped; the caller sees one channel and hears one OnConnect.
#pragma once

#include "session/http/CmChannelHttpClient.h"
#include "session/http/CmChannelInterface.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTimerWrapperID.h"

class CCmChannelHttpClientSelector : public ICmChannelHttpClient,
                                     public ICmChannelSink,
                                     public CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>,
                                     public CCmTimerWrapperIDSink
{
public:
    CCmChannelHttpClientSelector(CCmHttpUrl* aURL, DWORD aFlag, BOOL bEnableDirectOnlyNoProxy);
    ~CCmChannelHttpClientSelector() override;

    DWORD AddReference() override;
    DWORD ReleaseReference() override;
    CmResult OpenWithSink(ICmTransportSink* aSink) override;
    ICmTransportSink* GetSink() override;
    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    CmResult Disconnect(CmResult aReason) override;
    CmResult AsyncOpen(ICmChannelSink* aSink) override;
    CmResult GetUrl(CCmHttpUrl*& aUrl) override;
    CmResult SetOrAddRequestHeader(const CCmString& aHeader, const CCmString& aValue) override;
    CmResult SetRequestMethod(const CCmString& aMethod) override;
    CmResult SetPath(const CCmString& aPath) override;
    CmResult GetRequestMethod(CCmString& aMethod) override;
    CmResult GetResponseStatus(int32_t& aStatus) override;
    CmResult GetResponseHeader(const CCmString& aHeader, CCmString& aValue) override;

    void OnTimer(CCmTimerWrapperID* aId) override;
    void OnConnect(CmResult aReason, ICmChannel* aChannelId) override;
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;

    // How long the proxied attempt runs alone under flag 2.
    CCmTimeValue m_tvDirectDelay;

private:
    void StartDirect_i();
    // The channel requests go to: the direct one when it exists.
    CCmChannelHttpClient* Current_i();
    void Drop_i(CCmComAutoPtr<CCmChannelHttpClient>& aChannel, CmResult aReason);
    void Report_i(CmResult aReason);

    // A setting for both channels that exist: 0 when the direct one took
    // it, else the proxied one's answer.
    template <class Fn>
    CmResult ToBoth_i(Fn aFn)
    {
        if (!m_pDirectChannel.Get() && !m_pProxyChannel.Get())
            return CM_ERROR_NOT_INITIALIZED;
        CmResult rvDirect = CM_ERROR_NOT_INITIALIZED;
        CmResult rvProxy = CM_ERROR_NOT_INITIALIZED;
        if (m_pDirectChannel.Get())
            rvDirect = aFn(m_pDirectChannel.Get());
        if (m_pProxyChannel.Get())
            rvProxy = aFn(m_pProxyChannel.Get());
        return rvDirect == CM_OK ? CM_OK : rvProxy;
    }
    // A question for the direct channel, else for the proxied one.
    template <class Fn>
    CmResult FirstOk_i(Fn aFn)
    {
        if (m_pDirectChannel.Get() && aFn(m_pDirectChannel.Get()) == CM_OK)
            return CM_OK;
        return m_pProxyChannel.Get() ? aFn(m_pProxyChannel.Get()) : CM_ERROR_NOT_INITIALIZED;
    }

    CCmComAutoPtr<CCmChannelHttpClient> m_pDirectChannel;
    CCmComAutoPtr<CCmChannelHttpClient> m_pProxyChannel;
    CCmComAutoPtr<CCmHttpUrl> m_pUrl;
    ICmChannelSink* m_pSink;
    DWORD m_FlagConnector;
    CCmTimerWrapperID m_DirectTimer;
    BOOL m_bDirectStarted;
    BOOL m_bSelectDirectOnlyNoProxy;
    // The direct attempt failed while the proxied one was pending.
    BOOL m_bDirectFailed;
    CmResult m_rvDirectFailure;
    // The caller has heard its OnConnect.
    BOOL m_bReported;
};
