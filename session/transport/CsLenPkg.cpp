/*
 * Carries whole messages over a byte stream, holding at most one unsent packet and one incomplete
 * received message between calls. SendData puts a copy of the message behind its length, offers it
 * to the base transport and parks what was not taken; OnSend pushes that rest and then lets the
 * upper layer go on. OnReceive joins new bytes to the saved tail and alternates between waiting
 * for a length and waiting for a payload, with m_dwPDULen as the count it needs next. A length out
 * of range drops the bytes and goes to OnDisconnect.
 */
#include "session/transport/CsLenPkg.h"

#include <new>
#include <string>

#include "common/BigEndian.h"
#include "session/transport/CsConnConnector.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTrace.h"

template <>
CLenPkgConn* CConnConnectorT<CLenPkgConn>::NewClient()
{
    return new (std::nothrow) CLenPkgConn();
}

CLenPkgConn::CLenPkgConn()
    : m_pmbSendLocData(nullptr), m_pmbRecvLocData(nullptr), m_pmbLastGet(nullptr), m_pConnConnector(nullptr)
{
    m_cType = CTYPE_PDU_LENGTH;
    // Gives m_dwPDULen and m_dwDataLen their first values, which the initializer list leaves out.
    Reset4Recv();
}

CLenPkgConn::~CLenPkgConn()
{
    m_Timer.Cancel();
    CLenPkgConn::Reset();
    // Reset covers the unsent rest but not the receive side, so both receive chains are freed
    // here.
    CsFreeChain(m_pmbRecvLocData);
    CsFreeChain(m_pmbLastGet);
}

void CLenPkgConn::Reset()
{
    CsFreeChain(m_pmbSendLocData);
    CPkgSender::Reset();
}

void CLenPkgConn::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId)
{
    CM_INFO_TRACE_THIS("CLenPkgConn::OnConnectIndication(), m_pITransport = "
                       << static_cast<void*>(m_pITransport.Get()) << ", aTrpt = " << static_cast<void*>(aTrpt)
                       << " aRequestId = " << static_cast<void*>(aRequestId));
    // The connector's destructor calls SetConnConnector(nullptr), so a late indication can find
    // none.
    if (!m_pConnConnector) {
        // The connector went: nobody takes the connection.
        if (aTrpt)
            aTrpt->Disconnect(CM_OK);
        return;
    }
    ConnectIndication(aReason, m_pConnConnector->GetConnectorSink(), m_pConnConnector->GetTPConnector(),
                      m_pConnConnector, aRequestId, aTrpt);
}

// CM_OK means the message is taken over whole, even if part of it still waits here. On
// CM_ERROR_PARTIAL_DATA nothing of it was taken, and the caller offers the same message again
// after OnSend.
CmResult CLenPkgConn::SendData(CCmMessageBlock& aData, CCmTransportParameter*)
{
    if (m_wStatus != STATUS_DATA_CAN_SEND) {
        CM_ERROR_TRACE_THIS("CLenPkgConn::SendData CM_ERROR_NOT_AVAILABLE");
        return CM_ERROR_NOT_AVAILABLE;
    }
    // The last packet is still going out: nothing more is taken.
    if (m_pmbSendLocData) {
        CM_ASSERTE(m_pmbSendLocData->GetChainedLength() > 0);
        return CM_ERROR_PARTIAL_DATA;
    }
    const DWORD dwDataLen = aData.GetChainedLength();
    // An empty message never reaches the wire: OnReceive at the other end treats a zero length as
    // a broken stream.
    if (dwDataLen == 0) {
        CM_ASSERTE(dwDataLen > 0);
        return CM_OK;
    }
    if (!m_pITransport)
        return CM_ERROR_NOT_AVAILABLE;
    CCmMessageBlock* pChain = new (std::nothrow) CCmMessageBlock(4);
    CCmMessageBlock* pData = aData.DuplicateChained();
    if (!pChain || !pData) {
        delete pChain;
        if (pData)
            pData->DestroyChained();
        return CM_ERROR_OUT_OF_MEMORY;
    }
    unsigned char* p = reinterpret_cast<unsigned char*>(pChain->GetTopLevelWritePtr());
    // Most significant byte first, whatever the host order: 300 goes out as 00 00 01 2C.
    p[0] = static_cast<unsigned char>(dwDataLen >> 24);
    p[1] = static_cast<unsigned char>(dwDataLen >> 16);
    p[2] = static_cast<unsigned char>(dwDataLen >> 8);
    p[3] = static_cast<unsigned char>(dwDataLen);
    pChain->AdvanceTopLevelWritePtr(4);
    pChain->Append(pData);
    // The chain owns the header block as well: DestroyChained frees both.
    CCmMessageBlock* pOwned = pChain->DuplicateChained();
    delete pChain;
    pData->DestroyChained();
    if (!pOwned)
        return CM_ERROR_OUT_OF_MEMORY;
    // A failure that leaves no unread bytes counts as sent. If the transport takes 600 of the 1004
    // bytes of a 1000-byte message, the other 404 are kept for OnSend.
    if (m_pITransport->SendData(*pOwned) != CM_OK && pOwned->GetChainedLength() > 0) {
        CM_ERROR_TRACE_THIS("CLenPkgConn::SendData, len=" << dwDataLen);
        m_pmbSendLocData = pOwned->ReclaimGarbage();
    } else {
        pOwned->DestroyChained();
    }
    // Accepted whole, gone out or not; aPara is left as it came.
    aData.AdvanceChainedReadPtr(dwDataLen);
    return CM_OK;
}

CmResult CLenPkgConn::SendData_i()
{
    if (!m_pmbSendLocData || !m_pITransport)
        return CM_OK;
    CmResult rv = m_pITransport->SendData(*m_pmbSendLocData);
    // The chain stays for the next OnSend, and until then SendData turns new messages away.
    if (rv != CM_OK && m_pmbSendLocData->GetChainedLength() > 0) {
        CM_ERROR_TRACE_THIS("CLenPkgConn::SendData_i, len=" << m_pmbSendLocData->GetChainedLength());
        return rv;
    }
    CsFreeChain(m_pmbSendLocData);
    return CM_OK;
}

void CLenPkgConn::OnSend(ICmTransport*, CCmTransportParameter* aPara)
{
    // Set before the sink is told, because SendData refuses in any other status and the upper
    // layer may send from inside its OnSend.
    SetCurrStatus(STATUS_DATA_CAN_SEND);
    // Told whether or not the rest went out: a send meanwhile is refused.
    SendData_i();
    if (m_pITransportSink)
        m_pITransportSink->OnSend(this, aPara);
}

void CLenPkgConn::OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara)
{
    if (m_pITransport.Get() != aTrptId)
        CM_ASSERTE(m_pITransport.Get() == aTrptId);
    CCmMessageBlock* pDup = aData.DuplicateChained();
    if (!pDup)
        return;
    // Bytes still needed wait in m_pmbLastGet, so nothing unread is lost here.
    CsFreeChain(m_pmbRecvLocData);
    if (m_pmbLastGet) {
        m_pmbLastGet->Append(pDup);
        m_pmbRecvLocData = m_pmbLastGet;
        m_pmbLastGet = nullptr;
    } else {
        m_pmbRecvLocData = pDup;
    }

    while (m_pmbRecvLocData && m_pmbRecvLocData->GetChainedLength() > 0) {
        const DWORD dwHave = m_pmbRecvLocData->GetChainedLength();
        // The tail is saved with its length field still in front. m_dwDataLen survives the return,
        // so a length already read is not read again.
        if (dwHave < m_dwPDULen) {
            m_pmbLastGet = m_pmbRecvLocData->ReclaimGarbage();
            m_pmbRecvLocData = nullptr;
            return;
        }
        if (m_dwDataLen == 0) {
            unsigned char abyLen[4];
            // Peek leaves the four bytes in the chain; they are stripped once the whole message is
            // there. For 00 00 00 03 and three payload bytes, this pass sets m_dwPDULen to 7 and
            // the next one delivers.
            m_pmbRecvLocData->Peek(abyLen, 4);
            const DWORD dwLen = BeRead32(abyLen);
            if (dwLen == 0 || dwLen > kMaxMessageLen) {
                // A length beyond what a message may hold ends the connection
                // as a zero one does, under its number.
                const CCmString strLen = dwLen == 0 ? CCmString("zero!!!") : CCmString(std::to_string(dwLen));
                CM_ERROR_TRACE_THIS("CLenPkgConn::OnReceive PDU length is "
                                    << strLen << " and the connection will be abort, m_pITransport = "
                                    << static_cast<void*>(m_pITransport.Get())
                                    << " sink = " << static_cast<void*>(m_pITransportSink));
                CsFreeChain(m_pmbRecvLocData);
                Reset4Recv();
                // Comes last, after the chain is freed and the parse state reset; no member is
                // touched after it.
                OnDisconnect(CM_ERROR_NETWORK_INVALID_PDU, m_pITransport.Get());
                return;
            }
            m_dwDataLen = dwLen;
            m_dwPDULen = 4 + dwLen;
            continue;
        }
        m_pmbRecvLocData->AdvanceChainedReadPtr(4);
        CCmMessageBlock* pRest = m_pmbRecvLocData->Disjoint(m_dwDataLen);
        CCmMessageBlock* pPayload = m_pmbRecvLocData;
        m_pmbRecvLocData = pRest;
        // The rest is stored and the state reset before the upper layer runs. If it calls
        // Disconnect from there, the sink becomes null and the loop discards the remaining
        // messages.
        Reset4Recv();
        if (m_wStatus != STATUS_UNCONNECTED && m_pITransportSink)
            m_pITransportSink->OnReceive(*pPayload, this, aPara);
        pPayload->DestroyChained();
    }
    if (m_pmbRecvLocData)
        m_pmbRecvLocData = m_pmbRecvLocData->ReclaimGarbage();
}

void CLenPkgConn::OnDisconnect(CmResult aReason, ICmTransport* aTrptId)
{
    CM_INFO_TRACE_THIS("CLenPkgConn::OnDisconnect aReason = " << aReason << " m_pITransport = "
                                                              << static_cast<void*>(m_pITransport.Get())
                                                              << " aTrptId" << static_cast<void*>(aTrptId));
    CPkgSender::OnDisconnect(aReason, aTrptId);
}

CmResult CLenPkgConn::Disconnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CLenPkgConn::Disconnect aReason = " << aReason << " m_pITransport = "
                                                            << static_cast<void*>(m_pITransport.Get())
                                                            << " sink = " << static_cast<void*>(m_pITransportSink));
    // Cleared before the base closes, so nothing goes up through this sink from here on.
    m_pITransportSink = nullptr;
    return CPkgSender::Disconnect(aReason);
}
