/*
 * Sends each message as one encoded data packet over a base transport and runs the client side of
 * the connect handshake. On a stream transport one packet is in flight at a time: its unsent rest
 * waits in m_pmbLocSendData, and a later send, OnSend or disconnect pushes that rest first, while
 * on UDP a datagram is handed over once and not kept. The client goes from connected to
 * STATUS_DATA_CAN_SEND when the connect response arrives, and m_Timer limits the handshake before
 * that and drives the keep-alive after it. With m_bPkgNeedBuf set, sending is left to CCsConn.
 */
#include "session/transport/CsPkgConn.h"

#include <new>

#include "session/transport/CsConnConnector.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

template <>
CPkgConnClient* CConnConnectorT<CPkgConnClient>::NewClient()
{
    // With nothrow a failed allocation comes back as null, so the caller has to test the result.
    return new (std::nothrow) CPkgConnClient();
}

CPkgConn::CPkgConn(DWORD dwMaxSendBufLen)
    : CCsConn(dwMaxSendBufLen),
      m_bPkgNeedBuf(FALSE),
      m_pmbLocSendData(nullptr),
      m_bConnIndicate2Upper(FALSE),
      m_dwServerUnavailTimeout(120)
{
    m_cType = CTYPE_PDU_PACKAGE;
    // Must equal the connection type in the server's response; OnRecvConnResp ends the connect on
    // any other value.
    m_byConnType = 2;
}

CPkgConn::~CPkgConn()
{
    m_Timer.Cancel();
    CPkgConn::Reset();
}

void CPkgConn::Reset()
{
    // The rest of a half-sent packet makes sense only to the stream that got its beginning, so it
    // is dropped with the connection.
    CsFreeChain(m_pmbLocSendData);
    CCsConn::Reset();
}

namespace {

// Gives a pending chain to the transport; frees it once it went out whole.
CmResult PkgPush(ICmTransport* pTransport, CCmMessageBlock*& pmb)
{
    // Nothing pending counts as success, so callers can read CM_OK as "the way is clear for the
    // next packet".
    if (!pmb)
        return CM_OK;
    CmResult rv = pTransport->SendData(*pmb);
    // An empty chain is freed even if the transport reported an error, since no bytes are left to
    // push again. The caller still gets that error.
    if (rv == CM_OK || pmb->GetChainedLength() == 0)
        CsFreeChain(pmb);
    return rv;
}

} // namespace

// Accepts a message whole or not at all: this method moves aData's read pointer past all its bytes
// on success and leaves it alone on failure, so a refused message can be offered again.
CmResult CPkgConn::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    if (m_wStatus != STATUS_DATA_CAN_SEND || !m_pITransport) {
        CM_ERROR_TRACE_THIS("CPkgConn::SendData status = " << m_wStatus << " m_pITransport = "
                                                            << static_cast<void*>(m_pITransport.Get())
                                                            << " sink = " << static_cast<void*>(m_pITransportSink));
        return CM_ERROR_NOT_AVAILABLE;
    }
    const DWORD dwLen = aData.GetChainedLength();
    if (dwLen == 0) {
        CM_ASSERTE(aData.GetChainedLength() > 0);
        return CM_OK;
    }
    if (m_bPkgNeedBuf)
        return CCsConn::SendData(aData, aPara);
    // Checked before the pending packet is pushed or anything is encoded, so a refused length
    // changes no send state.
    CmResult rv = CheckSendLen(dwLen);
    if (rv != CM_OK)
        return rv;
    // The client's OnTimer measures send idleness from this moment, so data traffic puts off the
    // next keep-alive.
    m_LatestSndTicker.reset();

    if (m_cBaseType & CCmConnectionManager::CTYPE_UDP) {
        CCmMessageBlock* pEncoded = nullptr;
        rv = EncodeDataPDU(aData, pEncoded, FALSE);
        if (rv != CM_OK)
            return rv;
        // What the base transport says of the datagram stands, aPara included.
        rv = m_pITransport->SendData(*pEncoded, aPara);
        // The encoded datagram goes whatever the result, as no rest is kept on UDP. After a
        // failure the payload is still unread in aData.
        pEncoded->DestroyChained();
        if (rv == CM_OK)
            aData.AdvanceChainedReadPtr(dwLen);
        return rv;
    }

    // One packet at a time: the next is taken once the last went out whole.
    rv = PkgPush(m_pITransport.Get(), m_pmbLocSendData);
    // The previous packet still has bytes waiting, so nothing of aData is taken. The sink is
    // called through OnSend when there is room again.
    if (rv != CM_OK)
        return rv;
    CCmMessageBlock* pEncoded = nullptr;
    rv = EncodeDataPDU(aData, pEncoded, FALSE);
    if (rv != CM_OK)
        return rv;
    // The member now owns the encoded packet, and from here on the message counts as accepted.
    m_pmbLocSendData = pEncoded;
    // Counts payload, not encoded bytes: for a message of 100 bytes the caller reads 100, although
    // the packet also carries a header.
    if (aPara)
        aPara->m_dwHaveSent = dwLen;
    aData.AdvanceChainedReadPtr(dwLen);
    // The result is left out on purpose. The packet is already kept and OnSend or the next send
    // pushes its rest; an error returned here would make the caller send the same message twice.
    PkgPush(m_pITransport.Get(), m_pmbLocSendData);
    return CM_OK;
}

void CPkgConn::OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara)
{
    SetCurrStatus(STATUS_DATA_CAN_SEND);
    if (m_bPkgNeedBuf) {
        CCsConn::OnSend(aTrptId, aPara);
        return;
    }
    // The sink hears of the room whether or not the rest went out: a send
    // it makes meanwhile is refused with the base transport's result.
    if (m_pITransport)
        PkgPush(m_pITransport.Get(), m_pmbLocSendData);
    if (m_pITransportSink)
        m_pITransportSink->OnSend(this, aPara);
}

CmResult CPkgConn::SendDataFromSendBuf()
{
    CmResult rv = CCsConn::SendDataFromSendBuf();
    // Nothing waits for an acknowledgement here.
    m_SendBuf.ClearAllSent();
    if (m_pITransportSink && m_bNoRoom) {
        // Cleared before the sink is called, because a send made from inside OnSend may run out of
        // room again, and clearing the flag afterwards would lose that.
        m_bNoRoom = FALSE;
        if (!(m_cBaseType & CCmConnectionManager::CTYPE_UDP))
            m_pITransportSink->OnSend(this, nullptr);
    }
    return rv;
}

// Works only while the status is still STATUS_DATA_CAN_SEND, so a caller that also changes the
// status has to call this first.
CmResult CPkgConn::SendDisconn(CmResult aReason)
{
    if (m_bPkgNeedBuf)
        return CCsConn::SendDisconn(aReason);
    if (m_wStatus != STATUS_DATA_CAN_SEND || !m_pITransport)
        return CM_ERROR_NOT_AVAILABLE;
    // Behind the rest of a data packet only, or the stream breaks.
    if (PkgPush(m_pITransport.Get(), m_pmbLocSendData) != CM_OK)
        return CM_ERROR_PARTIAL_DATA;
    // Even without buffering the disconnect packet travels through m_SendBuf; SendDataFromSendBuf
    // then sends it and clears what was sent. CM_OK means it was queued and tried, not that it
    // reached the peer.
    m_SendBuf.AddDisconnPDU(aReason);
    SendDataFromSendBuf();
    return CM_OK;
}

CmResult CPkgConn::SendKeepAlive()
{
    if (!m_bNeedKeepAlive)
        return CM_OK;
    if (m_bPkgNeedBuf)
        return CCsConn::SendKeepAlive();
    // A keep-alive put between two parts of a data packet would break the stream, so it is skipped
    // while one is pending. That counts as success, and a later timer call tries again.
    if (m_pmbLocSendData || !m_pITransport)
        return CM_OK;
    CCsPduKeepAlive pdu(0);
    CCmMessageBlock mb(pdu.GetFixLength());
    CmResult rv = pdu.Encode(mb, m_AES_en_ks, m_dwCRCFlags, m_IV);
    if (rv == CM_OK) {
        // mb ends with this function, while the transport may take only part of the packet, so
        // what is kept for later pushes has to be a duplicate.
        m_pmbLocSendData = mb.DuplicateChained();
        rv = m_pmbLocSendData ? PkgPush(m_pITransport.Get(), m_pmbLocSendData) : CM_ERROR_OUT_OF_MEMORY;
    }
    // A pending send is no failure: the rest stays in m_pmbLocSendData and goes out with the next
    // push.
    if (rv != CM_OK && !CmIsSendPending(rv)) {
        CM_WARNING_TRACE_THIS("CPkgConn::SendKeepAlive, failed!");
        return rv;
    }
    return CM_OK;
}

CmResult CPkgConn::Disconnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CPkgConn::Disconnect(), aReason = " << aReason << " m_wStatus=" << m_wStatus
                                                            << " m_pITransport = "
                                                            << static_cast<void*>(m_pITransport.Get()));
    m_Timer.Cancel();
    CmResult rv = CM_OK;
    if (m_pITransport) {
        // Comes before the status change, since SendDisconn refuses to send in any state but
        // STATUS_DATA_CAN_SEND. Its result is ignored so that the base transport is closed even
        // when the notice cannot go out.
        SendDisconn(aReason);
        rv = m_pITransport->Disconnect(aReason);
    }
    SetCurrStatus(STATUS_UNCONNECTED);
    // After this the sink gets no more calls from this connection, so the caller that disconnects
    // hears no OnDisconnect.
    m_pITransportSink = nullptr;
    return rv;
}

CmResult CPkgConn::SetOption(DWORD aCommand, void* aArg)
{
    switch (aCommand) {
    case CM_OPT_TRANSPORT_PKG_NEED_KEEPALIVE:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        m_bNeedKeepAlive = *static_cast<BOOL*>(aArg);
        return CM_OK;
    case CM_OPT_TRANSPORT_PKG_NEED_BUF:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        m_bPkgNeedBuf = *static_cast<BOOL*>(aArg);
        return CM_OK;
    case CM_OPT_TRANSPORT_SERVER_UNAVAIL_TIMEOUT:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        // In seconds, as OnTimer compares it with elapsed_sec(). It takes effect at the next timer
        // call.
        m_dwServerUnavailTimeout = *static_cast<DWORD*>(aArg);
        return CM_OK;
    default:
        return CCsConn::SetOption(aCommand, aArg);
    }
}

CmResult CPkgConn::GetOption(DWORD aCommand, void* aArg)
{
    switch (aCommand) {
    case CM_OPT_TRANSPORT_TRAN_TYPE: {
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        if (!m_pITransport)
            return CM_ERROR_NOT_AVAILABLE;
        // Read into a local first, so aArg keeps its old value when the base transport cannot
        // answer.
        DWORD dwType = 0;
        CmResult rv = m_pITransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType);
        if (rv != CM_OK)
            return rv;
        // The answer describes the whole stack: the bits of the base transport plus those this
        // layer adds.
        dwType |= CTYPE_PDU_PACKAGE;
        if (m_bNeedKeepAlive)
            dwType |= CCmConnectionManager::CTYPE_PDU_KEEPALIVE;
        *static_cast<DWORD*>(aArg) = dwType;
        return CM_OK;
    }
    case CM_OPT_TRANSPORT_PKG_NEED_KEEPALIVE:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        *static_cast<BOOL*>(aArg) = m_bNeedKeepAlive;
        return CM_OK;
    case CM_OPT_TRANSPORT_PKG_NEED_BUF:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        *static_cast<BOOL*>(aArg) = m_bPkgNeedBuf;
        return CM_OK;
    default:
        return CCsConn::GetOption(aCommand, aArg);
    }
}

CPkgConnClient::CPkgConnClient()
    : CPkgConn(0x10000),
      m_pConnConnector(nullptr),
      m_bConnRespRecved(FALSE),
      m_bConnectOnceMade(FALSE),
      m_bHandShakeCancelled(FALSE)
{
    m_byInstanceType = CLIENT_INSTANCE;
    // The handshake has this long from the creation of the client.
    m_Timer.Schedule(this, CCmTimeValue(kHandshakeSec));
}

CPkgConnClient::~CPkgConnClient()
{
    // Cancelled here already, while OnTimer still reaches this class; once this destructor is
    // done, a call would go to the base class version.
    m_Timer.Cancel();
}

// The connect can end through success, a failed base connect, a timeout, a wrong response or a
// lost transport. Whichever comes first is reported and the flag silences the others.
void CPkgConnClient::IndicateConnect(CmResult aReason, ICmTransport* aTrpt)
{
    if (m_bConnIndicate2Upper)
        return;
    // Set before the sink is called, so that a call back into this object from the sink cannot
    // report a second time.
    m_bConnIndicate2Upper = TRUE;
    ICmAcceptorConnectorSink* pSink = m_pConnConnector ? m_pConnConnector->GetConnectorSink() : nullptr;
    if (pSink)
        pSink->OnConnectIndication(aReason, aTrpt, m_pConnConnector);
}

// Gives up a connect that has not succeeded yet and does nothing afterwards. The sink is not told;
// the flag makes a late base connection or response close the transport instead of completing the
// connect.
void CPkgConnClient::CancelHandShake()
{
    if (m_bConnectOnceMade)
        return;
    if (m_pITransport)
        m_pITransport->Disconnect(CM_OK);
    m_bHandShakeCancelled = TRUE;
    m_Timer.Cancel();
}

void CPkgConnClient::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId)
{
    if (m_pConnConnector && m_pConnConnector->GetTPConnector() != aRequestId)
        CM_ASSERTE(m_pConnConnector->GetTPConnector() == aRequestId);
    if (m_bHandShakeCancelled) {
        CM_WARNING_TRACE_THIS("CPkgConnClient::OnConnectIndication(), aReason = "
                              << aReason << " aTrpt = " << static_cast<void*>(aTrpt) << "  aRequestId = "
                              << static_cast<void*>(aRequestId) << " connection has been cancelled.");
        if (aTrpt)
            aTrpt->Disconnect(CM_OK);
        return;
    }
    m_pITransport = aTrpt;
    CM_INFO_TRACE_THIS("CPkgConnClient::OnConnectIndication(), aReason = "
                       << aReason << " m_bHandShakeCancelled " << m_bHandShakeCancelled
                       << " times = " << m_Ticker.elapsed_sec());
    if (aReason != CM_OK) {
        // Reported once: the handshake timer has nothing left to report.
        m_Timer.Cancel();
        SetCurrStatus(STATUS_UNCONNECTED);
        IndicateConnect(aReason, nullptr);
        return;
    }
    if (!m_pITransport) {
        CM_ASSERTE(m_pITransport);
        return;
    }
    ReadBaseType(m_cBaseType);
    CM_INFO_TRACE_THIS("CPkgConnClient::OnConnectIndication() connection type = " << m_cBaseType);
    SetCurrStatus(STATUS_CONNECTED);
    // From here the transport may call back into this object, so the base type and the status are
    // set before it.
    m_pITransport->OpenWithSink(this);
    // Datagrams can get lost, so only UDP repeats the request. The interval is in milliseconds: 50
    // becomes 50000 microseconds. The timer fires once and OnTimer sets the next, longer one.
    if (m_cBaseType & CCmConnectionManager::CTYPE_UDP)
        m_HandleTimer.Schedule(this, CCmTimeValue(0, static_cast<int32_t>(m_nInterval) * 1000), 1);
    SendConnReq();
}

void CPkgConnClient::OnRecvConnResp()
{
    // The paths that do not decode the response step over it by this length, so that the next
    // packet starts at the read position.
    const DWORD dwRespLen = CCsPduBase::GetFixLength(CS_PDU_TYPE_CONN_RESP, TRUE);
    if (m_bHandShakeCancelled) {
        CM_WARNING_TRACE_THIS("CPkgConnClient::OnRecvConnResp(), connection has been cancelled.");
        m_Timer.Cancel();
        if (m_pITransport)
            m_pITransport->Disconnect(CM_OK);
        m_pmbLocData->AdvanceChainedReadPtr(dwRespLen);
        return;
    }
    // A request repeated on UDP can bring several responses; only the first one counts.
    if (m_bConnRespRecved) {
        CM_INFO_TRACE_THIS("CPkgConnClient::OnRecvConnResp(), Already received RESP PDU");
        m_pmbLocData->AdvanceChainedReadPtr(dwRespLen);
        return;
    }
    m_bConnRespRecved = TRUE;
    m_Timer.Cancel();
    m_HandleTimer.Cancel();
    m_nInterval = 50;
    CCsPduConnReqResp pdu;
    pdu.Decode(*m_pmbLocData, m_AES_de_ks, RecvMask());
    if (pdu.GetConnType() != m_byConnType) {
        CM_INFO_TRACE_THIS("CPkgConnClient::OnRecvConnResp(), Wrong connection type");
        // Disconnect clears the transport's sink, not the connector's, so the failure can still be
        // reported on the next line.
        Disconnect(CM_ERROR_NETWORK_NO_USER_DATA);
        IndicateConnect(CM_ERROR_NETWORK_NO_USER_DATA, nullptr);
        SetCurrStatus(STATUS_UNCONNECTED);
        return;
    }
    CM_INFO_TRACE_THIS("CPkgConnClient::OnRecvConnResp(), wChannel = " << pdu.GetConTag() << " times = "
                                                                        << m_Ticker.elapsed_sec()
                                                                        << " Needkeepalive = " << m_bNeedKeepAlive);
    m_wChannel = pdu.GetConTag();
    // Set before the success is reported, because the sink may send from inside the callback and
    // SendData refuses any other status.
    SetCurrStatus(STATUS_DATA_CAN_SEND);
    m_bConnectOnceMade = TRUE;
    CsFreeChain(m_pConnReqPDU);
    // The timer that limited the handshake now serves the keep-alive, with its interval in
    // seconds.
    m_Timer.Schedule(this, CCmTimeValue(static_cast<int32_t>(m_dwKeepAliveInterval)));
    IndicateConnect(CM_OK, this);
}

void CPkgConnClient::OnTimer(CCmTimerWrapperID* aId)
{
    // The coalescing timer of the buffered mode flushes what waits; taken
    // for the keep-alive timer, it would leave the last message unsent.
    if (aId == &m_NegativeTimer) {
        CCsConn::OnTimer(aId);
        return;
    }
    if (aId == &m_HandleTimer) {
        // Each repeat waits twice as long: 50 ms, 100, 200 and so on. At 1600 the split below
        // gives 1 second and 600000 microseconds. The handshake timer ends the series.
        m_nInterval *= 2;
        m_HandleTimer.Schedule(this, CCmTimeValue(static_cast<int32_t>(m_nInterval / 1000),
                                                  static_cast<int32_t>(m_nInterval % 1000) * 1000),
                               1);
        SendConnReq();
        return;
    }
    CM_ASSERTE(aId == &m_Timer);
    // Either status means that no valid response came in time, so this call is the handshake limit
    // and not a keep-alive.
    if (m_wStatus == STATUS_UNCONNECTED || m_wStatus == STATUS_CONNECTED) {
        CM_INFO_TRACE_THIS("CPkgConnClient::OnTimer(), haven't recv ConnResp PDU. m_cBaseType="
                           << m_cBaseType << " m_wStatus=" << m_wStatus);
        CsFreeChain(m_pConnReqPDU);
        m_Timer.Cancel();
        m_HandleTimer.Cancel();
        m_nInterval = 50;
        if (m_pITransport)
            m_pITransport->Disconnect(CM_ERROR_NETWORK_CONNECT_TIMEOUT);
        SetCurrStatus(STATUS_UNCONNECTED);
        IndicateConnect(CM_ERROR_NETWORK_CONNECT_TIMEOUT, nullptr);
        return;
    }
    // With keep-alive off the server's silence is not judged either, as an idle server would then
    // have no reason to send.
    if (m_wStatus != STATUS_DATA_CAN_SEND || !m_bNeedKeepAlive)
        return;
    // Tested before the keep-alive, so none is sent to a server already given up. With the default
    // of 120, silence of 119 seconds is accepted and 120 closes the connection.
    if (m_LatestRcvTicker.elapsed_sec() >= static_cast<int64_t>(m_dwServerUnavailTimeout)) {
        CM_INFO_TRACE_THIS("CPkgConnClient::OnTimer(), elapsed_sec = " << m_LatestRcvTicker.elapsed_sec());
        m_Timer.Cancel();
        // Set before the transport is closed: OnDisconnect reports nothing in this status, so the
        // sink hears of the end once, from below.
        SetCurrStatus(STATUS_UNCONNECTED);
        if (m_pITransport)
            m_pITransport->Disconnect(CM_ERROR_NETWORK_CONNECT_ERROR);
        IndicateDisconnect(CM_ERROR_NETWORK_CONNECT_ERROR);
    } else if (m_LatestSndTicker.elapsed_sec() >= static_cast<int64_t>(m_dwKeepAliveInterval)) {
        SendKeepAlive();
    }
}

void CPkgConnClient::OnRecvDisconn()
{
    CCsPduDisconn pdu;
    pdu.Decode(*m_pmbLocData, m_AES_de_ks, RecvMask());
    CM_INFO_TRACE_THIS("CPkgConnClient::OnRecvDisconn(), Normal disconnect, wReason = "
                       << pdu.GetReason() << " m_pITransport = " << static_cast<void*>(m_pITransport.Get())
                       << " sink = " << static_cast<void*>(m_pITransportSink));
    m_Timer.Cancel();
    // Marks the end as reported, so that the base transport's own OnDisconnect, which may follow,
    // stays silent towards the sink.
    SetCurrStatus(STATUS_UNCONNECTED);
    IndicateDisconnect(pdu.GetReason());
}

void CPkgConnClient::OnDisconnect(CmResult aReason, ICmTransport* aTrptId)
{
    CM_INFO_TRACE_THIS("CPkgConnClient::OnDisconnect(), aReason=" << aReason << " aTrptId = "
                                                                  << static_cast<void*>(aTrptId) << " m_pITransport = "
                                                                  << static_cast<void*>(m_pITransport.Get())
                                                                  << " sink = " << static_cast<void*>(m_pITransportSink));
    if (m_pITransport.Get() != aTrptId)
        CM_ASSERTE(m_pITransport.Get() == aTrptId);
    m_Timer.Cancel();
    m_HandleTimer.Cancel();
    if (m_pITransport)
        m_pITransport->Disconnect(CM_ERROR_NETWORK_CONNECT_ERROR);
    // If the connect was already reported, the loss goes to the transport's sink, unless the
    // status shows that the end was handled. Otherwise it is a failed connect for the connector's
    // sink, unless the handshake was cancelled.
    if (m_bConnIndicate2Upper) {
        if (m_wStatus != STATUS_UNCONNECTED)
            IndicateDisconnect(aReason);
    } else if (!m_bHandShakeCancelled) {
        IndicateConnect(CM_ERROR_NETWORK_CONNECT_ERROR, nullptr);
    }
    // Changed only after the tests above, which read the old status.
    SetCurrStatus(STATUS_UNCONNECTED);
    m_pITransportSink = nullptr;
}
