// The streaming session's timers, keep-alive and recovery: pings and
// quality reports on OPTIONS, the step-down through the data-path types
// when data stops, and the rejoin rules after refusals, losses and server
// commands.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/AudioStreamAcceptor.h"
#include "session/streaming/HKVConnector.h"
#include "session/streaming/RTCPConnector.h"
#include "session/streaming/SSMConnector.h"
#include "session/streaming/Session.h"
#include "toolkit/CmTrace.h"

namespace {
// Reason of a transport that gave up after repeated resets: the next SSM
// request goes over HTTPS.
constexpr DWORD kReasonChangeToSSL = 20017;
// Two 32-bit unsigned numbers and a colon take at most 21 characters plus the NUL, so a ping fits
// well within this.
constexpr int kPingTextSize = 64;
// Rejoins through a gateway before the location id is left out.
constexpr DWORD kGatewayRejoins = 2;
} // namespace

// The result lies from dwStart to dwStart + dwSpan - 1: with (2, 3) it is 2, 3 or 4. A span of 0
// returns dwStart early, which keeps the modulo below from dividing by zero.
DWORD CSession::GetRandomInterval(DWORD dwStart, DWORD dwSpan)
{
    if (dwSpan == 0)
        return dwStart;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const DWORD dwInterval = dwStart + static_cast<DWORD>(std::rand()) % dwSpan;
    CM_INFO_TRACE_THIS("CSession::GetRandomInterval , interval = " << dwInterval << ",conf id = " << m_dwConfID);
    return dwInterval;
}

// Runs one full rejoin through the SSM on the kept host and port. bRejoinTimer only decides
// whether a pending m_bSwitchConnType may turn this request to SSL: the streamdown timer passes
// false, the SSM timer and a keep-alive without a transport pass true.
void CSession::Rejoin(bool bRejoinTimer)
{
    CM_INFO_TRACE_THIS("CSession::OnTimer(), SsmTimer or StreamdownTimer,conf id = " << m_dwConfID << ", ReConn: "
                                                                                      << m_dwConnectCount);
    ++m_dwConnectCount;
    // With server type 1 the counts 1 and 2 pass; the third rejoin sets the tag and starts the
    // count again at 0.
    if (m_dwConnectCount > kGatewayRejoins && m_byServerType == 1) {
        m_bForceToDcTag = TRUE;
        m_dwConnectCount = 0;
    }
    // Asked before m_dwRejoins is raised, so the check sees only the rejoins already made.
    if (EndIfNoAttemptLeft())
        return;
    ++m_dwRejoins;
    // Rejoins are scheduled only after a join started, which keeps the URL.
    if (!m_pSsmUrl.Get()) {
        CM_WARNING_TRACE_THIS("CSession::OnTimer(), no SSM URL kept,conf id = " << m_dwConfID);
        Disconnect();
        return;
    }
    // Copied before Disconnect, so the new request does not depend on what the teardown leaves of
    // the URL.
    const CCmString strHost = m_pSsmUrl->GetHostName();
    const WORD wPort = m_pSsmUrl->GetPort();
    const bool bSwitch = m_bSwitchConnType && bRejoinTimer;
    if (bSwitch)
        CM_INFO_TRACE_THIS("CSession::OnTimer(), Reconnect SSM, Switch Connection Type");
    if (m_pSink.Get())
        m_pSink->OnSessionStatus(STATUS_REJOINING);
    Disconnect();
    if (bSwitch)
        m_bSSL = TRUE;
    ConnToSSM(strHost, wPort, TRUE);
}

// Works in two modes. Until the RTSP client is Playing, each tick only counts toward the stall
// bound; once it is Playing, a tick sends one OPTIONS request with the ping and any waiting
// report.
void CSession::OnKeepAlive()
{
    DWORD dwStatus = 0;
    m_pRTSPClient->GetRTSPClientStatus(dwStatus);
    if (dwStatus != CRTSPClient::CMRGC_Playing) {
        CM_WARNING_TRACE_THIS("CSession::OnTimer, status: " << dwStatus);
        // A server that accepts and then answers nothing usable (silence,
        // an endless body, a text that never ends) would hold the session
        // here for good: after a bound it is a failed data path.
        if (++m_dwHandshakeStalls >= kHandshakeStallTicks) {
            CM_WARNING_TRACE_THIS("CSession::OnTimer, no answer moved the handshake on,conf id = " << m_dwConfID);
            // The null argument is harmless, as OnListenTimeOut ignores it.
            OnListenTimeOut(nullptr);
        }
        return;
    }
    ICmTransport* pTransport = nullptr;
    m_pHkvConnector->GetTransport(pTransport);
    if (!pTransport) {
        Disconnect();
        CM_WARNING_TRACE_THIS("CSession::OnTimer(), Failed to keep alive (Trpt can't use),conf id = " << m_dwConfID);
        Rejoin(true);
        return;
    }
    CM_ASSERTE_RETURN_VOID(m_pJitterProber != NULL);
    char szPing[kPingTextSize];
    const char* pszPing = nullptr;
    // Without ping info pszPing stays null and the request still goes out. Time stamp 5000 with
    // sequence 7 gives "5000:7".
    if (CPingMcsInfo* pPing = m_pJitterProber->GetPingInfo()) {
        const int n = std::snprintf(szPing, sizeof(szPing), "%u:%u", pPing->GetSndTimeStamp(), pPing->GetSeq());
        // snprintf returns the length it needed, so 64 or more means a cut text. Leaving here,
        // before m_bHaveReport is cleared, keeps the report for a later tick.
        if (n < 0 || n >= kPingTextSize)
            return;
        pszPing = szPing;
    }
    // A waiting report goes with this keep-alive, once.
    char szReport[sizeof(m_strReport)];
    const char* pszReport = nullptr;
    if (m_bHaveReport) {
        std::snprintf(szReport, sizeof(szReport), "%s", m_strReport);
        pszReport = szReport;
        // Cleared before the send, so a failed send does not bring the same report back.
        m_bHaveReport = FALSE;
    }
    char* pBuf = m_pRequBuff.get();
    const CmResult cmResult = m_pRTSPClient->SendOptionRequest(pBuf, pTransport, pszPing, pszReport);
    CM_ASSERTE(CM_SUCCEEDED(cmResult));
}

// Timers are told apart by address; an id that matches none of the four is ignored.
void CSession::OnTimer(CCmTimerWrapperID* aId)
{
    CM_ASSERTE_RETURN_VOID(aId);
    if (aId == m_pSsmTimer.get() || aId == m_pStreamdownTimer.get()) {
        Rejoin(aId == m_pSsmTimer.get());
        return;
    }
    if (aId == m_pKeepAliveTimer.get()) {
        OnKeepAlive();
        return;
    }
    if (aId == m_pListenTimer.get()) {
        CM_INFO_TRACE_THIS("CSession::OnTimer(), ListenTimer,conf id = " << m_dwConfID);
        m_pListenTimer->Cancel();
        OnListenTimeOut(nullptr);
    }
}

// Takes the session one data-path type down after a stalled handshake, a listen timeout or a lost
// UDP acceptor. It needs a live HKV transport to send the reject on; without one it returns and no
// step is taken.
void CSession::OnListenTimeOut(void* /*lpPtr*/)
{
    CM_INFO_TRACE_THIS("CSession::OnListenTimeOut,conf id = " << m_dwConfID);
    CM_ASSERTE_RETURN_VOID(m_pHkvConnector);
    ICmTransport* pTransport = nullptr;
    m_pHkvConnector->GetTransport(pTransport);
    CM_ASSERTE_RETURN_VOID(pTransport);
    // Read before the reject and the client reset, so that SwitchListenType steps on from the type
    // that just failed.
    DWORD dwType = 0;
    m_pRTSPClient->GetListenType(dwType);
    char* pBuf = m_pRequBuff.get();
    m_pRTSPClient->Reject(pBuf, pTransport);
    m_pRTSPClient->InitRTSPClientMsg(m_pszHKVAddr ? m_pszHKVAddr.get() : "", m_strFileName.c_str(),
                                     static_cast<DWORD>(m_strFileName.size()));
    m_pRTSPClient->SwitchListenType(dwType);
    DWORD dwNew = 0;
    m_pRTSPClient->GetListenType(dwNew);
    // CMRGT_NONE means no type is left. The first time, with m_dwLadderRejoins at 0, a full rejoin
    // follows below and raises it to 1; running out again then ends the join. The + 1 counts the
    // rejoin that would be scheduled next.
    if (dwNew == CMRGT_NONE && (m_dwLadderRejoins > 0 || m_dwRejoins + 1 >= kJoinAttempts)) {
        // Every data path failed again after a full rejoin, or no rejoin
        // is left: this server will not serve the stream, and trying on
        // would never end.
        CM_ERROR_TRACE_THIS("CSession::OnListenTimeOut, every data path failed, no rejoin left, join failed,conf id = "
                            << m_dwConfID);
        JoinFailed();
        return;
    }
    if (m_pSink.Get())
        m_pSink->OnSessionStatus(STATUS_REJOINING);
    if (dwNew == CMRGT_NONE) {
        ++m_dwLadderRejoins;
        Disconnect();
        ScheduleRejoin();
        m_bConnectToSSM = FALSE;
        m_bRecvFromSSM = FALSE;
        return;
    }
    // The ladder of the connector starts afresh; the listen type holds.
    m_pAudioStreamAcceptor->StopListen();
    // A type is still left, so only the data side is rebuilt: the SSM is not asked again and
    // neither rejoin count is raised.
    m_pRTCPConnector->Disconnect();
    ReSetReadData();
    ReconnectHkv(false);
}

// Sorts losses by sender: an SSM loss is only traced, an acceptor loss steps down only for UDP,
// and any other sender leads to a rejoin.
void CSession::OnDisconnect(void* lpPtr, DWORD dwReson)
{
    CM_INFO_TRACE_THIS("CSession::OnDisconnect(),conf id = " << m_dwConfID << ",reason = " << dwReson);
    if (lpPtr == m_pSsmConnector.get()) {
        CM_ERROR_TRACE_THIS("CSession::OnDisconnect(), SSM disconnect, dwResult = " << dwReson);
        return;
    }
    if (lpPtr == m_pAudioStreamAcceptor.get()) {
        DWORD dwType = 0;
        m_pAudioStreamAcceptor->GetAcceptorType(dwType);
        if (dwType == CMRGT_UDP)
            OnListenTimeOut(lpPtr);
        return;
    }
    CM_ERROR_TRACE_THIS("CSession::OnDisconnect(), HKV or Acceptor or RTCP disconnect, try reconnect,conf id = "
                        << m_dwConfID << ",dwResult = " << dwReson);
    if (EndIfNoAttemptLeft())
        return;
    Disconnect();
    if (dwReson == kReasonChangeToSSL) {
        CM_INFO_TRACE_THIS("CSession::OnDisconnect(),need change to SSL.conf id = " << m_dwConfID);
        m_bSSL = TRUE;
        // Later requests go over HTTPS; this one, on the kept URL, counts
        // as a rejoin.
        ++m_dwRejoins;
        if (m_pSsmUrl.Get())
            m_pSsmConnector->Connect(m_pSsmUrl.Get());
    } else {
        // Not counted here, because Rejoin raises m_dwRejoins when this timer fires.
        m_pSsmTimer->Schedule(this, m_TimeValue[INTERVAL_REJOIN], 0);
    }
    if (m_pSink.Get())
        m_pSink->OnSessionStatus(STATUS_REJOINING);
}

// Sets the tag at once, where Rejoin waits for its third gateway attempt.
void CSession::OnRejectByServer()
{
    CM_INFO_TRACE_THIS("CSession::OnRejectByServer");
    CM_ASSERTE_RETURN_VOID(m_pRTSPClient);
    m_pRTSPClient->InitRTSPClientMsg(m_pszHKVAddr ? m_pszHKVAddr.get() : "", m_strFileName.c_str(),
                                     static_cast<DWORD>(m_strFileName.size()));
    if (EndIfNoAttemptLeft())
        return;
    if (m_pSink.Get())
        m_pSink->OnSessionStatus(STATUS_REJOINING);
    Disconnect();
    m_bForceToDcTag = TRUE;
    ScheduleRejoin();
}

// Any status but 200 drops the connections and rejoins after a random interval of 2 to 4. The sink
// hears nothing here; Rejoin reports STATUS_REJOINING when the timer fires.
void CSession::OnReceiveHKVResponseStatus(long status)
{
    CM_INFO_TRACE_THIS("CSession::OnReceiveHKVResponseStatus,response status = " << status);
    if (status == 200)
        return;
    if (EndIfNoAttemptLeft())
        return;
    Disconnect();
    m_pSsmTimer->Schedule(this, CCmTimeValue(static_cast<long>(GetRandomInterval(2, 3)), 0), 1);
}

// Only disconnects the connector that asked; no rejoin is scheduled or counted, and other pointers
// are ignored.
void CSession::OnResend(void* lpPtr)
{
    CM_INFO_TRACE_THIS("CSession::OnResend()");
    if (lpPtr == m_pSsmConnector.get())
        m_pSsmConnector->Disconnect();
    else if (lpPtr == m_pHkvConnector.get())
        m_pHkvConnector->Disconnect();
}

// Fails unless the HKV connection is up and the client is Playing. Only HTTP and SSL connectors
// are rebuilt; for other types CM_OK means that nothing was done.
int CSession::RebuildDataTpt()
{
    CM_ASSERTE_RETURN(m_pRTSPClient, CM_ERROR_FAILURE);
    CM_ASSERTE_RETURN(m_pHkvConnector, CM_ERROR_FAILURE);
    if (!m_bConnectToHKV) {
        CM_WARNING_TRACE_THIS("CSession::RebuildDataTpt, Connect Not Built");
        return CM_ERROR_FAILURE;
    }
    DWORD dwStatus = 0;
    m_pRTSPClient->GetRTSPClientStatus(dwStatus);
    if (dwStatus != CRTSPClient::CMRGC_Playing) {
        CM_WARNING_TRACE_THIS("CSession::RebuildDataTpt, Error, " << dwStatus);
        return CM_ERROR_FAILURE;
    }
    DWORD dwType = 0;
    m_pHkvConnector->GetConnectorType(dwType);
    if (dwType == CMRGT_HTTP || dwType == CMRGT_SSL)
        return static_cast<int>(m_pHkvConnector->Rebuild());
    return CM_OK;
}
