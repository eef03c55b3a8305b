// The transport-facing half of the HTTP channels.
#include "session/http/CmChannelHttpBase.h"

#include "session/http/CmHttpAtom.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace {

// Stands between the transport underneath and the user's sink. Received bytes pass through the
// derived channel's parser, whose result decides whether the rest goes to the sink, the channel
// waits, or it closes. Outgoing data goes straight to the transport until that reports a pending
// send; the remainder then waits in one chain, retried by the next send or by OnSend. Whoever
// closes copies the sink first, because Close_t clears it and the user must still hear of the end.
const DWORD kDefaultSendBufMaxLen = 0x100000;
// The HTTP type bits of the transport type option.
const DWORD kHttpTransportType = 0x30;

} // namespace

CCmChannelHttpBase::CCmChannelHttpBase(ICmTransport* aTransport)
    : m_pTransportId(aTransport),
      m_pSink(nullptr),
      m_bIsFirstSend(TRUE),
      m_pMbSendBuf(nullptr),
      m_dwSendBufMaxLen(kDefaultSendBufMaxLen),
      m_bHeadNoContentLength(FALSE),
      m_pThreadUser(nullptr),
      m_bAppendForEach(FALSE)
{
    CM_ASSERTE(m_pTransportId);
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    // The creating thread is the one SendData_i expects its callers on; a null pointer switches
    // that check off.
    m_pThreadUser = pManager ? pManager->GetThread(CCmThreadManager::TT_CURRENT) : nullptr;
    CM_ASSERTE(m_pThreadUser);
}

CCmChannelHttpBase::~CCmChannelHttpBase()
{
    if (m_pMbSendBuf) {
        m_pMbSendBuf->DestroyChained();
        m_pMbSendBuf = nullptr;
    }
}

void CCmChannelHttpBase::OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara)
{
    (void)aPara;
    CM_ASSERTE(m_pTransport.Get() == aTrptId);
    const CmResult rv = ParserHttpProtocol_t(aData);
    if (rv == CM_OK) {
        // The sink is read after the parser ran: a callback made from there may have closed the
        // channel and cleared it. An answer consumed completely causes no empty call.
        if (m_pSink && aData.GetChainedLength() > 0)
            m_pSink->OnReceive(aData, m_pTransportId, nullptr);
        return;
    }
    if (rv == CM_ERROR_PARTIAL_DATA)
        return;
    ICmTransportSink* pSink = m_pSink;
    Close_t(rv);
    if (pSink)
        pSink->OnDisconnect(rv, m_pTransportId);
}

CmResult CCmChannelHttpBase::SendData_i(CCmMessageBlock& aData)
{
    CM_ASSERTE_RETURN(m_pTransport.Get(), CM_ERROR_NOT_INITIALIZED);
    CM_ASSERTE(!m_pThreadUser || CCmThreadManager::IsEqualCurrentThread(m_pThreadUser->GetThreadId()));

    if (!m_pMbSendBuf) {
        const CmResult rv = m_pTransport->SendData(aData, nullptr);
        if (rv == CM_OK)
            return CM_OK;
        if (!CmIsSendPending(rv))
            return rv;
        // A pending result counts as accepted. What the transport left in aData is kept as a
        // duplicate chain, so the caller needs no retry of its own.
        if (aData.GetChainedLength() > 0)
            m_pMbSendBuf = aData.DuplicateChained();
        return CM_OK;
    }

    // OnSend passes the waiting chain itself, which must not be appended to itself. Other data
    // goes behind it, so the bytes keep their order.
    if (&aData != m_pMbSendBuf) {
        // Checked against what waits before this call, not the sum: with exactly 0x100000 bytes
        // waiting one more block is still taken, with 0x100001 it is refused.
        if (m_pMbSendBuf->GetChainedLength() > m_dwSendBufMaxLen)
            return CM_ERROR_PARTIAL_DATA;
        m_pMbSendBuf->Append(aData.DuplicateChained());
    }
    const CmResult rv = m_pTransport->SendData(*m_pMbSendBuf, nullptr);
    // Blocks already sent leave the chain here. Once nothing is left and the pointer is null,
    // sends go directly to the transport again.
    m_pMbSendBuf = m_pMbSendBuf->ReclaimGarbage();
    if (rv != CM_OK && !CmIsSendPending(rv))
        return rv;
    return CM_OK;
}

void CCmChannelHttpBase::OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara)
{
    (void)aPara;
    CM_ASSERTE(m_pTransport.Get() == aTrptId);
    // A send that is still pending also yields CM_OK here, so the sink's OnSend does not mean that
    // the waiting chain is empty.
    if (m_pMbSendBuf && SendData_i(*m_pMbSendBuf) != CM_OK)
        return;
    CM_ASSERTE_RETURN_VOID(m_pSink);
    m_pSink->OnSend(m_pTransportId, nullptr);
}

void CCmChannelHttpBase::OnDisconnect(CmResult aReason, ICmTransport* aTrptId)
{
    CM_INFO_TRACE_THIS("CCmChannelHttpBase::OnDisconnect aReason = "
                       << aReason << " tran = " << static_cast<const void*>(aTrptId)
                       << " sink = " << static_cast<const void*>(m_pSink));
    CM_ASSERTE(m_pTransport.Get() == aTrptId);
    ICmTransportSink* pSink = m_pSink;
    Close_t(aReason);
    if (pSink)
        pSink->OnDisconnect(aReason, m_pTransportId);
}

CmResult CCmChannelHttpBase::Close_t(CmResult aReason)
{
    CmResult rv = CM_OK;
    if (m_pTransport.Get()) {
        rv = m_pTransport->Disconnect(aReason);
        m_pTransport = nullptr;
    }
    m_pSink = nullptr;
    return rv;
}

CmResult CCmChannelHttpBase::SetContentLength_i(CCmHttpHeaderArray& aHead, CCmMessageBlock* aData)
{
    if (m_bHeadNoContentLength)
        return CM_OK;
    // A null block counts as an empty body and gives the length 0.
    const long length = aData ? static_cast<long>(aData->GetChainedLength()) : 0;
    if (!aHead.SetHeader(CCmHttpAtomList::Content_Length, CCmString(std::to_string(length)), FALSE))
        return CM_ERROR_FAILURE;
    return CM_OK;
}

CmResult CCmChannelHttpBase::SetOption_i(DWORD aCommand, void* aArg)
{
    switch (aCommand) {
    case CM_OPT_TRANSPORT_SEND_BUF_LEN:
        m_dwSendBufMaxLen = *static_cast<DWORD*>(aArg);
        CM_ASSERTE(m_dwSendBufMaxLen >= 64 * 1024 || m_dwSendBufMaxLen == 0);
        return CM_OK;
    case CM_OPT_HTTP_HEAD_NO_CONTENT_LENGTH:
        m_bHeadNoContentLength = *static_cast<DWORD*>(aArg);
        return CM_OK;
    case CM_OPT_HTTP_APPEND_FOR_EACH:
        m_bAppendForEach = *static_cast<DWORD*>(aArg);
        return CM_OK;
    // Options not handled here belong to the transport, so they need a connected one.
    default:
        return m_pTransport.Get() ? m_pTransport->SetOption(aCommand, aArg) : CM_ERROR_NULL_POINTER;
    }
}

CmResult CCmChannelHttpBase::GetOption_i(DWORD aCommand, void* aArg)
{
    switch (aCommand) {
    case CM_OPT_TRANSPORT_TRAN_TYPE:
        *static_cast<DWORD*>(aArg) = kHttpTransportType;
        return CM_OK;
    case CM_OPT_TRANSPORT_SEND_BUF_LEN:
        *static_cast<DWORD*>(aArg) = m_dwSendBufMaxLen;
        return CM_OK;
    case CM_OPT_HTTP_HEAD_NO_CONTENT_LENGTH:
        *static_cast<DWORD*>(aArg) = m_bHeadNoContentLength;
        return CM_OK;
    case CM_OPT_HTTP_APPEND_FOR_EACH:
        *static_cast<DWORD*>(aArg) = m_bAppendForEach;
        return CM_OK;
    default:
        return m_pTransport.Get() ? m_pTransport->GetOption(aCommand, aArg) : CM_ERROR_NULL_POINTER;
    }
}
