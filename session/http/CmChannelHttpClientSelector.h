// An HTTP client channel that races two ways to one URL: a channel through
// the host's proxies (the caller's flags) opened first, and a direct one
// (flags 0) started when the proxied one cannot connect and, for flag 2,
// also after a grace period. The first that connects is kept, the other
// dropped; the caller sees one channel. A proxied failure once the direct
// attempt runs is reported at once, and a direct success after it then
// gives a second OnConnect.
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

protected:
    void StartDirect_i();
    // The channel requests go to: the direct one when it exists.
    CCmChannelHttpClient* Current_i();
    void Drop_i(CCmComAutoPtr<CCmChannelHttpClient>& aChannel, CmResult aReason);
    void Report_i(CmResult aReason);
    // Events are expected only from the one channel left after a win.
    void CheckEventSource_i(ICmTransport* aTrptId, const char* aOperation);

    // A setting for both channels that exist: 0 when the direct one took
    // it, else the proxied one's answer, or the direct one's when it is the
    // only one.
    template <class Fn>
    CmResult ToBoth_i(Fn aFn)
    {
        if (!m_pDirectChannel.Get() && !m_pProxyChannel.Get())
            return CM_ERROR_NOT_INITIALIZED;
        CmResult rv = CM_ERROR_NOT_INITIALIZED;
        if (m_pDirectChannel.Get())
            rv = aFn(m_pDirectChannel.Get());
        if (m_pProxyChannel.Get()) {
            const CmResult rvProxy = aFn(m_pProxyChannel.Get());
            if (!m_pDirectChannel.Get() || rv != CM_OK)
                rv = rvProxy;
        }
        return rv;
    }
    // A question for the direct channel, else for the proxied one; the
    // direct one's answer when it is the only one.
    template <class Fn>
    CmResult FirstOk_i(Fn aFn)
    {
        if (!m_pDirectChannel.Get())
            return m_pProxyChannel.Get() ? aFn(m_pProxyChannel.Get()) : CM_ERROR_NOT_INITIALIZED;
        const CmResult rv = aFn(m_pDirectChannel.Get());
        if (rv == CM_OK || !m_pProxyChannel.Get())
            return rv;
        return aFn(m_pProxyChannel.Get());
    }

    CCmComAutoPtr<CCmChannelHttpClient> m_pDirectChannel;
    CCmComAutoPtr<CCmChannelHttpClient> m_pProxyChannel;
    CCmComAutoPtr<CCmHttpUrl> m_pUrl;
    ICmChannelSink* m_pSink;
    DWORD m_FlagConnector;
    CCmTimerWrapperID m_DirectTimer;
    BOOL m_bDirectStarted;
    BOOL m_bSelectDirectOnlyNoProxy;
};
