/*
 * Passes messages over a base transport without adding packets of its own, taking each message
 * whole or refusing it. A duplicate of the last accepted message stays in m_pmbLocSendData;
 * SendData and OnSend push what is left of it, and a new message is taken only once that push
 * succeeds. Received data and options go straight through.
 */
#include "session/transport/CsPkgSender.h"

#include <new>

#include "session/transport/CsConnConnector.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

template <>
CPkgSender* CConnConnectorT<CPkgSender>::NewClient()
{
    return new (std::nothrow) CPkgSender();
}

CPkgSender::CPkgSender() : m_pmbLocSendData(nullptr), m_pConnConnector(nullptr)
{
    // GetOption adds this bit to the type the base transport reports.
    m_cType = CTYPE_SEND_NO_PARTIAL_DATA;
}

CPkgSender::~CPkgSender()
{
    m_Timer.Cancel();
    CPkgSender::Reset();
}

void CPkgSender::Reset()
{
    CsFreeChain(m_pmbLocSendData);
    CConnBase::Reset();
}

void CPkgSender::ConnectIndication(CmResult aReason, ICmAcceptorConnectorSink* pSink, ICmConnector* pTPConnector,
                                   ICmAcceptorConnectorId* pConnector, ICmAcceptorConnectorId* aRequestId,
                                   ICmTransport* aTrpt)
{
    CM_ASSERTE(pTPConnector == aRequestId);
    if (aReason != CM_OK) {
        if (pSink)
            pSink->OnConnectIndication(aReason, nullptr, pConnector);
        return;
    }
    m_pITransport = aTrpt;
    if (m_pITransport)
        m_pITransport->OpenWithSink(this);
    // Set before the sink is told of the connection, since it may send at once and SendData checks
    // this status.
    SetCurrStatus(STATUS_DATA_CAN_SEND);
    // The sink may release this object: it lives on until the deletion timer.
    if (pSink)
        pSink->OnConnectIndication(CM_OK, this, pConnector);
    ReadBaseType(CCmConnectionManager::CTYPE_TCP);
}

void CPkgSender::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId)
{
    if (!m_pConnConnector) {
        // The connector went: nobody takes the connection.
        if (aTrpt)
            aTrpt->Disconnect(CM_OK);
        return;
    }
    ConnectIndication(aReason, m_pConnConnector->GetConnectorSink(), m_pConnConnector->GetTPConnector(),
                      m_pConnConnector, aRequestId, aTrpt);
}

void CPkgSender::OnReceive(CCmMessageBlock& aData, ICmTransport*, CCmTransportParameter* aPara)
{
    // The sink gets this object as the transport, not the base transport underneath, so its
    // replies go through SendData here.
    if (m_pITransportSink)
        m_pITransportSink->OnReceive(aData, this, aPara);
}

// CM_OK also covers having nothing to send. A finished message is not freed here: its length of
// zero marks it as done until the next one replaces it.
CmResult CPkgSender::SendData_i()
{
    if (!m_pmbLocSendData || m_pmbLocSendData->GetChainedLength() == 0 || !m_pITransport)
        return CM_OK;
    return m_pITransport->SendData(*m_pmbLocSendData);
}

CmResult CPkgSender::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    if (m_wStatus != STATUS_DATA_CAN_SEND)
        return CM_ERROR_NOT_AVAILABLE;
    const DWORD dwLen = aData.GetChainedLength();
    if (dwLen == 0) {
        CM_ASSERTE(aData.GetChainedLength() > 0);
        return CM_OK;
    }
    // The previous message has to be out whole before the next is taken.
    if (SendData_i() != CM_OK)
        return CM_ERROR_PARTIAL_DATA;
    // Duplicated before the old message is freed, so that running out of memory leaves aData
    // unread and the caller can try again.
    CCmMessageBlock* pDup = aData.DuplicateChained();
    if (!pDup)
        return CM_ERROR_OUT_OF_MEMORY;
    CsFreeChain(m_pmbLocSendData);
    m_pmbLocSendData = pDup;
    if (aPara)
        aPara->m_dwHaveSent = dwLen;
    aData.AdvanceChainedReadPtr(dwLen);
    // The result is ignored because the message is already accepted; OnSend pushes the rest, and
    // reporting an error would invite a second copy.
    SendData_i();
    return CM_OK;
}

void CPkgSender::OnSend(ICmTransport*, CCmTransportParameter* aPara)
{
    SetCurrStatus(STATUS_DATA_CAN_SEND);
    // Told whether or not the rest went out: a send meanwhile is refused.
    SendData_i();
    if (m_pITransportSink)
        m_pITransportSink->OnSend(this, aPara);
}

void CPkgSender::OnDisconnect(CmResult aReason, ICmTransport*)
{
    // Set first, so that a send the sink tries while it hears of the loss is refused.
    SetCurrStatus(STATUS_UNCONNECTED);
    if (m_pITransport)
        m_pITransport->Disconnect(CM_ERROR_NETWORK_CONNECT_ERROR);
    IndicateDisconnect(aReason);
}

CmResult CPkgSender::Disconnect(CmResult aReason)
{
    // The sink, the status and the pending data stay: the base transport,
    // once closed, calls nobody back.
    if (!m_pITransport)
        return CM_ERROR_NOT_AVAILABLE;
    return m_pITransport->Disconnect(aReason);
}

CmResult CPkgSender::GetOption(DWORD aCommand, void* aArg)
{
    if (!m_pITransport)
        return CM_ERROR_NOT_AVAILABLE;
    CmResult rv = m_pITransport->GetOption(aCommand, aArg);
    // The type bit is added only after success, when the base transport has filled in aArg.
    if (rv == CM_OK && aCommand == CM_OPT_TRANSPORT_TRAN_TYPE)
        *static_cast<DWORD*>(aArg) |= m_cType;
    return rv;
}

CmResult CPkgSender::SetOption(DWORD aCommand, void* aArg)
{
    if (!m_pITransport)
        return CM_ERROR_NOT_AVAILABLE;
    return m_pITransport->SetOption(aCommand, aArg);
}
