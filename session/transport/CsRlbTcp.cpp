#include "session/transport/CsRlbTcp.h"

#include <unistd.h>

#include <new>

#include "session/transport/CsConnConnector.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

template <>
CRlbConnTCPClient* CConnConnectorT<CRlbConnTCPClient>::NewClient()
{
    return new (std::nothrow) CRlbConnTCPClient(CRlbConnTCPClient::kSendBufSize);
}

namespace {

CCmTimeValue RlbMs(DWORD dwMs)
{
    return CCmTimeValue(static_cast<int32_t>(dwMs / 1000), static_cast<int32_t>(dwMs % 1000) * 1000);
}

} // namespace

CRlbConnTCPClient::CRlbConnTCPClient(DWORD dwSendBuffSize)
    : CCsConn(dwSendBuffSize),
      m_bConnectOnceMade(FALSE),
      m_bHandShakeCancelled(FALSE),
      m_dwRetryTimes(0),
      m_bRetryTimerStarted(FALSE),
      m_bStopFlag(FALSE),
      m_bGetResponse(FALSE),
      m_bConnIndicated(FALSE)
{
    m_cType = CTYPE_PDU_RELIABLE;
    m_bPDUNeedACK = dwSendBuffSize != 0;
    m_byConnType = 1;
    m_byInstanceType = CLIENT_INSTANCE;
    CM_INFO_TRACE_THIS("CRlbConnTCPClient::CRlbConnTCPClient");
}

CRlbConnTCPClient::~CRlbConnTCPClient()
{
    CM_INFO_TRACE_THIS("CRlbConnTCPClient::~CRlbConnTCPClient()");
    CRlbConnTCPClient::Reset();
    m_ReconnectTimer.Cancel();
    m_RetryCountTimer.Cancel();
}

void CRlbConnTCPClient::SetConnConnector(CRlbConnTCPConnector* pConnector)
{
    m_pConnConnector = pConnector;
}

void CRlbConnTCPClient::CancelHandShake()
{
    if (m_bConnectOnceMade)
        return;
    CloseTransport(CM_OK);
    m_bHandShakeCancelled = TRUE;
}

void CRlbConnTCPClient::Reset()
{
    CCsConn::Reset();
}

void CRlbConnTCPClient::Reset4Reconnect()
{
    m_Timer.Cancel();
    CsFreeChain(m_pmbLocData);
    CsFreeChain(m_pConnReqPDU);
    m_pITransport = nullptr;
    Reset4Recv();
}

void CRlbConnTCPClient::CloseTransport(CmResult aReason)
{
    if (!m_pITransport)
        return;
    CCmComAutoPtr<ICmTransport> pTransport = m_pITransport;
    m_pITransport = nullptr;
    pTransport->Disconnect(aReason);
}

void CRlbConnTCPClient::IndicateConnect(CmResult aReason, ICmTransport* aTrpt)
{
    // A first connect ends once, whatever path reports it.
    if (m_bConnIndicated)
        return;
    ICmAcceptorConnectorSink* pSink = m_pConnConnector ? m_pConnConnector->GetConnectorSink() : nullptr;
    if (!pSink) {
        CM_ASSERTE(m_pConnConnector && m_pConnConnector->GetConnectorSink());
        return;
    }
    m_bConnIndicated = TRUE;
    pSink->OnConnectIndication(aReason, aTrpt, m_pConnConnector.Get());
}

void CRlbConnTCPClient::ArmReconnect(DWORD dwMs, CmResult aReason)
{
    m_ReconnectTimer.Cancel();
    CmResult rv = m_ReconnectTimer.Schedule(this, RlbMs(dwMs), 1);
    if (CM_FAILED(rv)) {
        // Without the timer nothing would ever move again: the end is told now.
        CM_ERROR_TRACE_THIS("Schedule timer failed! rv " << rv);
        SetCurrStatus(STATUS_UNCONNECTED);
        IndicateDisconnect(aReason);
    }
}

CmResult CRlbConnTCPClient::GetOption(DWORD aCommand, void* aArg)
{
    if (aCommand != CM_OPT_TRANSPORT_TRAN_TYPE)
        return CCsConn::GetOption(aCommand, aArg);
    CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
    DWORD dwType = m_cBaseType;
    if (m_pITransport) {
        CmResult rv = m_pITransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType);
        if (CM_FAILED(rv))
            return rv;
    }
    *static_cast<DWORD*>(aArg) = dwType | CTYPE_PDU_RELIABLE;
    return CM_OK;
}

void CRlbConnTCPClient::OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId)
{
    m_bGetResponse = FALSE;
    m_HandleTimer.Cancel();
    if (m_pConnConnector && m_pConnConnector->GetTPConnector() != aRequestId)
        CM_ASSERTE(m_pConnConnector->GetTPConnector() == aRequestId);
    if (m_bHandShakeCancelled) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnConnectIndication(), connection has been cancelled.");
        if (aTrpt)
            aTrpt->Disconnect(CM_OK);
        return;
    }
    CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnConnectIndication(), m_pITransport = "
                       << static_cast<void*>(m_pITransport.Get()) << ", aTrpt = " << static_cast<void*>(aTrpt)
                       << " reason = " << aReason << " used = " << m_Ticker.elapsed_mills() * 1000
                       << ", channelID = " << m_wChannel);
    m_Ticker.reset();
    m_pITransport = aTrpt;

    if (aReason != CM_OK) {
        if (m_bConnectOnceMade) {
            if (SinceLastRecvMs() >= kMaxSilenceMs) {
                CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnConnectIndication(), Max time Reconnection timeout, times = "
                                   << SinceLastRecvMs() / 1000 << " now status = " << m_wStatus);
                SetCurrStatus(STATUS_UNCONNECTED);
                IndicateDisconnect(aReason);
            } else {
                ArmReconnect(kSlowReconnectMs, aReason);
            }
        } else if (m_bStopFlag) {
            SetCurrStatus(STATUS_UNCONNECTED);
            m_ReconnectTimer.Cancel();
            CM_INFO_TRACE_THIS(
                "CRlbConnTCPClient::OnConnectIndication() the connection already disconnect by upper layer");
        } else {
            CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnConnectIndication() connect failed");
            SetCurrStatus(STATUS_UNCONNECTED);
            IndicateConnect(aReason, nullptr);
        }
        if (m_pConnConnector)
            m_pConnConnector->CancelConnect(CM_OK);
        return;
    }

    if (!m_pITransport)
        CM_ASSERTE(m_pITransport);
    ReadBaseType(m_cBaseType);
    CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnConnectIndication() connection type = " << m_cBaseType);
    if (IsUdp()) {
        // No send buffer and no resending over datagrams.
        m_dwMaxBuffLen = 0;
        m_SendBuf.SetMaxBufLen(0);
        m_dwCRCFlags |= UDP_MASK | AMB_MASK;
        m_amb_tick.reset();
    }
    SetCurrStatus(STATUS_CONNECTED);
    if (m_pITransport)
        m_pITransport->OpenWithSink(this);
    if (!m_bHandshake) {
        m_Timer.Cancel();
        m_Timer.Schedule(this, RlbMs(kHandshakeMs));
        m_bHandshake = TRUE;
    }
    if (IsUdp()) {
        m_HandleTimer.Cancel();
        m_HandleTimer.Schedule(this, RlbMs(m_nInterval), 1);
    }
    SendConnReq();
}

void CRlbConnTCPClient::OnRecvConnResp()
{
    m_bGetResponse = TRUE;
    m_Timer.Cancel();
    m_HandleTimer.Cancel();
    m_ReconnectTimer.Cancel();
    m_nInterval = 50;
    if (m_bHandShakeCancelled) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp(), connection has been cancelled.");
        CloseTransport(CM_OK);
        // Skipped undecoded, so that the receive loop does not meet it again.
        m_pmbLocData->AdvanceChainedReadPtr(CCsPduBase::GetFixLength(CS_PDU_TYPE_CONN_RESP, m_bPDUNeedACK));
        return;
    }

    CCsPduConnReqResp pdu;
    pdu.Decode(*m_pmbLocData, m_AES_de_ks, RecvMask());
    if (pdu.GetConnType() != m_byConnType) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp(), Wrong connection type self type = "
                           << static_cast<int>(m_byConnType)
                           << " Response type = " << static_cast<int>(pdu.GetConnType()));
        if (m_bConnectOnceMade) {
            CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp(), OnDisconnect() to upper layer times = "
                               << m_Ticker.elapsed_sec());
            IndicateDisconnect(CM_ERROR_NETWORK_NO_USER_DATA);
        } else {
            CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp(), OnConnectIndication() to upper layer");
            IndicateConnect(CM_ERROR_NETWORK_NO_USER_DATA, nullptr);
        }
        Disconnect(CM_ERROR_NETWORK_NO_USER_DATA);
        SetCurrStatus(STATUS_UNCONNECTED);
        return;
    }

    const WORD wChannel = pdu.GetConTag();
    CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp(), m_wChannel = " << m_wChannel << ", wChannel = "
                                                                               << wChannel << " times = "
                                                                               << m_Ticker.elapsed_mills() * 1000);
    if (m_wLastStatus == STATUS_UNCONNECTED && m_wStatus == STATUS_CONNECTED) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp(), Not a Reconnection case");
        m_wChannel = wChannel;
        SetCurrStatus(STATUS_DATA_CAN_SEND);
        // Made before the requester hears of it: a requester that lets its
        // connector go inside the callback cancels the handshake, which
        // must leave a made connection alone.
        m_bConnectOnceMade = TRUE;
        IndicateConnect(CM_OK, this);
    } else if (m_wLastStatus == STATUS_RECONNECTING && m_wStatus == STATUS_CONNECTED) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvConnResp(), Reconnection case");
        if (m_dwMaxBuffLen && m_SendBuf.DoReconnACK(pdu.GetACK()) != 0) {
            // The closed link stays until the upper layer's Disconnect, which
            // answers with its result. What came behind the response in the
            // same read goes with it: handled, it would be refused as a loss
            // and arm a reconnection of a connection that is over.
            if (m_pITransport)
                m_pITransport->Disconnect(CM_ERROR_NETWORK_RESUME_FAILED);
            CsFreeChain(m_pmbLocData);
            SetCurrStatus(STATUS_UNCONNECTED);
            IndicateDisconnect(CM_ERROR_NETWORK_RESUME_FAILED);
            return;
        }
        SetCurrStatus(STATUS_DATA_CAN_SEND);
        if (m_wChannel != 0 && m_wChannel != wChannel)
            CM_ASSERTE(m_wChannel == wChannel);
        if (m_dwMaxBuffLen)
            SendDataFromSendBuf();
        else
            CsFreeChain(m_pmbRecData);
        if (m_pITransportSink)
            m_pITransportSink->OnSend(this, nullptr);
    }
    CsFreeChain(m_pConnReqPDU);
    // Also after a close from the upper layer's callback: in any status but
    // 3 the timer does nothing.
    m_Timer.Cancel();
    m_Timer.Schedule(this, CCmTimeValue(static_cast<int32_t>(m_dwKeepAliveInterval)));
}

void CRlbConnTCPClient::OnDisconnect(CmResult aReason, ICmTransport* aTrptId)
{
    m_Ticker.reset();
    CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect aReason = "
                       << aReason << " aTrptId = " << static_cast<void*>(aTrptId)
                       << " m_pITransport = " << static_cast<void*>(m_pITransport.Get())
                       << " m_pITransportSink = " << static_cast<void*>(m_pITransportSink)
                       << " count = " << m_dwRetryTimes);
    if (aTrptId != m_pITransport.Get())
        CM_ASSERTE(m_pITransport.Get() == aTrptId);
    CsFreeChain(m_pmbRecData);
    m_Timer.Cancel();
    m_HandleTimer.Cancel();

    if (!m_bRetryTimerStarted) {
        m_RetryCountTimer.Cancel();
        m_RetryCountTimer.Schedule(this, RlbMs(kRetryWindowMs), 1);
        m_bRetryTimerStarted = TRUE;
    } else if (m_wStatus == STATUS_DATA_CAN_SEND) {
        ++m_dwRetryTimes;
    }
    if (m_dwRetryTimes >= kMaxRetryTimes && !IsUdp()) {
        m_bRetryTimerStarted = FALSE;
        m_RetryCountTimer.Cancel();
        CM_INFO_TRACE_THIS(
            "CRlbConnTCPClient::OnDisconnect(), the connection be reset too continually, abort it");
        SetCurrStatus(STATUS_UNCONNECTED);
        IndicateDisconnect(CM_ERROR_NETWORK_RESET_TOO_OFTEN);
        CloseTransport(CM_ERROR_NETWORK_RESET_TOO_OFTEN);
        return;
    }
    if (!m_pITransport) {
        CM_ASSERTE(m_pITransport);
        return;
    }
    m_pITransport->Disconnect(CM_ERROR_NETWORK_CONNECT_ERROR);

    if (aReason == CM_ERROR_NETWORK_BASE + 4 || aReason == CM_ERROR_NETWORK_CONNECT_ERROR ||
        aReason == CM_ERROR_NETWORK_CONNECT_TIMEOUT || aReason == CM_ERROR_NETWORK_RESUME_FAILED) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect(), None Reconnection Disconnect");
        SetCurrStatus(STATUS_UNCONNECTED);
        // A reconnection armed before would revive what the upper layer was
        // told is over. Before a first success nobody is told: the
        // requester's own connect time-out acts.
        m_ReconnectTimer.Cancel();
        IndicateDisconnect(aReason);
        return;
    }
    if (m_bNormalDisconn) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect(), After recv DisconnPDU");
        IndicateDisconnect(aReason);
        return;
    }
    if (m_bConnectOnceMade) {
        if (SinceLastRecvMs() >= kMaxSilenceMs) {
            CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect(), Max time Reconnection timeout, times = "
                               << SinceLastRecvMs() / 1000 << " now status = " << m_wStatus);
            SetCurrStatus(STATUS_UNCONNECTED);
            IndicateDisconnect(aReason);
            return;
        }
        SetCurrStatus(STATUS_RECONNECTING);
        ArmReconnect(!IsUdp() && m_bGetResponse ? kQuickReconnectMs : kSlowReconnectMs, aReason);
        return;
    }
    if (m_bHandShakeCancelled || m_bStopFlag)
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnDisconnect(), the connection already be cancelled");
    else
        IndicateConnect(aReason, nullptr);
    SetCurrStatus(STATUS_UNCONNECTED);
}

void CRlbConnTCPClient::Reconnect()
{
    CM_INFO_TRACE_THIS("CRlbConnTCPClient::Reconnect() connector = " << static_cast<void*>(m_pConnConnector.Get()));
    m_Ticker.reset();
    m_bStopFlag = FALSE;
    m_bGetResponse = FALSE;
    m_bHandshake = FALSE;
    if (m_wStatus == STATUS_CONNECTED || m_wStatus == STATUS_DATA_CAN_SEND || m_wStatus == STATUS_RECONNECTING) {
        if (m_pITransport)
            CloseTransport(CM_ERROR_NETWORK_RECONNECT_CLOSE);
        else
            CM_INFO_TRACE_THIS("CRlbConnTCPClient::Reconnect(), no base transport");
    }
    m_HandleTimer.Cancel();
    m_nInterval = 50;
    Reset4Reconnect();
    SetCurrStatus(STATUS_RECONNECTING);
    if (m_bStopFlag) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::Reconnect() connector = "
                           << static_cast<void*>(m_pConnConnector.Get()) << " the connection already be cancel");
        return;
    }
    ICmConnector* pBase = m_pConnConnector ? m_pConnConnector->GetTPConnector() : nullptr;
    CM_ASSERTE_RETURN_VOID(pBase);
    pBase->CancelConnect(CM_OK);
    CCmTimeValue timeout = RlbMs(kReconnectTimeoutMs);
    pBase->AsycConnect(this, m_pConnConnector->GetPeerAddr(), &timeout, nullptr);
}

void CRlbConnTCPClient::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId == &m_NegativeTimer) {
        CCsConn::OnTimer(aId);
        return;
    }
    if (aId == &m_HandleTimer) {
        if (SinceLastRecvMs() < kMaxSilenceMs) {
            m_nInterval *= 2;
            CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnTimer interval = " << m_nInterval);
            m_HandleTimer.Schedule(this, RlbMs(m_nInterval), 1);
            SendConnReq();
        } else if (m_bConnectOnceMade) {
            CloseTransport(CM_ERROR_NETWORK_CONNECT_ERROR);
            SetCurrStatus(STATUS_UNCONNECTED);
            IndicateDisconnect(CM_ERROR_NETWORK_CONNECT_ERROR);
        } else {
            m_Timer.Cancel();
            SetCurrStatus(STATUS_UNCONNECTED);
            IndicateConnect(CM_ERROR_NETWORK_CONNECT_TIMEOUT, nullptr);
        }
        return;
    }
    if (aId == &m_RetryCountTimer) {
        if (m_dwRetryTimes > kMaxRetryTimes - 1)
            CM_ASSERTE(FALSE);
        m_dwRetryTimes = 0;
        m_bRetryTimerStarted = FALSE;
        return;
    }
    if (aId == &m_ReconnectTimer) {
        Reconnect();
        return;
    }
    if (aId != &m_Timer)
        return;

    if (m_wStatus == STATUS_CONNECTED) {
        if (m_wLastStatus == STATUS_RECONNECTING) {
            CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnTimer(), haven't recv ConnResp PDU reconnect again.");
            if (SinceLastRecvMs() < kMaxSilenceMs) {
                Reconnect();
                return;
            }
        }
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnTimer(), haven't recv ConnResp PDU and timer out, elapsed = "
                           << SinceLastRecvMs() / 1000);
        CsFreeChain(m_pConnReqPDU);
        m_Timer.Cancel();
        m_HandleTimer.Cancel();
        m_ReconnectTimer.Cancel();
        m_nInterval = 50;
        if (m_pITransport)
            m_pITransport->Disconnect(CM_ERROR_NETWORK_CONNECT_TIMEOUT);
        SetCurrStatus(STATUS_UNCONNECTED);
        if (m_bConnectOnceMade)
            IndicateDisconnect(CM_ERROR_NETWORK_CONNECT_TIMEOUT);
        else
            IndicateConnect(CM_ERROR_NETWORK_CONNECT_TIMEOUT, nullptr);
        return;
    }
    if (m_wStatus != STATUS_DATA_CAN_SEND)
        return;
    const int64_t nSilenceMs = SinceLastRecvMs();
    if (nSilenceMs >= kMaxSilenceMs) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnTimer(), elapsed = " << nSilenceMs / 1000);
        m_Timer.Cancel();
        SetCurrStatus(STATUS_UNCONNECTED);
        CloseTransport(CM_ERROR_NETWORK_CONNECT_ERROR);
        IndicateDisconnect(CM_ERROR_NETWORK_CONNECT_ERROR);
    } else if (nSilenceMs < kReconnectSilenceMs) {
        if (m_LatestSndTicker.elapsed_sec() >= static_cast<int64_t>(m_dwKeepAliveInterval))
            SendKeepAlive();
    } else if (IsUdp()) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnTimer recv nothing in " << nSilenceMs / 1000
                                                                         << " seconds, need reconnect, UDP link");
        ArmReconnect(kSlowReconnectMs, CM_ERROR_NETWORK_CONNECT_ERROR);
    } else {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnTimer recv nothing in " << nSilenceMs / 1000
                                                                         << " seconds, need reconnect, TCP link");
        Reconnect();
    }
}

void CRlbConnTCPClient::OnRecvDisconn()
{
    CCsPduDisconn pdu;
    pdu.Decode(*m_pmbLocData, m_AES_de_ks, RecvMask());
    CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvDisconn(), wReason = "
                       << pdu.GetReason() << " m_pITransport = " << static_cast<void*>(m_pITransport.Get())
                       << " sink = " << static_cast<void*>(m_pITransportSink) << " Link Type = " << m_cBaseType);
    if (m_bStopFlag) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvDisconn(), connection has been cancelled.");
        CloseTransport(CM_OK);
    } else if (pdu.GetReason() == CM_ERROR_NETWORK_SERVER_RECONNECT) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvDisconn() server require reconnect, because it has not got any "
                           "packets over 3 keep alive interval seconds");
        if (!IsUdp())
            CM_ASSERTE(m_cBaseType == CCmConnectionManager::CTYPE_UDP);
        Reconnect();
        return;
    }
    m_bNormalDisconn = TRUE;
    m_Timer.Cancel();
    m_HandleTimer.Cancel();
    if (m_pITransportSink) {
        // Told once: the close of the link that follows is not reported again.
        SetCurrStatus(STATUS_UNCONNECTED);
        IndicateDisconnect(CM_OK);
    } else if (m_wStatus == STATUS_CONNECTED && !m_bConnectOnceMade && !m_bGetResponse) {
        CM_INFO_TRACE_THIS("CRlbConnTCPClient::OnRecvDisconn() have not built the connection for upper layer");
        SetCurrStatus(STATUS_UNCONNECTED);
        if (m_pConnConnector && m_pConnConnector->GetConnectorSink()) {
            CCmComAutoPtr<CRlbConnTCPConnector> pConnector = m_pConnConnector;
            pConnector->CancelConnect(CM_OK);
            IndicateConnect(CM_ERROR_NETWORK_CONNECT_ERROR, nullptr);
        } else {
            CM_WARNING_TRACE_THIS("CRlbConnTCPClient::OnRecvDisconn() have no connector here");
        }
    } else {
        CM_ASSERTE(FALSE);
        SetCurrStatus(STATUS_UNCONNECTED);
    }
}

CmResult CRlbConnTCPClient::Disconnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CRlbConnTCPClient::Disconnect(), aReason = "
                       << aReason << " m_pITransport = " << static_cast<void*>(m_pITransport.Get())
                       << " sink = " << static_cast<void*>(m_pITransportSink) << "m_bStopFlag = " << m_bStopFlag);
    if (m_bStopFlag)
        return CM_ERROR_NETWORK_SOCKET_CLOSE;
    m_Timer.Cancel();
    m_ReconnectTimer.Cancel();
    m_HandleTimer.Cancel();
    m_RetryCountTimer.Cancel();
    m_bStopFlag = TRUE;
    m_bHandShakeCancelled = TRUE;
    CCmComAutoPtr<CRlbConnTCPClient> self(this);

    if (m_pITransport && m_wStatus != STATUS_UNCONNECTED) {
        SendDisconn(aReason);
        // The disconnect packet gets time to leave before the link closes;
        // the calling thread waits meanwhile.
        if (m_dwMaxBuffLen)
            usleep(kLingerMs * 1000);
    }
    CmResult rv = CM_OK;
    if (m_pITransport) {
        rv = m_pITransport->Disconnect(aReason);
        m_pITransport = nullptr;
    }
    SetCurrStatus(STATUS_UNCONNECTED);
    m_pITransportSink = nullptr;
    m_bConnectOnceMade = FALSE;
    if (m_pConnConnector) {
        CCmComAutoPtr<CRlbConnTCPConnector> pConnector = m_pConnConnector;
        m_pConnConnector = nullptr;
        pConnector->CancelConnect(CM_OK);
    }
    return rv;
}
