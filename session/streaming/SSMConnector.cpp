// The SSM request and the gathering of its answer.
#include "session/streaming/SSMConnector.h"

#include <cstdlib>

#include "session/http/CmChannelManager.h"
#include "session/http/CmHttpUrl.h"
#include "session/streaming/Session.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace {
// Runs one HTTP GET at a time and turns the channel's callbacks into calls on the session. Connect
// opens a fresh channel, OnConnect prepares it and reports back, and SendData then sends the
// request. OnReceive collects the body in m_strAnswer until Deliver passes it on, either at the
// announced length or from OnDisconnect. m_bAnswering is true only while an undelivered answer is
// held, which keeps one answer from being passed on twice. The session may start a new request
// from inside a callback, so state is moved aside before calling out.
constexpr DWORD kSendBufferLimit = 1048576;
} // namespace

CSSMConnector::CSSMConnector(CSession* pSession, CCmChannelManager* pChannelManager)
    : m_pSession(pSession), m_pChannelManager(pChannelManager), m_nStatus(0), m_bAnswering(false)
{
    CM_INFO_TRACE_THIS("CSSMConnector::CSSMConnector");
}

CSSMConnector::~CSSMConnector()
{
    CM_INFO_TRACE_THIS("CSSMConnector::~CSSMConnector");
    // The channel was opened with this object as its sink, so it is disconnected before the object
    // goes.
    if (m_pHttpChannel.Get())
        m_pHttpChannel->Disconnect(CM_OK);
    m_pHttpChannel = nullptr;
}

// CM_OK means only that opening has begun; the outcome arrives through OnConnect.
DWORD CSSMConnector::Connect(CCmHttpUrl* pUrl)
{
    CM_ASSERTE_RETURN(pUrl, CM_ERROR_FAILURE);
    // The query carries the ticket: it stays out of the trace.
    CM_INFO_TRACE_THIS("CSSMConnector::Connect(), Url = " << pUrl->GetScheme() << "://" << pUrl->GetHostName() << ":"
                                                          << pUrl->GetPort() << pUrl->GetPath().substr(
                                                                 0, pUrl->GetPath().find('?')));
    // A previous request is dropped together with its partial answer and status, so nothing of it
    // can mix with the new one.
    if (m_pHttpChannel.Get())
        m_pHttpChannel->Disconnect(CM_OK);
    m_pHttpChannel = nullptr;
    m_strAnswer.clear();
    m_nStatus = 0;
    m_bAnswering = false;
    if (!m_pChannelManager)
        return CM_ERROR_FAILURE;
    CmResult rv = m_pChannelManager->CreateChannelHttpClient(m_pHttpChannel.ParaOut(), pUrl,
                                                             CCmChannelManager::CFLAG_WITH_BROWER_PROXY_DIRECT_NOPROXY);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CSSMConnector::Connect(), CreateChannelHttpClient() Failed, cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }
    // When opening fails the channel object stays in m_pHttpChannel; the next Connect or the
    // destructor disconnects and releases it.
    rv = m_pHttpChannel->AsyncOpen(this);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CSSMConnector::Connect(), AsyncOpen() Failed, cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

void CSSMConnector::OnConnect(CmResult aReason, ICmChannel* aChannelId)
{
    CM_INFO_TRACE_THIS("CSSMConnector::OnConnect(),reason = " << aReason);
    if (aReason != CM_OK) {
        m_pSession->OnConnect(this, CM_ERROR_FAILURE);
        return;
    }
    CM_ASSERTE(aChannelId == m_pHttpChannel.Get());
    if (!m_pHttpChannel.Get())
        return;
    DWORD dwLimit = kSendBufferLimit;
    const CmResult rv = m_pHttpChannel->SetOption(CM_OPT_TRANSPORT_SEND_BUF_LEN, &dwLimit);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CSSMConnector::OnConnect(), SetOption() Failed, cmResult = " << rv);
        // The channel is closed and released before the session hears of the failure, so a Connect
        // made from that callback starts without it.
        m_pHttpChannel->Disconnect(CM_OK);
        m_pHttpChannel = nullptr;
        m_pSession->OnConnect(this, CM_ERROR_FAILURE);
        return;
    }
    // The method is set before the session is told, because the session may call SendData from
    // inside that call.
    m_pHttpChannel->SetRequestMethod("GET");
    m_pSession->OnConnect(this, CM_OK);
}

// The caller's bytes are not sent: lpData and dwLength serve only the assertions and the trace,
// and the channel gets a zero-length block.
DWORD CSSMConnector::SendData(BYTE* lpData, const DWORD& dwLength)
{
    CM_INFO_TRACE_THIS("CSSMConnector::SendData(),length = " << dwLength);
    CM_ASSERTE(lpData);
    CM_ASSERTE(dwLength);
    if (!m_pHttpChannel.Get())
        return CM_ERROR_FAILURE;
    // Everything the SSM needs is in the URL: only the request head goes.
    CCmMessageBlock empty(0, nullptr, CCmMessageBlock::DONT_DELETE, 0);
    const CmResult rv = m_pHttpChannel->SendData(empty, nullptr);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CSSMConnector::SendData() Failed, cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

void CSSMConnector::OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* /*pParam*/)
{
    CM_ASSERTE(pTransport == m_pHttpChannel.Get());
    CM_INFO_TRACE_THIS("CSSMConnector::OnReceive(), Data length = " << Data.GetChainedLength());
    // Bytes from a channel that Connect has since replaced belong to an earlier request and are
    // ignored.
    if (!m_pHttpChannel.Get() || pTransport != m_pHttpChannel.Get())
        return;
    int32_t nStatus = 0;
    const CmResult rv = m_pHttpChannel->GetResponseStatus(nStatus);
    CM_ASSERTE(CM_SUCCEEDED(rv));
    // A status that cannot be read is passed on as 0, a value no HTTP reply carries.
    if (CM_FAILED(rv))
        nStatus = 0;
    m_nStatus = nStatus;
    m_bAnswering = true;
    // The channel bounds the body (1 MiB).
    m_strAnswer += Data.FlattenChained();

    // With a length the answer is whole once that many bytes came; without
    // one, the close of the connection ends it.
    CCmString strLength;
    if (CM_SUCCEEDED(m_pHttpChannel->GetResponseHeader("Content-Length", strLength)) && !strLength.empty()) {
        const unsigned long ulLength = std::strtoul(strLength.c_str(), nullptr, 10);
        // With a Content-Length of 120, a first piece of 80 bytes is kept waiting; a second of 40
        // brings the total to 120 and delivers. A length of 0 is met at once.
        if (m_strAnswer.size() >= ulLength)
            Deliver();
    }
}

void CSSMConnector::Deliver()
{
    if (!m_bAnswering)
        return;
    // Flag and text are taken out of the members before the call below, since Connect and
    // Disconnect both clear them and the session may call either from there.
    m_bAnswering = false;
    CCmString strAnswer;
    strAnswer.swap(m_strAnswer);
    // The block points into the local strAnswer and does not own it, so its bytes are valid only
    // until OnReceiveFromSSM returns.
    CCmMessageBlock block(static_cast<DWORD>(strAnswer.size()), strAnswer.data(), CCmMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(strAnswer.size()));
    // OnReceiveFromSSM takes the status by reference; a local copy keeps its value even if a
    // nested Connect resets m_nStatus to 0.
    const DWORD dwStatus = static_cast<DWORD>(m_nStatus);
    m_pSession->OnReceiveFromSSM(dwStatus, &block);
}

void CSSMConnector::OnSend(ICmTransport* pTransport, CCmTransportParameter* /*pParam*/)
{
    CM_INFO_TRACE_THIS("CSSMConnector::OnSend()");
    CM_ASSERTE(pTransport == m_pHttpChannel.Get());
    m_pSession->OnResend(this);
}

// If the answer was already delivered by its length, Deliver does nothing here and the session is
// told only of the loss.
void CSSMConnector::OnDisconnect(CmResult aReason, ICmTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CSSMConnector::OnDisconnect(),reason = " << aReason << ",pTransport = "
                                                                 << static_cast<const void*>(pTransport));
    CM_ASSERTE(pTransport == m_pHttpChannel.Get());
    if (m_pHttpChannel.Get()) {
        const CmResult rv = m_pHttpChannel->Disconnect(CM_OK);
        CM_ASSERTE(CM_SUCCEEDED(rv));
    }
    // An answer without a length ends here; the session may reconnect from
    // inside the delivery, so the loss is told only when no new channel came.
    ICmChannelHttpClient* pBefore = m_pHttpChannel.Get();
    Deliver();
    if (m_pHttpChannel.Get() == pBefore)
        m_pSession->OnDisconnect(this, CM_ERROR_FAILURE);
}

// Abandons the request: with m_bAnswering cleared first, a close reported afterwards finds nothing
// to deliver. The channel object is kept until the next Connect or the destructor releases it.
DWORD CSSMConnector::Disconnect()
{
    CM_INFO_TRACE_THIS("CSSMConnector::Disconnect()");
    m_bAnswering = false;
    m_strAnswer.clear();
    if (m_pHttpChannel.Get() && CM_FAILED(m_pHttpChannel->Disconnect(CM_OK))) {
        CM_ERROR_TRACE_THIS("CSSMConnector::Disconnect(), Cancel() Failed");
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}
