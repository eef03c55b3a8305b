// Selector channel: proxied first, direct on failure or after the grace.
#include "session/http/CmChannelHttpClientSelector.h"

#include "session/http/CmChannelManager.h"
#include "toolkit/CmTrace.h"

namespace {

// Seeds m_tvDirectDelay, a public member, so a caller can set another wait before AsyncOpen
// schedules the timer with it.
const long kDirectDelaySeconds = 45;
// The one proxied failure after which OnConnect starts the direct channel even when
// m_bSelectDirectOnlyNoProxy is set.
const CmResult kNoProxy = 20021;

}  // namespace

CCmChannelHttpClientSelector::CCmChannelHttpClientSelector(CCmHttpUrl* aURL, DWORD aFlag,
                                                           BOOL bEnableDirectOnlyNoProxy)
    : m_tvDirectDelay(kDirectDelaySeconds, 0),
      m_pUrl(aURL),
      m_pSink(nullptr),
      m_FlagConnector(aFlag),
      m_bDirectStarted(FALSE),
      m_bSelectDirectOnlyNoProxy(bEnableDirectOnlyNoProxy)
{
    CM_ASSERTE(CM_BIT_ENABLED(m_FlagConnector, CCmChannelManager::CFLAG_WITH_BROWER_PROXY) ||
               CM_BIT_ENABLED(m_FlagConnector, CCmChannelManager::CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY));
    // Both channels are made here, before any open, so that headers, options and a path set before
    // AsyncOpen reach whichever one connects in the end.
    m_pProxyChannel = new CCmChannelHttpClient(aURL, aFlag);
    m_pDirectChannel = new CCmChannelHttpClient(aURL, DWORD(0));
}

CCmChannelHttpClientSelector::~CCmChannelHttpClientSelector()
{
    // Both channels use this object as their sink and the timer calls back into it, so they are
    // detached before the members go.
    Disconnect(CM_OK);
}

DWORD CCmChannelHttpClientSelector::AddReference()
{
    // Names the counting base explicitly, so that a reference taken through an interface pointer
    // changes the same count that decides on deletion.
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::AddReference();
}

DWORD CCmChannelHttpClientSelector::ReleaseReference()
{
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::ReleaseReference();
}

CmResult CCmChannelHttpClientSelector::AsyncOpen(ICmChannelSink* aSink)
{
    CM_ASSERTE_RETURN(aSink, CM_ERROR_INVALID_ARG);
    CM_ASSERTE_RETURN(!m_pSink, CM_ERROR_ALREADY_INITIALIZED);
    // Set before either channel is opened, because Report_i discards a result that arrives while
    // the sink is null.
    m_pSink = aSink;
    // Disconnect drops both channels, so a selector that has been disconnected is refused here;
    // opening again takes a new object.
    CM_ASSERTE_RETURN(m_pDirectChannel.Get() && m_pProxyChannel.Get(), CM_ERROR_ALREADY_INITIALIZED);

    const CmResult rvProxy = m_pProxyChannel->AsyncOpen(this);
    if (rvProxy == CM_OK) {
        // With the default delay the direct channel starts 45 seconds from now if the proxied one
        // has given no result. Under m_bSelectDirectOnlyNoProxy no timer runs, and only a failure
        // of the proxied channel can start the direct one.
        if (!m_bSelectDirectOnlyNoProxy)
            m_DirectTimer.Schedule(this, m_tvDirectDelay, 1);
        CM_INFO_TRACE_THIS("CCmChannelHttpClientSelector::AsyncOpen, start proxy channel first. m_pDirectChannel="
                           << static_cast<const void*>(m_pDirectChannel.Get()) << " m_pProxyChannel="
                           << static_cast<const void*>(m_pProxyChannel.Get()) << " no proxy flag = "
                           << m_bSelectDirectOnlyNoProxy);
        return CM_OK;
    }
    // The proxied channel must be gone before the direct one opens: OnConnect treats a direct
    // failure as final only when m_pProxyChannel is null.
    Drop_i(m_pProxyChannel, rvProxy);
    const CmResult rvDirect = m_pDirectChannel->AsyncOpen(this);
    if (rvDirect == CM_OK) {
        m_bDirectStarted = TRUE;
        CM_INFO_TRACE_THIS("CCmChannelHttpClientSelector::AsyncOpen, only start direct channel="
                           << static_cast<const void*>(m_pDirectChannel.Get()));
        return CM_OK;
    }
    Drop_i(m_pDirectChannel, rvDirect);
    // This failure reaches the caller through the return value alone; OnConnect is not called for
    // it.
    m_pSink = nullptr;
    CM_ERROR_TRACE_THIS("CCmChannelHttpClientSelector::AsyncOpen, both channels start failed!");
    return rvDirect;
}

// Takes the member itself by reference and clears it before disconnecting, so any callback made
// during Disconnect already sees the channel as gone. The local pointer holds the object until
// that call returns.
void CCmChannelHttpClientSelector::Drop_i(CCmComAutoPtr<CCmChannelHttpClient>& aChannel, CmResult aReason)
{
    if (!aChannel.Get())
        return;
    CCmComAutoPtr<CCmChannelHttpClient> pChannel(aChannel);
    aChannel = nullptr;
    pChannel->Disconnect(aReason);
}

void CCmChannelHttpClientSelector::Report_i(CmResult aReason)
{
    if (!m_pSink) {
        CM_ERROR_TRACE_THIS("CCmChannelHttpClientSelector::OnConnect Sink is NULL!");
        return;
    }
    m_pSink->OnConnect(aReason, this);
}

// Reached from the timer and from a proxied failure. m_bDirectStarted turns a repeated call into a
// no-op, and the direct channel must still exist.
void CCmChannelHttpClientSelector::StartDirect_i()
{
    CM_INFO_TRACE_THIS("CCmChannelHttpClientSelector::StartDirect_i() direct start status = " << m_bDirectStarted);
    CM_ASSERTE_RETURN_VOID(m_pDirectChannel.Get());
    if (m_bDirectStarted)
        return;
    const CmResult rv = m_pDirectChannel->AsyncOpen(this);
    // A direct channel that could not open while the proxied one is still
    // pending is kept and counts as started.
    if (rv == CM_OK || m_pProxyChannel.Get()) {
        m_bDirectStarted = TRUE;
        return;
    }
    // Here the proxied channel is gone and the direct one could not open, so nothing is left to
    // wait for and the sink is told at once.
    Drop_i(m_pDirectChannel, rv);
    CM_ERROR_TRACE_THIS("CCmChannelHttpClientSelector::StartDirect_i, all channels failed.");
    if (m_pSink)
        m_pSink->OnConnect(rv, this);
}

// Runs only while the proxied attempt is unanswered: OnConnect cancels the timer on a success and
// before it starts the direct channel itself.
void CCmChannelHttpClientSelector::OnTimer(CCmTimerWrapperID* aId)
{
    CM_ASSERTE(aId == &m_DirectTimer);
    CM_INFO_TRACE_THIS("CCmChannelHttpClientSelector::OnTimer, start direct.");
    StartDirect_i();
}

// Takes the results of both channels and decides which one survives. A success ends the race, a
// direct failure counts only when the proxied channel is gone, and a proxied failure either starts
// the direct channel or goes to the caller.
void CCmChannelHttpClientSelector::OnConnect(CmResult aReason, ICmChannel* aChannelId)
{
    // Both sides are compared as ICmChannel pointers, since with several base classes the same
    // object can have different addresses. The answers are taken now because the drops below clear
    // the members.
    const bool bDirect = aChannelId == static_cast<ICmChannel*>(m_pDirectChannel.Get());
    const bool bProxy = aChannelId == static_cast<ICmChannel*>(m_pProxyChannel.Get());
    CM_INFO_TRACE_THIS("CCmChannelHttpClientSelector::OnConnect, aReason=" << aReason << " aChannelId="
                       << static_cast<const void*>(aChannelId) << " direct channelId = "
                       << static_cast<const void*>(m_pDirectChannel.Get()) << " proxy channelId = "
                       << static_cast<const void*>(m_pProxyChannel.Get()));
    CM_ASSERTE_RETURN_VOID(bDirect || bProxy);
    // Kept alive while the caller may release the selector.
    CCmComAutoPtr<CCmChannelHttpClientSelector> pKeep(this);
    if (aReason == CM_OK) {
        m_DirectTimer.Cancel();
        // The loser goes before the caller is told, because the caller may send from inside
        // OnConnect. Current_i prefers the direct channel, so after a proxied win a leftover
        // direct channel would receive that data.
        Drop_i(bDirect ? m_pProxyChannel : m_pDirectChannel, CM_OK);
        Report_i(CM_OK);
        return;
    }
    if (bDirect) {
        // While the proxied attempt runs it decides; the failed direct
        // channel stays until then.
        if (m_pProxyChannel.Get())
            return;
        Drop_i(m_pDirectChannel, aReason);
        CM_ERROR_TRACE_THIS("CCmChannelHttpClientSelector::OnConnect, all channels failed.");
        Report_i(aReason);
        return;
    }
    Drop_i(m_pProxyChannel, aReason);
    // Without m_bSelectDirectOnlyNoProxy any first failure starts the direct channel: a proxied
    // failure after 3 seconds starts it then, not at 45. With it, only kNoProxy does, and another
    // reason goes straight to Report_i.
    if (!m_bDirectStarted && (aReason == kNoProxy || !m_bSelectDirectOnlyNoProxy)) {
        // Left running, the timer would later call StartDirect_i a second time.
        m_DirectTimer.Cancel();
        StartDirect_i();
        return;
    }
    // Once the direct attempt was started the caller hears of the proxied
    // failure at once, whatever that attempt does.
    Report_i(aReason);
}

// Only asserts and traces; the callers pass the event on whatever is found here.
void CCmChannelHttpClientSelector::CheckEventSource_i(ICmTransport* aTrptId, const char* aOperation)
{
    if (aTrptId == static_cast<ICmTransport*>(m_pDirectChannel.Get()))
        CM_ASSERTE(!m_pProxyChannel);
    else if (aTrptId == static_cast<ICmTransport*>(m_pProxyChannel.Get()))
        CM_ASSERTE(!m_pDirectChannel);
    else
        CM_ERROR_TRACE_THIS("CCmChannelHttpClientSelector::" << aOperation << ", from neither channel, aTrptId="
                            << static_cast<const void*>(aTrptId));
}

// The sink is given this object as the transport and a null parameter, so it never sees which
// inner channel delivered the data.
void CCmChannelHttpClientSelector::OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId,
                                             CCmTransportParameter* /*aPara*/)
{
    CheckEventSource_i(aTrptId, "OnReceive");
    if (m_pSink)
        m_pSink->OnReceive(aData, this, nullptr);
}

void CCmChannelHttpClientSelector::OnSend(ICmTransport* aTrptId, CCmTransportParameter* /*aPara*/)
{
    CheckEventSource_i(aTrptId, "OnSend");
    if (m_pSink)
        m_pSink->OnSend(this, nullptr);
}

// Passes the news on without changing state: the channel and the sink stay set until Disconnect is
// called.
void CCmChannelHttpClientSelector::OnDisconnect(CmResult aReason, ICmTransport* aTrptId)
{
    CheckEventSource_i(aTrptId, "OnDisconnect");
    if (m_pSink)
        m_pSink->OnDisconnect(aReason, this);
}

// May be repeated, as the destructor does after an explicit call, since Drop_i skips a null
// channel. m_pUrl is kept, so GetUrl still answers afterwards.
CmResult CCmChannelHttpClientSelector::Disconnect(CmResult aReason)
{
    Drop_i(m_pDirectChannel, aReason);
    Drop_i(m_pProxyChannel, aReason);
    m_DirectTimer.Cancel();
    m_bDirectStarted = FALSE;
    m_pSink = nullptr;
    return CM_OK;
}

// Meant for use after a win, when one channel is left; while both exist the assertion trips. It
// gives null once both are dropped, which its callers turn into CM_ERROR_NOT_INITIALIZED.
CCmChannelHttpClient* CCmChannelHttpClientSelector::Current_i()
{
    if (m_pDirectChannel.Get()) {
        CM_ASSERTE(!m_pProxyChannel);
        return m_pDirectChannel.Get();
    }
    return m_pProxyChannel.Get();
}

CmResult CCmChannelHttpClientSelector::OpenWithSink(ICmTransportSink* aSink)
{
    // The sink must also take OnConnect, which ICmChannelSink adds. A null aSink fails the cast as
    // well, and on failure the previous sink stays in place.
    ICmChannelSink* pSink = dynamic_cast<ICmChannelSink*>(aSink);
    if (!pSink) {
        CM_ERROR_TRACE_THIS("CCmChannelHttpClientSelector::OpenWithSink replace sink "
                            << static_cast<const void*>(m_pSink) << " with " << static_cast<const void*>(aSink)
                            << " failed!");
        return CM_ERROR_UNEXPECTED;
    }
    CM_INFO_TRACE_THIS("CCmChannelHttpClientSelector::OpenWithSink replace sink " << static_cast<const void*>(m_pSink)
                       << " with " << static_cast<const void*>(aSink));
    m_pSink = pSink;
    return CM_OK;
}

ICmTransportSink* CCmChannelHttpClientSelector::GetSink()
{
    return m_pSink;
}

CmResult CCmChannelHttpClientSelector::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    CCmChannelHttpClient* pChannel = Current_i();
    return pChannel ? pChannel->SendData(aData, aPara) : CM_ERROR_NOT_INITIALIZED;
}

CmResult CCmChannelHttpClientSelector::GetResponseStatus(int32_t& aStatus)
{
    CCmChannelHttpClient* pChannel = Current_i();
    return pChannel ? pChannel->GetResponseStatus(aStatus) : CM_ERROR_NOT_INITIALIZED;
}

CmResult CCmChannelHttpClientSelector::GetResponseHeader(const CCmString& aHeader, CCmString& aValue)
{
    CCmChannelHttpClient* pChannel = Current_i();
    return pChannel ? pChannel->GetResponseHeader(aHeader, aValue) : CM_ERROR_NOT_INITIALIZED;
}

CmResult CCmChannelHttpClientSelector::SetOrAddRequestHeader(const CCmString& aHeader, const CCmString& aValue)
{
    // While the race is open either channel may win, so both must carry the same request settings.
    // If the direct one refuses and the proxied one accepts, the result is CM_OK.
    return ToBoth_i([&](CCmChannelHttpClient* aChannel) { return aChannel->SetOrAddRequestHeader(aHeader, aValue); });
}

CmResult CCmChannelHttpClientSelector::SetRequestMethod(const CCmString& aMethod)
{
    return ToBoth_i([&](CCmChannelHttpClient* aChannel) { return aChannel->SetRequestMethod(aMethod); });
}

CmResult CCmChannelHttpClientSelector::SetOption(DWORD aCommand, void* aArg)
{
    return ToBoth_i([&](CCmChannelHttpClient* aChannel) { return aChannel->SetOption(aCommand, aArg); });
}

CmResult CCmChannelHttpClientSelector::GetRequestMethod(CCmString& aMethod)
{
    return FirstOk_i([&](CCmChannelHttpClient* aChannel) { return aChannel->GetRequestMethod(aMethod); });
}

CmResult CCmChannelHttpClientSelector::GetOption(DWORD aCommand, void* aArg)
{
    return FirstOk_i([&](CCmChannelHttpClient* aChannel) { return aChannel->GetOption(aCommand, aArg); });
}

// The channels' own results are not passed on: any non-empty path gives CM_OK, even when both
// channels are gone.
CmResult CCmChannelHttpClientSelector::SetPath(const CCmString& aPath)
{
    CM_ASSERTE_RETURN(!aPath.empty(), CM_ERROR_NOT_FOUND);
    if (m_pDirectChannel.Get())
        m_pDirectChannel->SetPath(aPath);
    if (m_pProxyChannel.Get())
        m_pProxyChannel->SetPath(aPath);
    return CM_OK;
}

// Hands out the URL given to the constructor with a reference added, which the caller must
// release. A redirection replaces the inner channel's URL, not this one.
CmResult CCmChannelHttpClientSelector::GetUrl(CCmHttpUrl*& aUrl)
{
    aUrl = m_pUrl.Get();
    if (!aUrl)
        return CM_ERROR_NOT_INITIALIZED;
    aUrl->AddReference();
    return CM_OK;
}
