// Builds the CRC key schedules with OpenSSL's low-level AES call, deprecated since OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "session/transport/CsConn.h"

#include <openssl/aes.h>
#include <openssl/crypto.h>

#include <cstring>

#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"

// The base starts without a sink or a transport. OpenWithSink supplies the sink, and until a
// transport is set the status stays STATUS_UNCONNECTED. CCsConn replaces the interval of 0 with 50
// in its own constructor.
CConnBase::CConnBase()
    : m_bHandshake(FALSE),
      m_pITransportSink(nullptr),
      m_nInterval(0),
      m_wLastStatus(STATUS_UNCONNECTED),
      m_wStatus(STATUS_UNCONNECTED),
      m_wChannel(0),
      m_byConnType(15),
      m_cType(0),
      m_cBaseType(0),
      m_bPDUNeedACK(FALSE),
      m_bNeedKeepAlive(FALSE),
      m_dwKeepAliveInterval(0)
{
}

// The qualified call names this class's own Reset: by now the derived part is gone, and CCsConn
// has already run its fuller Reset in its own destructor.
CConnBase::~CConnBase()
{
    m_Timer.Cancel();
    CConnBase::Reset();
    m_HandleTimer.Cancel();
}

DWORD CConnBase::AddReference()
{
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::AddReference();
}

DWORD CConnBase::ReleaseReference()
{
    return CCmReferenceControlTimerDeleteT<CCmMutexNullSingleThread>::ReleaseReference();
}

// The sink is kept as a plain pointer and no reference is taken here, so it has to outlive the
// connection or be detached first, as IndicateDisconnect does.
CmResult CConnBase::OpenWithSink(ICmTransportSink* aSink)
{
    m_pITransportSink = aSink;
    return CM_OK;
}

// Keeps one step of history: after two calls the status before the first one is lost. Setting the
// same status twice makes both fields equal.
void CConnBase::SetCurrStatus(WORD wStatus)
{
    m_wLastStatus = m_wStatus;
    m_wStatus = wStatus;
}

// Without a transport, or when the transport can't answer, the base type becomes dwDefault. The
// value is put back after a failed query because GetOption was given the variable to write into.
void CConnBase::ReadBaseType(DWORD dwDefault)
{
    DWORD dwType = dwDefault;
    if (m_pITransport && m_pITransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType) != CM_OK)
        dwType = dwDefault;
    m_cBaseType = dwType;
}

void CConnBase::IndicateDisconnect(CmResult aReason)
{
    // The sink is detached before it is called, so a second disconnect, even one raised from
    // inside OnDisconnect, finds no sink and reports nothing. No member is touched after the
    // callback, in which the upper layer may let go of this object.
    ICmTransportSink* pSink = m_pITransportSink;
    m_pITransportSink = nullptr;
    if (pSink)
        pSink->OnDisconnect(aReason, this);
}

// Writes both status fields directly instead of going through SetCurrStatus, which would keep the
// old status as the last one. The sink stays attached, so a disconnect can still be reported after
// a reset.
void CConnBase::Reset()
{
    m_pITransport = nullptr;
    m_wStatus = STATUS_UNCONNECTED;
    m_wLastStatus = STATUS_UNCONNECTED;
    m_wChannel = 0;
}

// dwMaxSendBufLen chooses how the connection sends: 0 means packets go straight to the transport
// through m_pmbRecData, any other value means they are queued in m_SendBuf. m_bKeyInited starts
// FALSE, so with CRC on no data passes until a key is set.
CCsConn::CCsConn(DWORD dwMaxSendBufLen)
    : m_byInstanceType(0),
      m_SendBuf(dwMaxSendBufLen),
      m_pmbLocData(nullptr),
      m_pmbRecData(nullptr),
      m_pConnReqPDU(nullptr),
      m_dwSeq4ACK(0),
      m_dwCnt4JudgeACK(0),
      m_dwPDULen(1),
      m_byType(0),
      m_dwDataLen(0),
      m_bNormalDisconn(FALSE),
      m_bNoRoom(FALSE),
      m_bNeedKeepAlive(FALSE),
      m_dwKeepAliveInterval(10),
      m_bDisableKeepaliveFlagOrNot(FALSE),
      m_dwMaxBuffLen(dwMaxSendBufLen),
      m_dwRcvBytesLatestKeepalive(0),
      m_bTCPNegative(FALSE),
      m_dwNegativeLen(4096),
      m_dwMaxDelay(50),
      m_dwCRCFlags(0),
      m_AES_en_ks{},
      m_AES_de_ks{},
      m_dwAmbWindowMs(30000),
      m_dwRecvLen(0),
      m_bKeyInited(FALSE),
      m_IV{}
{
    m_nInterval = 50;
    Reset4Recv();
}

// Reset frees the three chains that this class owns. The timer for gathered writes has this object
// as its handler, so it must be cancelled before the object is gone.
CCsConn::~CCsConn()
{
    CCsConn::Reset();
    m_NegativeTimer.Cancel();
}

// Takes the pointer by reference and clears it, so a later call on the same member does nothing
// instead of freeing the chain twice.
void CsFreeChain(CCmMessageBlock*& pmb)
{
    if (pmb) {
        pmb->DestroyChained();
        pmb = nullptr;
    }
}

namespace {

// Used for traces. Gives an empty string when there is no transport or it can't tell the peer
// address, so callers need no check of their own.
CCmString PeerIp(ICmTransport* pTransport)
{
    CCmInetAddr addr;
    if (pTransport && pTransport->GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &addr) == CM_OK)
        return addr.GetIpDisplayName();
    return CCmString();
}

} // namespace

// Prepares for the next packet. One byte is enough to read the type, type 0 means the type is not
// known yet, and data length 0 means the data header has not been decoded yet. OnReceive and
// OnRecvData rely on these values to know how far they have got.
void CCsConn::Reset4Recv()
{
    m_dwPDULen = 1;
    m_byType = 0;
    m_dwDataLen = 0;
}

// Frees what is waiting in both directions and clears the counters. The AES schedules, the IV and
// the CRC flags are left alone, so a connection that is used again keeps its key. The base reset
// comes last and drops the transport and the status.
void CCsConn::Reset()
{
    m_dwSeq4ACK = 0;
    m_dwCnt4JudgeACK = 0;
    m_LatestRcvTicker.reset();
    m_LatestSndTicker.reset();
    CsFreeChain(m_pmbRecData);
    CsFreeChain(m_pmbLocData);
    CsFreeChain(m_pConnReqPDU);
    m_SendBuf.Reset();
    Reset4Recv();
    CConnBase::Reset();
}

// Looks at the type byte without consuming it, since the decoders read it again. m_dwPDULen then
// grows from 1 to the fixed length of that type, which depends on whether packets carry an ACK.
// The caller must hold at least one byte in m_pmbLocData.
int CCsConn::GetPDUType()
{
    CmResult rv = m_pmbLocData->Peek(&m_byType, 1);
    CM_ASSERTE(CM_SUCCEEDED(rv));
    if (CM_FAILED(rv))
        return -1;
    m_dwPDULen = CCsPduBase::GetFixLength(m_byType, m_bPDUNeedACK);
    if (m_dwPDULen == 0) {
        CM_WARNING_TRACE_THIS("CCsConn::GetPDUType, wrong pdu, pdu len = 0, m_byType=" << static_cast<int>(m_byType));
        return -1;
    }
    return 0;
}

// Ends the connection over bytes that can't be taken as a packet: unknown type, bad header,
// excessive length or failed CRC. dwRecvLen serves the trace alone. Callers return at once
// afterwards, because the disconnect may have reset the receive state.
void CCsConn::Drop(DWORD dwRecvLen)
{
    if (m_pITransport) {
        CM_ERROR_TRACE_THIS("CCsConn::OnReceive, Invalid PDU type, Drop it. m_byType="
                            << static_cast<int>(m_byType) << ", peer addr=" << PeerIp(m_pITransport.Get())
                            << " len = " << dwRecvLen);
    } else {
        CM_ERROR_TRACE_THIS("CCsConn::OnReceive, Invalid PDU type, Drop it. m_byType=" << static_cast<int>(m_byType));
    }
    CM_ERROR_TRACE_THIS("CCsConn::OnReceive, Invalid PDU type, get data len =" << dwRecvLen
                                                                               << " all len = "
                                                                               << (m_pmbLocData ? m_pmbLocData->GetChainedLength() : 0));
    OnDisconnect(CM_ERROR_NETWORK_INVALID_PDU, m_pITransport.Get());
}

// Unlike Drop, this is for a packet that doesn't fit the role or state of the connection, such as
// a connect request reaching a client, so it reports a different reason.
void CCsConn::Reject()
{
    CM_ERROR_TRACE_THIS("CCsConn::OnReceive(), Invalid PDU type, m_byType="
                        << static_cast<int>(m_byType) << " m_wStatus=" << m_wStatus << " m_dwDataLen=" << m_dwDataLen
                        << " peer addr=" << PeerIp(m_pITransport.Get()));
    OnDisconnect(CM_ERROR_NOT_AVAILABLE, m_pITransport.Get());
}

// Turns the incoming bytes into packets. They are appended to m_pmbLocData, and the loop runs
// while that chain holds the m_dwPDULen bytes that the next step needs. If a data header took 12
// bytes and announced 100, that threshold would go 1, 12, 112 and back to 1. A packet may
// therefore be spread over several calls, or several packets may share one.
void CCsConn::OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara)
{
    m_LatestRcvTicker.reset();
    if (m_wStatus == STATUS_UNCONNECTED) {
        CM_WARNING_TRACE_THIS("CCsConn::OnReceive already disconnect, data len = " << aData.GetChainedLength());
        return;
    }
    // Data from a transport other than the current one is traced with both address pairs and
    // ignored. Appending it would mix two streams in one chain.
    if (aTrptId != m_pITransport.Get()) {
        CCmInetAddr local1, peer1, local2, peer2;
        if (m_pITransport) {
            m_pITransport->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &local1);
            m_pITransport->GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &peer1);
        }
        if (aTrptId) {
            aTrptId->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &local2);
            aTrptId->GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &peer2);
        }
        CM_ERROR_TRACE_THIS("CCsConn::OnReceive, src_ip1=" << local1.GetIpDisplayName() << " src_port1"
                            << local1.GetPort() << " dst_ip1=" << peer1.GetIpDisplayName() << " dst_port1"
                            << peer1.GetPort() << " src_ip2=" << local2.GetIpDisplayName() << " src_port2"
                            << local2.GetPort() << " dst_ip2=" << peer2.GetIpDisplayName() << " dst_port2"
                            << peer2.GetPort());
        CM_ASSERTE(m_pITransport.Get() == aTrptId);
        return;
    }

    m_dwRecvLen = aData.GetChainedLength();
    // aData stays with the caller, while the duplicate belongs to this connection until its
    // packets are consumed.
    CCmMessageBlock* pDup = aData.DuplicateChained();
    if (!pDup)
        return;
    if (m_pmbLocData)
        m_pmbLocData->Append(pDup);
    else
        m_pmbLocData = pDup;

    // A handler can reset the connection, which frees the chain, so the pointer is tested again on
    // each pass.
    while (m_pmbLocData && m_pmbLocData->GetChainedLength() >= m_dwPDULen) {
        // The type survives between calls while a packet is incomplete, so it is read once per
        // packet.
        if (m_byType == 0) {
            // A type byte of 0 is refused as well: it would look like a type not read yet, and the
            // code below has no case for it.
            if (GetPDUType() != 0 || m_byType == 0) {
                Drop(aData.GetChainedLength());
                return;
            }
            // The type is known but the fixed part is still incomplete. Type and length stay set,
            // and the next call goes on from here.
            if (m_pmbLocData->GetChainedLength() < m_dwPDULen)
                break;
        }
        const DWORD dwBefore = m_pmbLocData->GetChainedLength();
        switch (m_byType) {
        case CS_PDU_TYPE_CONN_REQ:
            if (m_byInstanceType != SERVER_INSTANCE) {
                Reject();
                return;
            }
            OnRecvConnReq();
            // Must come before Reset4Recv, since SkipUnread steps over m_dwPDULen bytes and
            // Reset4Recv puts that back to 1.
            SkipUnread(dwBefore);
            Reset4Recv();
            break;
        case CS_PDU_TYPE_CONN_RESP:
            if (m_byInstanceType != CLIENT_INSTANCE) {
                Reject();
                return;
            }
            OnRecvConnResp();
            SkipUnread(dwBefore);
            Reset4Recv();
            break;
        case CS_PDU_TYPE_DISCONN:
            // A disconnect ends the processing: bytes behind it are not looked at, and the return
            // avoids touching a chain that the disconnect may have freed.
            OnRecvDisconn();
            Reset4Recv();
            return;
        case CS_PDU_TYPE_KEEPALIVE:
            OnRecvKeepAlive();
            Reset4Recv();
            break;
        case CS_PDU_TYPE_DATA_START:
        case CS_PDU_TYPE_DATA: {
            bool bWait = false;
            // False means the connection was refused or ended on the way, so the receive state is
            // not used again.
            if (!OnRecvData(aPara, bWait))
                return;
            // A plain break would leave the switch alone; the goto leaves the loop too, with type
            // and length kept for the next call.
            if (bWait)
                goto done;
            break;
        }
        default:
            Reject();
            return;
        }
    }
done:
    // The head of the chain can change here, so the result has to be stored back.
    if (m_pmbLocData)
        m_pmbLocData = m_pmbLocData->ReclaimGarbage();
}

// Compares the chain length with the one before the handler ran. An equal length means nothing was
// read, so the packet is stepped over here. After a disconnect the chain is left as it is.
void CCsConn::SkipUnread(DWORD dwBefore)
{
    // A handler that left the packet in place would make the loop meet it
    // again and again.
    if (m_pmbLocData && m_wStatus != STATUS_UNCONNECTED && m_pmbLocData->GetChainedLength() == dwBefore)
        m_pmbLocData->AdvanceChainedReadPtr(m_dwPDULen);
}

// Handles one data packet. False tells OnReceive to stop because the connection was refused or
// ended; true with bWait set means the header is known but the payload is not complete.
bool CCsConn::OnRecvData(CCmTransportParameter* aPara, bool& bWait)
{
    // Data is accepted in the data state alone, and with CRC on not before a key is set, since the
    // schedules would be empty.
    if (m_wStatus != STATUS_DATA_CAN_SEND || ((m_dwCRCFlags & CRC_MASK) && !m_bKeyInited)) {
        Reject();
        return false;
    }
    if (m_dwCRCFlags & AMB_MASK) {
        CM_ASSERTE((m_cBaseType & CCmConnectionManager::CTYPE_UDP) ||
                   (0 == m_dwMaxBuffLen && m_byInstanceType == CLIENT_INSTANCE));
        // AMB_MASK holds for a limited time, 30000 ms unless changed. Once that has passed the
        // flag is cleared, and the packet at hand is already decoded without it.
        if (m_amb_tick.elapsed_mills() > static_cast<int64_t>(m_dwAmbWindowMs))
            m_dwCRCFlags &= ~static_cast<DWORD>(AMB_MASK);
    }
    CCsPduData pdu(m_bPDUNeedACK, 0, 0, m_byType);
    // The header is first decoded on a duplicate, so the read position of m_pmbLocData doesn't
    // move while the payload may still be on its way. A non-zero m_dwDataLen afterwards marks this
    // as done, which keeps a later call from adding the length a second time.
    if (m_dwDataLen == 0) {
        CCmMessageBlock* pPeek = m_pmbLocData->DuplicateChained();
        CmResult rv = pPeek ? pdu.DecodeWithOutData(*pPeek, m_AES_de_ks, m_dwCRCFlags) : CM_ERROR_FAILURE;
        if (pPeek)
            pPeek->DestroyChained();
        if (rv != CM_OK) {
            Drop(m_dwRecvLen);
            return false;
        }
        m_dwDataLen = pdu.GetDataLen();
        m_dwPDULen += m_dwDataLen;
        // The second test catches a 32-bit wrap: a header of 12 plus an announced length of
        // 4294967295 gives 11, which is below the limit but also smaller than the data length.
        if (m_dwPDULen > kMaxPDULen || m_dwPDULen < m_dwDataLen) {
            CM_ERROR_TRACE_THIS("CCsConn::OnReceive, the PDU is too large, length = " << m_dwPDULen);
            Drop(m_dwRecvLen);
            return false;
        }
        if (m_dwPDULen > 65536)
            CM_WARNING_TRACE_THIS("CCsConn::OnReceive, the PDU is too large, length = " << m_dwPDULen);
    }
    // m_dwPDULen now covers the whole packet, so OnReceive won't come back here before the rest
    // has arrived.
    if (m_pmbLocData->GetChainedLength() < m_dwPDULen) {
        bWait = true;
        return true;
    }
    // This decode works on the chain itself and moves it past the header, so that the payload
    // stands at the front for the CRC check and the split below.
    pdu.DecodeWithOutData(*m_pmbLocData, m_AES_de_ks, m_dwCRCFlags);
    const DWORD dwDataLen = pdu.GetDataLen();
    if (m_bPDUNeedACK && m_dwMaxBuffLen != 0)
        DoACK(pdu.GetACK());
    // DoACK may call the sink's OnSend, and the upper layer may end the connection there, which
    // frees the chain.
    if (m_wStatus == STATUS_UNCONNECTED || !m_pmbLocData)
        return false;
    if (pdu.VerifyCRC(*m_pmbLocData, m_AES_de_ks, RecvMask(), m_IV) != CM_OK) {
        CM_WARNING_TRACE_THIS("CCsConn::OnReceive, CRC verified failed");
        Drop(m_dwRecvLen);
        return false;
    }
    const DWORD dwPDULen = m_dwPDULen;
    if (m_pITransportSink) {
        // Disjoint cuts the chain behind the payload: pFront keeps dwDataLen bytes and
        // m_pmbLocData takes what follows, possibly nothing. Splitting before the callback means a
        // reset from within it frees the rest alone, while pFront is freed here once.
        CCmMessageBlock* pFront = m_pmbLocData;
        m_pmbLocData = pFront->Disjoint(dwDataLen);
        m_pITransportSink->OnReceive(*pFront, this, aPara);
        pFront->DestroyChained();
        // The upper layer may have ended the connection meanwhile.
        if (m_wStatus == STATUS_UNCONNECTED)
            return false;
    } else {
        // The payload is skipped but still counted below as received, so the acknowledged count
        // stays in step with the peer's stream.
        CM_WARNING_TRACE_THIS("CCsConn::OnReceive, can't get the sink,discard data, len =" << dwDataLen);
        m_pmbLocData->AdvanceChainedReadPtr(dwDataLen);
    }
    // Counts header and payload together, and this total is what the peer gets as the ACK.
    m_dwSeq4ACK += dwPDULen;
    // The send buffer encodes the keep-alive with the count it holds.
    m_SendBuf.SetSeq4ACK(m_dwSeq4ACK);
    // When the peer sends a lot and nothing goes back, a keep-alive carries the ACK after
    // kKeepAliveAckBytes. The unsigned difference survives a wrap of the counter: 10 minus
    // 4294967286 gives 20.
    if (m_dwMaxBuffLen != 0 && m_cType == CTYPE_PDU_RELIABLE &&
        m_dwSeq4ACK - m_dwRcvBytesLatestKeepalive >= kKeepAliveAckBytes)
        SendKeepAlive();
    Reset4Recv();
    return true;
}

// On a reliable connection the packet brings an ACK for the send buffer. Otherwise its bytes are
// just stepped over: its arrival has already restarted m_LatestRcvTicker in OnReceive.
void CCsConn::OnRecvKeepAlive()
{
    if (m_cType == CTYPE_PDU_RELIABLE) {
        CCsPduKeepAlive pdu;
        pdu.Decode(*m_pmbLocData, m_AES_de_ks, m_dwCRCFlags);
        if (m_bPDUNeedACK && m_dwMaxBuffLen != 0)
            DoACK(pdu.GetACK());
    } else {
        m_pmbLocData->AdvanceChainedReadPtr(CCsPduBase::GetFixLength(CS_PDU_TYPE_KEEPALIVE, TRUE));
    }
}

void CCsConn::OnRecvDisconn()
{
    CCsPduDisconn pdu;
    pdu.Decode(*m_pmbLocData, m_AES_de_ks, m_dwCRCFlags);
    CM_INFO_TRACE_THIS("CCsConn::OnRecvDisconn(), Normal disconnect, wReason = "
                       << pdu.GetReason() << " m_pITransport = " << static_cast<void*>(m_pITransport.Get())
                       << " status = " << m_wStatus);
    // The flag is set and the timer stopped before OnDisconnect, so code run from there can
    // already see that the peer closed in an orderly way. The peer's reason is passed on as it
    // came.
    m_bNormalDisconn = TRUE;
    m_Timer.Cancel();
    OnDisconnect(pdu.GetReason(), m_pITransport.Get());
}

// Adds up lengths and sends nothing.
void CCsConn::ACK2PeerIfPossiable(CCmMessageBlock& aData)
{
    m_dwCnt4JudgeACK += aData.GetChainedLength();
}

// With a send buffer, data is also accepted while the handshake is still going on and leaves
// later; without one the connection must be in the data state. An empty message asserts but
// returns CM_OK. CM_ERROR_PARTIAL_DATA means the buffer had no room for the data.
CmResult CCsConn::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    if (m_wStatus == STATUS_UNCONNECTED) {
        if (m_dwMaxBuffLen)
            CM_WARNING_TRACE_THIS("CCsConn::SendData send but status is wrong, transport = "
                                  << static_cast<void*>(m_pITransport.Get())
                                  << " sink = " << static_cast<void*>(m_pITransportSink));
        return CM_ERROR_NOT_AVAILABLE;
    }
    const DWORD dwLen = aData.GetChainedLength();
    if (dwLen == 0) {
        CM_ASSERTE(aData.GetChainedLength() > 0);
        return CM_OK;
    }
    if ((m_dwCRCFlags & CRC_MASK) && !m_bKeyInited) {
        CM_ASSERTE(m_bKeyInited);
        return CM_ERROR_FAILURE;
    }
    // Outgoing data is taken as acknowledging what has come in so far, so the keep-alive threshold
    // in OnRecvData starts again from here.
    m_dwRcvBytesLatestKeepalive = m_dwSeq4ACK;
    CmResult rvLen = CheckSendLen(dwLen);
    if (rvLen != CM_OK)
        return rvLen;

    if (m_dwMaxBuffLen == 0) {
        if (m_wStatus != STATUS_DATA_CAN_SEND || !m_pITransport)
            return CM_ERROR_NOT_AVAILABLE;
        return m_bTCPNegative ? SendCoalesced(aData, aPara) : SendDirect(aData, aPara);
    }

    // A queued packet is encoded only when it comes to go out: one whose CRC
    // needs the configured IV and finds none would stay queued with nothing
    // to send, while the caller was told it went.
    if ((m_dwCRCFlags & CRC_MASK) && !(m_dwCRCFlags & NEWIV_MASK)) {
        // The IV fetched here is thrown away: the call tests whether there is one.
        unsigned char abyIV[CS_PDU_IV_LEN];
        if (!CsBuiltInCrcIv(abyIV))
            return CM_ERROR_FAILURE;
    }
    // Older packets are offered to the transport first. If it refuses, rvFlush keeps the second
    // flush below from trying again, and the new data waits in the queue until OnSend.
    CmResult rvFlush = CM_OK;
    if (m_wStatus == STATUS_DATA_CAN_SEND)
        rvFlush = SendDataFromSendBuf();
    CmResult rv = CM_OK;
    DWORD dwTaken = m_SendBuf.AddDataPDU(&aData, m_bPDUNeedACK, m_AES_en_ks, m_dwCRCFlags, m_IV, CS_PDU_IV_LEN);
    if (dwTaken == 0) {
        CM_INFO_TRACE_THIS("CCsConn::SendData(), not enough rooms for the aData");
        // Remembered so that DoACK can tell the upper layer when an ACK arrives.
        m_bNoRoom = TRUE;
        rv = CM_ERROR_PARTIAL_DATA;
    }
    if (aPara)
        aPara->m_dwHaveSent = dwTaken;
    // The result is ignored on purpose: the buffer already owns the data, and reporting a refusal
    // would make the caller send it twice.
    if (rvFlush == CM_OK && m_wStatus == STATUS_DATA_CAN_SEND)
        SendDataFromSendBuf();
    return rv;
}

// Checked before anything is encoded or queued, so a refused message leaves the connection as it
// was. In the short form a length of 70000 would be cut to 4464 and the peer would lose the packet
// boundaries. Above 65536 bytes there is just a warning.
CmResult CCsConn::CheckSendLen(DWORD dwLen)
{
    if (dwLen > kMaxPDULen) {
        CM_ERROR_TRACE_THIS("CCsConn::SendData, the PDU is too large, length = " << dwLen);
        return CM_ERROR_INVALID_ARG;
    }
    // The short header form holds a 16-bit length.
    if ((m_dwCRCFlags & CS_PDU_SHORT_FORM_MASK) && dwLen > CS_PDU_SHORT_MAX_DATA) {
        CM_ERROR_TRACE_THIS("CCsConn::SendData, too large for the short header, length = " << dwLen);
        return CM_ERROR_INVALID_ARG;
    }
    if (dwLen > 65536)
        CM_WARNING_TRACE_THIS("CCsConn::SendData, the PDU is too large, length = " << dwLen);
    return CM_OK;
}

// m_pmbRecData holds encoded bytes waiting to go out. If the transport refuses, the chain is kept
// and a later call tries again. CM_OK also covers having nothing to send. The caller must have
// made sure that there is a transport.
CmResult CCsConn::SendPending()
{
    if (!m_pmbRecData)
        return CM_OK;
    CmResult rv = m_pITransport->SendData(*m_pmbRecData);
    if (rv == CM_OK)
        CsFreeChain(m_pmbRecData);
    return rv;
}

CmResult CCsConn::EncodeDataPDU(const CCmMessageBlock& aData, CCmMessageBlock*& pEncoded, BOOL bNeedACK)
{
    // The payload is linked behind the header, not copied.
    CCsPduData pdu(bNeedACK, m_dwSeq4ACK, aData.GetChainedLength(), CS_PDU_TYPE_DATA, aData.DuplicateChained());
    CCmMessageBlock mb(pdu.GetFixLength());
    CmResult rv = pdu.Encode(mb, m_AES_en_ks, m_dwCRCFlags, m_IV);
    if (rv != CM_OK)
        return rv;
    // mb lives on the stack, so the chain handed out is a duplicate that outlives it and belongs
    // to the caller.
    pEncoded = mb.DuplicateChained();
    return pEncoded ? CM_OK : CM_ERROR_OUT_OF_MEMORY;
}

// Sends one packet without a send buffer. Waiting bytes go first to keep the order, and if they
// are still refused the new data is left untouched for the caller to offer again.
CmResult CCsConn::SendDirect(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    CmResult rv = SendPending();
    if (rv != CM_OK)
        return rv;
    const DWORD dwLen = aData.GetChainedLength();
    rv = EncodeDataPDU(aData, m_pmbRecData);
    if (rv != CM_OK)
        return rv;
    // A refusal here is not reported: the packet is already encoded and stays in m_pmbRecData,
    // from where the next SendPending takes it. The caller therefore sees its data as taken.
    if (m_pITransport->SendData(*m_pmbRecData) == CM_OK)
        CsFreeChain(m_pmbRecData);
    m_LatestSndTicker.reset();
    aData.AdvanceChainedReadPtr(dwLen);
    if (aPara)
        aPara->m_dwHaveSent = dwLen;
    return CM_OK;
}

// Gathers small packets and sends them together. With the default limit of 4096, nine packets of
// 450 encoded bytes make 4050 and wait, and the tenth brings 4500 and sends them, unless the delay
// has run out earlier.
CmResult CCsConn::SendCoalesced(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    // Each write keeps its own data packet so that the peer can take the
    // gathered bytes apart again.
    const DWORD dwLen = aData.GetChainedLength();
    CCmMessageBlock* pEncoded = nullptr;
    CmResult rv = EncodeDataPDU(aData, pEncoded);
    if (rv != CM_OK)
        return rv;
    if (m_pmbRecData)
        m_pmbRecData->Append(pEncoded);
    else
        m_pmbRecData = pEncoded;
    aData.AdvanceChainedReadPtr(dwLen);
    if (aPara)
        aPara->m_dwHaveSent = dwLen;
    // The time is measured from the last send, not from the first gathered write, so a write after
    // a quiet spell goes out at once.
    if (m_LatestSndTicker.elapsed_mills() > static_cast<int64_t>(m_dwMaxDelay) ||
        m_pmbRecData->GetChainedLength() >= m_dwNegativeLen) {
        m_LatestSndTicker.reset();
        return SendPending();
    }
    return CM_OK;
}

// Sends queued packets until the buffer has no more or the transport refuses. After a refusal
// DataSentLen is not called, so those bytes don't count as sent and OnSend can resume with them.
CmResult CCsConn::SendDataFromSendBuf()
{
    if (!m_pITransport)
        return CM_ERROR_FAILURE;
    CM_ASSERTE(m_dwMaxBuffLen > 0);
    CmResult rv = CM_OK;
    for (;;) {
        CCmMessageBlock* pmb = nullptr;
        m_SendBuf.GetData(pmb);
        if (!pmb)
            return rv;
        // The length is taken before the send, because the transport may move the chain's read
        // position.
        const DWORD dwLen = pmb->GetChainedLength();
        CM_ASSERTE(dwLen > 0);
        rv = m_pITransport->SendData(*pmb);
        if (rv != CM_OK)
            return rv;
        m_LatestSndTicker.reset();
        m_SendBuf.DataSentLen(dwLen);
    }
}

// With a send buffer the queue is simply continued, and the upper layer hears of new room through
// DoACK instead. Without one, waiting bytes go first and then the sink is told; if they are
// refused again, its next SendDirect meets them before its own data.
void CCsConn::OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara)
{
    CM_ASSERTE(m_pITransport.Get() == aTrptId);
    if (m_wStatus != STATUS_DATA_CAN_SEND)
        return;
    if (m_dwMaxBuffLen) {
        SendDataFromSendBuf();
        return;
    }
    if (m_pmbRecData) {
        CM_ASSERTE_RETURN_VOID(m_pITransport);
        SendPending();
    }
    if (m_pITransportSink)
        m_pITransportSink->OnSend(this, aPara);
}

void CCsConn::DoACK(DWORD dwACK)
{
    m_SendBuf.DoACK(dwACK);
    if (m_pITransportSink && m_bNoRoom) {
        // Cleared before the callback, because the sink may call SendData from there and fill the
        // buffer again. On a UDP base the flag is cleared without a callback.
        m_bNoRoom = FALSE;
        if (!(m_cBaseType & CCmConnectionManager::CTYPE_UDP))
            m_pITransportSink->OnSend(this, nullptr);
    }
}

// Used without a send buffer. Waiting data goes first, so a control packet can't cut into a packet
// that is partly sent. If that flush fails, the control packet is not built; if its own send is
// refused, the error is returned but the packet stays in m_pmbRecData and may still go out later.
CmResult CCsConn::SendControlPDU(CCsPduSendItem& aPDU)
{
    CmResult rv = SendPending();
    if (rv != CM_OK)
        return rv;
    CCmMessageBlock mb(aPDU.GetFixLength());
    rv = aPDU.Encode(mb, m_AES_en_ks, m_dwCRCFlags, m_IV);
    if (rv != CM_OK)
        return rv;
    m_pmbRecData = mb.DuplicateChained();
    if (!m_pmbRecData)
        return CM_ERROR_OUT_OF_MEMORY;
    rv = m_pITransport->SendData(*m_pmbRecData);
    if (rv == CM_OK)
        CsFreeChain(m_pmbRecData);
    return rv;
}

CmResult CCsConn::SendKeepAlive()
{
    if (m_wStatus != STATUS_DATA_CAN_SEND)
        return CM_ERROR_NOT_AVAILABLE;
    if (!m_pITransport) {
        CM_ASSERTE(m_pITransport);
        return CM_ERROR_FAILURE;
    }
    m_dwRcvBytesLatestKeepalive = m_dwSeq4ACK;
    // With a send buffer the keep-alive joins the queue behind the data, and CM_OK means it was
    // handed over, not that it left.
    if (m_dwMaxBuffLen) {
        SendDataFromSendBuf();
        m_SendBuf.AddKeepAlivePDU();
        SendDataFromSendBuf();
        return CM_OK;
    }
    m_LatestSndTicker.reset();
    if (m_pmbRecData)
        return SendPending(); // the flushed bytes stand in for the keep-alive
    // The count is 0 because a connection without a send buffer takes no part in acknowledging.
    CCsPduKeepAlive pdu(0);
    CmResult rv = SendControlPDU(pdu);
    if (rv == CM_OK)
        m_LatestSndTicker.reset();
    return rv;
}

CmResult CCsConn::SendDisconn(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CCsConn::SendDisconn(),  m_pITransport = " << static_cast<void*>(m_pITransport.Get())
                                                                   << " m_wStatus = " << m_wStatus
                                                                   << " max buff len = " << m_dwMaxBuffLen);
    if (!m_pITransport) {
        CM_WARNING_TRACE_THIS("CCsConn::SendDisconn() connection already  has been broken");
        return CM_ERROR_FAILURE;
    }
    // The queue is flushed around the disconnect packet so that it follows the data sent before
    // it. A refusal by the transport is not reported on this path.
    if (m_dwMaxBuffLen) {
        SendDataFromSendBuf();
        m_SendBuf.AddDisconnPDU(aReason);
        SendDataFromSendBuf();
        return CM_OK;
    }
    // The packet carries 16 bits of the reason: 0x10005 would arrive as 5.
    CCsPduDisconn pdu(static_cast<WORD>(aReason));
    return SendControlPDU(pdu);
}

// The request is encoded once and kept, so a repeated call sends the same bytes again. A later
// change of m_wChannel or m_byConnType doesn't reach it until the kept chain is freed, as Reset
// does.
CmResult CCsConn::SendConnReq()
{
    if (!m_pITransport) {
        CM_WARNING_TRACE_THIS("CCsConn::SendConnReq() connection already has been broken");
        return CM_ERROR_FAILURE;
    }
    if (!m_pConnReqPDU || m_pConnReqPDU->GetChainedLength() == 0) {
        CsFreeChain(m_pConnReqPDU);
        CCsPduConnReqResp pdu(m_dwSeq4ACK, m_wChannel, CS_PDU_TYPE_CONN_REQ, m_byConnType);
        // A duplicate, so that freeing the chain frees the block too.
        CCmMessageBlock mb(pdu.GetFixLength());
        pdu.Encode(mb, m_AES_en_ks, m_dwCRCFlags);
        m_pConnReqPDU = mb.DuplicateChained();
        if (!m_pConnReqPDU)
            return CM_ERROR_OUT_OF_MEMORY;
    }
    // The transport gets a duplicate, so whatever it consumes leaves the kept request complete for
    // the next attempt.
    CCmMessageBlock* pDup = m_pConnReqPDU->DuplicateChained();
    if (!pDup)
        return CM_ERROR_OUT_OF_MEMORY;
    CmResult rv = m_pITransport->SendData(*pDup);
    pDup->DestroyChained();
    return rv;
}

// Unlike the request, the response is built anew per call and not kept: if the transport refuses
// it, the caller gets the error and has to call again.
CmResult CCsConn::SendConnResp()
{
    if (!m_pITransport) {
        CM_WARNING_TRACE_THIS("CCsConn::SendConnResp() connection already  has been broken");
        return CM_ERROR_FAILURE;
    }
    CCsPduConnReqResp pdu(m_dwSeq4ACK, m_wChannel, CS_PDU_TYPE_CONN_RESP, m_byConnType);
    CCmMessageBlock mb(pdu.GetFixLength());
    pdu.Encode(mb, m_AES_en_ks, m_dwCRCFlags);
    return m_pITransport->SendData(mb);
}

// Discards encoded bytes that have not left yet. It neither informs the peer nor changes the
// status or the sink.
CmResult CCsConn::Disconnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CCsConn::Disconnect aReason = " << aReason << " transport = "
                                                        << static_cast<void*>(m_pITransport.Get()) << " sink = "
                                                        << static_cast<void*>(m_pITransportSink)
                                                        << " status = " << m_wStatus);
    CsFreeChain(m_pmbRecData);
    return CM_OK;
}

// Sends gathered packets that no further write has pushed out. The conditions match those under
// which SetOption starts this timer, so it must be cancelled when one of them stops holding.
void CCsConn::OnTimer(CCmTimerWrapperID* aId)
{
    CM_ASSERTE_RETURN_VOID(aId == &m_NegativeTimer);
    CM_ASSERTE_RETURN_VOID(m_cBaseType != CCmConnectionManager::CTYPE_UDP);
    CM_ASSERTE_RETURN_VOID(m_pITransport);
    CM_ASSERTE_RETURN_VOID(m_wStatus == STATUS_DATA_CAN_SEND);
    CM_ASSERTE_RETURN_VOID(0 == m_dwMaxBuffLen);
    if (m_pmbRecData && m_pmbRecData->GetChainedLength() > 0 &&
        m_LatestSndTicker.elapsed_mills() > static_cast<int64_t>(m_dwMaxDelay)) {
        m_LatestSndTicker.reset();
        SendPending();
    }
}

// The first switch picks out the options kept here, which can be set before there is a transport,
// apart from a non-zero gathering length. Other commands are passed to the transport and fail
// without one.
CmResult CCsConn::SetOption(DWORD aCommand, void* aArg)
{
    CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
    switch (aCommand) {
    case CM_OPT_TRANSPORT_SEND_BUF_LEN:
    case CM_OPT_TRANSPORT_KEEPALIVE_INTERVAL:
    case CM_OPT_TRANSPORT_DISABLE_KEEPALIVE:
    case CM_OPT_TRANSPORT_TCP_NEGATIVE_LEN:
    case CM_OPT_TRANSPORT_MAX_DELAY:
    case CM_OPT_TRANSPORT_ENABLE_CRC:
    case CM_OPT_TRANSPORT_CRC_KEY:
    case CM_OPT_TRANSPORT_CRC_IV:
        break;
    default:
        if (!m_pITransport)
            return CM_ERROR_NOT_AVAILABLE;
        return m_pITransport->SetOption(aCommand, aArg);
    }
    switch (aCommand) {
    case CM_OPT_TRANSPORT_SEND_BUF_LEN: {
        const DWORD dwLen = *static_cast<DWORD*>(aArg);
        // The length is held twice: m_dwMaxBuffLen selects the send path and m_SendBuf applies the
        // limit, so both have to change together. A client that gives up its buffer also sets
        // AMB_MASK, which OnRecvData clears after its window.
        m_dwMaxBuffLen = dwLen;
        m_SendBuf.SetMaxBufLen(dwLen);
        CM_INFO_TRACE_THIS("CCsConn::SetOption set max buff len = " << dwLen);
        if (dwLen == 0 && m_byInstanceType == CLIENT_INSTANCE)
            m_dwCRCFlags |= AMB_MASK;
        return CM_OK;
    }
    case CM_OPT_TRANSPORT_KEEPALIVE_INTERVAL:
        m_dwKeepAliveInterval = *static_cast<DWORD*>(aArg);
        // Before the data state the value is just stored. Afterwards the running timer is
        // replaced, so the new interval counts from now.
        if (m_wStatus == STATUS_DATA_CAN_SEND) {
            m_Timer.Cancel();
            m_Timer.Schedule(this, CCmTimeValue(static_cast<int32_t>(m_dwKeepAliveInterval)));
        }
        return CM_OK;
    case CM_OPT_TRANSPORT_DISABLE_KEEPALIVE:
        m_bDisableKeepaliveFlagOrNot = *static_cast<BOOL*>(aArg);
        return CM_OK;
    case CM_OPT_TRANSPORT_TCP_NEGATIVE_LEN: {
        const DWORD dwLen = *static_cast<DWORD*>(aArg);
        // Zero turns gathering off. Packets already gathered stay in m_pmbRecData and leave with
        // the next direct send or OnSend.
        if (dwLen == 0) {
            m_NegativeTimer.Cancel();
            m_bTCPNegative = FALSE;
            return CM_OK;
        }
        CM_ASSERTE_RETURN(m_cBaseType != CCmConnectionManager::CTYPE_UDP, CM_ERROR_FAILURE);
        CM_ASSERTE_RETURN(m_pITransport, CM_ERROR_FAILURE);
        CM_ASSERTE_RETURN(m_wStatus == STATUS_DATA_CAN_SEND, CM_ERROR_FAILURE);
        CM_ASSERTE_RETURN(0 == m_dwMaxBuffLen, CM_ERROR_FAILURE);
        m_dwNegativeLen = dwLen;
        m_bTCPNegative = TRUE;
        // Cancelled first, so that setting the option again changes the limit without a second
        // registration.
        m_NegativeTimer.Cancel();
        return m_NegativeTimer.Schedule(this, CCmTimeValue(0, 10000));
    }
    case CM_OPT_TRANSPORT_MAX_DELAY:
        m_dwMaxDelay = *static_cast<DWORD*>(aArg);
        return CM_OK;
    case CM_OPT_TRANSPORT_ENABLE_CRC:
        // With CRC on and no key set, SendData fails and incoming data is rejected, so the key has
        // to be set before data flows.
        if (*static_cast<BOOL*>(aArg))
            m_dwCRCFlags |= CRC_MASK;
        else
            m_dwCRCFlags &= ~static_cast<DWORD>(CRC_MASK);
        CM_INFO_TRACE_THIS("CCsConn::SetOption(), CRC flag = " << m_dwCRCFlags);
        return CM_OK;
    case CM_OPT_TRANSPORT_CRC_KEY: {
        const CCmString& key = *static_cast<CCmString*>(aArg);
        CM_INFO_TRACE_THIS("CCsConn::SetOption(), Key length = " << key.size());
        // A length AES has no schedule for is refused before the schedules in
        // use are touched: the connection keeps the key it had.
        if (key.size() != 16 && key.size() != 24 && key.size() != 32)
            return CM_ERROR_INVALID_ARG;
        // Wipes the old key material in a way the compiler doesn't drop as a dead store.
        OPENSSL_cleanse(&m_AES_en_ks, sizeof(m_AES_en_ks));
        OPENSSL_cleanse(&m_AES_de_ks, sizeof(m_AES_de_ks));
        // OFB runs the forward cipher both ways: both are encryption schedules.
        const int nBits = static_cast<int>(key.size() * 8);
        const unsigned char* pKey = reinterpret_cast<const unsigned char*>(key.data());
        if (AES_set_encrypt_key(pKey, nBits, &m_AES_en_ks) != 0)
            return CM_ERROR_INVALID_ARG;
        m_AES_de_ks = m_AES_en_ks;
        m_bKeyInited = TRUE;
        return CM_OK;
    }
    case CM_OPT_TRANSPORT_CRC_IV: {
        const CCmString& iv = *static_cast<CCmString*>(aArg);
        // The flag is cleared first and comes back for an IV of the exact length alone. Another
        // length still returns CM_OK: the stored IV is zeroed, and buffered sends with CRC then
        // depend on CsBuiltInCrcIv.
        m_dwCRCFlags &= ~static_cast<DWORD>(NEWIV_MASK);
        if (iv.size() == CS_PDU_IV_LEN) {
            CM_INFO_TRACE_THIS("CCsConn::SetOption(), enable IV length = " << iv.size());
            memcpy(m_IV, iv.data(), CS_PDU_IV_LEN);
            m_dwCRCFlags |= NEWIV_MASK;
        } else {
            CM_ERROR_TRACE_THIS("CCsConn::SetOption(), IV length = " << iv.size());
            memset(m_IV, 0, sizeof(m_IV));
        }
        CM_INFO_TRACE_THIS("CCsConn::SetOption() new IV,  CRC flag = " << m_dwCRCFlags);
        return CM_OK;
    }
    default:
        return CM_ERROR_INVALID_ARG;
    }
}

// Answers three options from this connection, which refuse a null aArg, and passes other commands
// to the transport, or returns CM_ERROR_NOT_AVAILABLE if there is none.
CmResult CCsConn::GetOption(DWORD aCommand, void* aArg)
{
    CM_INFO_TRACE_THIS("CCsConn::GetOption(), aCommand = " << aCommand << " m_wStatus=" << m_wStatus
                                                           << " transport = "
                                                           << static_cast<void*>(m_pITransport.Get()));
    switch (aCommand) {
    case CM_OPT_TRANSPORT_SEND_BUF_LEN:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = m_SendBuf.GetMaxBufLen();
        return CM_OK;
    case CM_OPT_TRANSPORT_KEEPALIVE_INTERVAL:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = m_dwKeepAliveInterval;
        return CM_OK;
    case CM_OPT_TRANSPORT_DISABLE_KEEPALIVE:
        CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
        *static_cast<BOOL*>(aArg) = m_bDisableKeepaliveFlagOrNot;
        return CM_OK;
    default:
        if (!m_pITransport)
            return CM_ERROR_NOT_AVAILABLE;
        return m_pITransport->GetOption(aCommand, aArg);
    }
}
