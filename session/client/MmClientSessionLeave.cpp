// Client session: leaving, the loss of a transport, the reset to idle, the
// reconnect cycle with its randomised schedule and the two timers; the
// option table.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "session/client/ConSecOptBase.h"
#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/client/MmKdtTransport.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace _NEWCS_ {

namespace {

// The size of the buffer GetOpt(6) writes the MCS address into.
constexpr size_t kMcsAddrBufLen = 256;

// Takes the next number from the installed source, or from std::rand when there is none. A
// negative number is negated, since in C++ the remainder of a negative int is not positive: -7 %
// 20 is -7, which would turn a planned 20 + 7 seconds into 13.
int NextRandom(const std::function<int()>& aSource)
{
    const int r = aSource ? aSource() : std::rand();
    return r < 0 ? -r : r;
}

} // namespace

// Brings the connection state back to idle and closes the KDT link with the given result. It
// leaves m_SessionID alone because NotifyLeave still has to report it, and leaves m_Timer running
// because the reconnect cycle calls this between attempts. The command and data transports are
// given back separately by MutexReset. LeaveFromServer has to run before this, as its request
// needs m_dwSessionConfID.
void CMmClientSession::ReSet(CmResult dis_mcc_res)
{
    if (m_pKdtTransport)
        m_pKdtTransport->Disconnect(dis_mcc_res);
    m_wMCSPort = 0;
    m_wPortData = 0;
    m_dwSessionConfID = 0;
    m_UserID = 0;
    m_dwSessionStatus = MM_SESS_STATUS_IDLE;
    m_byServerType = 0;
    delete[] m_pszMCSAddr;
    m_pszMCSAddr = nullptr;
    m_ResponseTimer.Cancel();
    m_bConnectKDT = FALSE;
    m_dwBadMediaDataNums = 0;
}

// Closes just the KDT link and forgets the MCS port. Unlike ReSet it keeps the status, the timers
// and the MCS address.
CmResult CMmClientSession::Disconnect()
{
    m_wMCSPort = 0;
    if (m_pKdtTransport) {
        CM_INFO_TRACE_THIS("CMmClientSession::Disconnect(), SessionType = " << m_cSessionType << ", conf id = "
                                                                            << m_dwConfID);
        m_pKdtTransport->Disconnect(CM_OK);
    }
    return CM_OK;
}

// Gives the session's command and data transports back to the manager, which may still keep them
// for other sessions. Releasing and clearing happen under m_SendMutex, so code holding that lock
// sees either the old transports or none.
void CMmClientSession::MutexReset()
{
    ForgetQos();
    CCmMutexGuardT<CCmMutexThread> guard(m_SendMutex);
    if (m_pClientSessionManager && m_pCmdTransport)
        m_pClientSessionManager->ReleaseTptPair(m_cSessionType, m_pCmdTransport, m_data_tpts);
    m_pCmdTransport = nullptr;
    m_data_tpts.clear();
}

// Tells the host about a lost connection in the form that fits its view: a leave if it had joined,
// otherwise a failed join. The host gets the general code in both cases, while csReson is stored
// in m_cmErrorCode for OnReconFailed to report later.
void CMmClientSession::NotifyLeave(BOOL bLeave, CmResult csReson)
{
    if (m_pSink) {
        if (bLeave)
            m_pSink->OnSessionLeave(MM_SESS_ERROR_CONNECTION_LOST, MM_SESS_ERROR_CONNECTION_LOST, m_SessionID);
        else
            m_pSink->OnSessionJoin(MM_SESS_ERROR_CONNECTION_LOST, MM_SESS_ERROR_CONNECTION_LOST, 0, 0);
    }
    // Cleared after the sink call, which still needs the id of the session that was lost.
    m_SessionID = 0;
    m_cmErrorCode = csReson;
}

// Sends a leave request over the command transport, if there is one. It must come before
// MutexReset, which drops that transport, and before ReSet, which zeroes the conference id in the
// request. A missing id or transport ends in a warning, and a failed send is asserted but does not
// stop the caller's cleanup.
void CMmClientSession::LeaveFromServer(CMmSID SessionID, DWORD rea_to_server)
{
    if (SessionID == 0 && m_SessionID == 0) {
        CM_WARNING_TRACE_THIS("CMmClientSession::LeaveFromServer, sess_id: 0, sess_type: " << m_cSessionType);
        return;
    }
    // The session's own id wins; the argument is the fallback for when that is zero.
    const CMmSID id = m_SessionID != 0 ? m_SessionID : SessionID;
    if (!m_pCmdTransport) {
        CM_WARNING_TRACE_THIS("CMmClientSession::LeaveFromServer, cmd_tpt: 0, sess_type: " << m_cSessionType);
        return;
    }
    CMmSessionLeavePDURequest pdu(id, m_dwSessionConfID, rea_to_server);
    CCmMessageBlock mb(pdu.GetLength());
    CmResult rv = pdu.Encode(mb);
    CM_ASSERTE_RETURN_VOID(rv == CM_OK);
    rv = m_pCmdTransport->Send(&mb);
    CM_ASSERTE(rv == CM_OK);
}

// Ends the session for good: tells the server, stops the retries and frees what a reconnect would
// need. The sink is not called, since the host asked for this itself.
CmResult CMmClientSession::LeaveSession(CMmSID SessionID, DWORD dwReason)
{
    CM_INFO_TRACE_THIS("CMmClientSession::LeaveSession, sess_type: "
                       << m_cSessionType << ", conf id: " << m_dwConfID << ", reason: " << dwReason
                       << ", session id: " << SessionID.GetBuffer() << ", status: " << m_dwSessionStatus
                       << ", userid: " << m_UserID.GetBuffer());
    LeaveFromServer(m_SessionID, dwReason);
    // Must come before the KDT address and ticket are freed below, as the timer's next attempt
    // would pass both to NormalConnect.
    StopReconnect();
    m_dwRejectTime = 0;
    m_dwExtTimes = 0;
    ReSet(0);
    delete[] m_pszKDTAddr;
    m_pszKDTAddr = nullptr;
    delete[] m_lpTicket;
    m_lpTicket = nullptr;
    m_dwTicketLen = 0;
    m_SessionID = 0;
    m_dwHybridSeqId = 0;
    MutexReset();
    return CM_OK;
}

// Leaves and comes back without the host asking: the server gets a leave request, the host sees a
// lost connection, and a new reconnect cycle starts. The ticket and KDT address are kept for that
// cycle. The request goes first because the next two calls remove what it is built from and sent
// over.
CmResult CMmClientSession::SilentLeave(CmResult csReson)
{
    CM_INFO_TRACE_THIS("CMmClientSession::SilentLeave, res: " << csReson << ", status: " << m_dwSessionStatus
                                                              << ", sess_type: " << m_cSessionType
                                                              << ", cmd_tpt: " << (const void*)m_pCmdTransport);
    LeaveFromServer(m_SessionID, 0);
    MutexReset();
    ReSet(0);
    NotifyLeave(TRUE, csReson);
    StartReconnect();
    return CM_OK;
}

// Handles the server's word that the session is over. Connections are dropped whatever the code,
// and no leave request goes back. Code 3 is treated as a loss worth retrying; another code goes to
// the host as it came and starts no cycle.
void CMmClientSession::OnMCSSessionLeave(const CMmSessionLeavePDUResponse* slResponse,
                                         CMmSessionTransport* /*pTransport*/)
{
    if (!slResponse)
        return;
    // The qualified name picks the base class version of GetReturnCode, even if a derived class
    // has its own.
    const CmResult code = slResponse->CMmSessionPDUResponse::GetReturnCode();
    CM_INFO_TRACE_THIS("CMmClientSession::OnMCSSessionLeave, return_code: "
                       << code << ", res: " << slResponse->GetReason() << ", sess_type: " << m_cSessionType
                       << ", conf id: " << m_dwConfID << ", sess_id: " << slResponse->GetSessionID().GetBuffer()
                       << ", cmd_tpt: " << (const void*)m_pCmdTransport << ", seq: " << m_dwSeqOfCreate);
    const CMmSID sessionId = slResponse->GetSessionID();
    ReSet(0);
    MutexReset();
    if (code == 3) {
        NotifyLeave(TRUE, 3);
        StartReconnect();
    } else if (m_pSink) {
        m_pSink->OnSessionLeave(code, code, sessionId);
    }
}

// Handles the loss of a command or data transport: both kinds lead to the same full teardown and a
// retry, because the session gives up its whole set of transports at once.
void CMmClientSession::OnDisconnect(CmResult cmReason, void* pTransport)
{
    CM_INFO_TRACE_THIS("CMmClientSession::OnDisconnect, cmResult: "
                       << cmReason << ", pTpt: " << pTransport << ", sess_type: " << m_cSessionType
                       << ", cmd_tpt: " << (const void*)m_pCmdTransport << ", conf id: " << m_dwConfID
                       << ", sess_stat: " << m_dwSessionStatus);
    // Taken before the resets below, which change the state that tells a joined session from one
    // still connecting.
    const BOOL bJoined = !SessionNotJoined();
    // A lost data link leaves the session on the server too; the command
    // link may still carry the request.
    for (CMmDataTransportProxy* p : m_data_tpts) {
        // The proxy is converted to its CMmSessionTransport base before the comparison, because
        // pTransport was made from such a base pointer. With several bases the address of the
        // whole object can differ from that of the base part, and the plain pointers would then
        // not match.
        if (p && pTransport && static_cast<void*>(static_cast<CMmSessionTransport*>(p)) == pTransport) {
            LeaveFromServer(m_SessionID, 0);
            break;
        }
    }
    MutexReset();
    ReSet(0);
    NotifyLeave(bJoined, cmReason);
    // A loss during a running cycle must not start it afresh. StartReconnect zeroes
    // m_dwReconnectCount, so a server that drops each attempt would keep the count from reaching
    // its limit.
    if (!m_bReconnect)
        StartReconnect();
}

// Ends the retries and reports a failed join with err_code as the detail. OnTimer comes here from
// two sides: the KDT gave no response, or the five attempts are used up.
void CMmClientSession::OnReconFailed(CmResult err_code)
{
    StopReconnect();
    ReSet(0);
    MutexReset();
    if (m_pSink)
        m_pSink->OnSessionJoin(MM_SESS_ERROR_RECONNECT_GIVEN_UP, err_code, 0, 0);
}

// Lays out a reconnect schedule in seconds from now and arms the timer for its first step. The
// random parts keep clients that lost the same server from coming back at the same moments.
void CMmClientSession::StartReconnect()
{
    const std::function<int()>& source = RandomSourceRef();
    // An installed source makes the schedule repeatable, so std::rand is seeded just when it will
    // be used.
    if (!source)
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Entries are points in time, not waits. If the source gives 7 each time they are 0, 2, 27,
    // 52, 97 and 117. The ranges 20 to 39, 45 to 79, 90 to 99 and 110 to 119 do not overlap, so
    // the differences taken by GetInterval stay positive.
    m_vRamdomValue.clear();
    m_vRamdomValue.push_back(0);
    m_vRamdomValue.push_back(2);
    m_vRamdomValue.push_back(20 + NextRandom(source) % 20);
    m_vRamdomValue.push_back(45 + NextRandom(source) % 35);
    m_vRamdomValue.push_back(90 + NextRandom(source) % 10);
    m_vRamdomValue.push_back(110 + NextRandom(source) % 10);
    m_Timer.Cancel();
    m_Timer.Schedule(this, CCmTimeValue(m_vRamdomValue[1], 0), 1);
    m_bReconnect = TRUE;
    m_dwReconnectCount = 0;
    CM_INFO_TRACE_THIS("CMmClientSession::StartReconnect, sess_type: " << m_cSessionType << ", interval = " << 2);
}

// Also zeroes the attempt count. The schedule stays in m_vRamdomValue until the next
// StartReconnect replaces it.
void CMmClientSession::StopReconnect()
{
    CM_INFO_TRACE_THIS("CMmClientSession::StopReconnect,SessionType = " << m_cSessionType);
    m_bReconnect = FALSE;
    m_dwReconnectCount = 0;
    m_Timer.Cancel();
}

// After three or more counts in m_dwExtTimes, makes the KDT transport go to the data centre and
// starts a new cycle. TRUE tells the caller that the cycle has been restarted and it must not go
// on with its own attempt.
BOOL CMmClientSession::SwitchToDc(CmResult res)
{
    if (m_dwExtTimes < 3)
        return FALSE;
    CM_INFO_TRACE_THIS("CMmClientSession::SwitchToDc, " << m_dwExtTimes << ", sess_type: " << m_cSessionType
                                                        << ", SessStatus: " << m_dwSessionStatus);
    m_dwExtTimes = 0;
    m_pKdtTransport->ForceServerToDataCenter(TRUE);
    // Zero means there is no new reason, and the one stored earlier remains the one to report.
    if (res != 0)
        m_cmErrorCode = res;
    StartReconnect();
    return TRUE;
}

// Gives the wait before attempt dwReconnCount as the gap between two entries of the schedule. With
// 0, 2, 27, 52, 97, 117 attempt 2 gives 27 - 2 = 25 and attempt 4 gives 97 - 52 = 45.
int CMmClientSession::GetInterval(DWORD dwReconnCount) const
{
    if (dwReconnCount >= 1 && dwReconnCount <= 5 && m_vRamdomValue.size() == 6)
        return m_vRamdomValue[dwReconnCount] - m_vRamdomValue[dwReconnCount - 1];
    // Reached for attempt 6, which has no entry: after the fifth attempt there are 30 more seconds
    // before the cycle gives up.
    return 30;
}

// Drops everything and starts a fresh cycle, as OnDisconnect does, but sends no leave request and
// restarts even a cycle already running. The stored error code becomes 0.
void CMmClientSession::RecoverImpl()
{
    CM_INFO_TRACE_THIS("CMmClientSession::RecoverImpl, sess_type: " << m_cSessionType << ", status: "
                                                                    << m_dwSessionStatus);
    const BOOL bJoined = !SessionNotJoined();
    MutexReset();
    ReSet(0);
    NotifyLeave(bJoined, 0);
    StartReconnect();
}

// Serves both timers. m_Timer drives the reconnect attempts; m_ResponseTimer limits the wait for
// an answer, and what its end means depends on whether the KDT connection was made.
void CMmClientSession::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId != &m_Timer && aId != &m_ResponseTimer)
        return;
    // While the user is typing proxy credentials an attempt would fail for lack of them and use up
    // the count, so both timers are stopped. Nothing here starts them again.
    if (::IsAuthDialogPopup()) {
        CM_INFO_TRACE_THIS("CMmClientSession::OnTimer(), waiting user input username/password..., sess_type: "
                           << m_cSessionType << ",conf id = " << m_dwConfID);
        m_ResponseTimer.Cancel();
        StopReconnect();
        return;
    }
    if (aId == &m_ResponseTimer && !m_bConnectKDT) {
        CM_WARNING_TRACE_THIS("CMmClientSession::OnTimer, no response from KDT, sess_type: "
                              << m_cSessionType << ", status: " << m_dwSessionStatus
                              << ", cmd_tpt: " << (const void*)m_pCmdTransport);
        OnReconFailed(MM_SESS_ERROR_KDT_TIMEOUT);
        return;
    }
    if (aId == &m_Timer) {
        ++m_dwReconnectCount;
        // The count is raised first, so firings 1 to 5 each stand for an attempt and the sixth
        // gives up with the last stored reason.
        if (m_dwReconnectCount > 5) {
            CM_WARNING_TRACE_THIS("CMmClientSession::OnTimer, reconnect failed, sess_type: "
                                  << m_cSessionType << ", status: " << m_dwSessionStatus);
            OnReconFailed(m_cmErrorCode);
            return;
        }
        // Remains of the previous attempt go first, or the new one would start with old transports
        // and an old status.
        MutexReset();
        ReSet(CM_ERROR_NETWORK_CONNECT_TIMEOUT);
        if (SwitchToDc(0))
            return;
        // The wait after this attempt belongs to the next one, hence the + 1: the first firing, at
        // 2 seconds, asks for the interval of attempt 2. The timer is armed before connecting, so
        // an attempt that comes to nothing is followed by another.
        const int interval = GetInterval(m_dwReconnectCount + 1);
        m_Timer.Schedule(this, CCmTimeValue(interval, 0), 1);
        CM_INFO_TRACE_THIS("CMmClientSession::OnTimer, reconnect, recon_count: "
                           << m_dwReconnectCount << ", status: " << m_dwSessionStatus << ", interval: " << interval
                           << ", sess_type: " << m_cSessionType << ", cmd_tpt: " << (const void*)m_pCmdTransport
                           << ", data_nums: " << m_data_tpts.size());
        char* pszExisted = nullptr;
        // The address found belongs to another session, which frees it in its own ReSet, so it is
        // used at once and not stored here.
        const BOOL bExist = m_pClientSessionManager ? m_pClientSessionManager->IsMCSExist(this, pszExisted) : FALSE;
        m_pKdtTransport->IsReconnect(TRUE);
        const CmResult rv = NormalConnect(bExist, pszExisted, m_pszKDTAddr, m_wKDTPort, m_cSessionType, m_lpTicket,
                                          m_dwTicketLen, m_lpLocationID, m_dwLocationLen);
        CM_ASSERTE(rv == CM_OK);
        return;
    }
    CM_WARNING_TRACE_THIS("CMmClientSession::OnTimer, response timerout, sess_type: " << m_cSessionType
                                                                                      << ", status: "
                                                                                      << m_dwSessionStatus);
    m_pKdtTransport->Disconnect(CM_OK);
    // KDT had answered, so the silence is on the command link. Reporting it through the manager
    // rather than to this session alone lets every session sharing that transport hear of the
    // loss.
    if (m_pClientSessionManager && m_pCmdTransport)
        m_pClientSessionManager->OnDisconnect(CM_OK, TRUE, m_pCmdTransport);
}

// Stores a host setting; lpValue is read as the type the option number implies. A null value fails
// for options 3, 10, 11, 14, 15 and 16, but from 18 on it is logged, the old setting is kept and
// CM_OK is returned.
CmResult CMmClientSession::SetOpt(DWORD dwOptType, void* lpValue)
{
    CM_INFO_TRACE_THIS("CMmClientSession::SetOpt(), SessionType = " << m_cSessionType << ", Conf id = " << m_dwConfID
                                                                    << ", Opt type = " << dwOptType);
    switch (dwOptType) {
    case 3:
        CM_ASSERTE_RETURN(lpValue, CM_ERROR_NULL_POINTER);
        m_dwTestModeOpt = *static_cast<DWORD*>(lpValue);
        return CM_OK;
    case 10:
        CM_ASSERTE_RETURN(lpValue, CM_ERROR_NULL_POINTER);
        m_dwKTNConnMode = *static_cast<DWORD*>(lpValue);
        return CM_OK;
    case 11: {
        CM_ASSERTE_RETURN(lpValue, CM_ERROR_NULL_POINTER);
        const char* text = static_cast<const char*>(lpValue);
        const size_t len = ConSecOptBase::get_content_len(text);
        // The copy is made before the old text is freed, so the value is still readable if it is
        // the stored one.
        char* copy = new char[len + 1];
        std::memcpy(copy, text, len + 1);
        delete[] m_pszKTNMcsAddr;
        m_pszKTNMcsAddr = copy;
        return CM_OK;
    }
    case 14:
        CM_ASSERTE_RETURN(lpValue, CM_ERROR_NULL_POINTER);
        m_btPattTag = *static_cast<BYTE*>(lpValue);
        return CM_OK;
    case 15:
        // The same field is written by option 29, so the later of the two calls wins. LeaveSession
        // sets it back to 0.
        CM_ASSERTE_RETURN(lpValue, CM_ERROR_NULL_POINTER);
        m_dwHybridSeqId = *static_cast<DWORD*>(lpValue);
        return CM_OK;
    case 16: {
        if (!lpValue)
            return CM_ERROR_FAILURE;
        const char* text = static_cast<const char*>(lpValue);
        const DWORD len = ConSecOptBase::get_content_len(text);
        // One byte more than the content, for a closing zero that m_dwLocationLen does not count.
        // The old buffer goes last, because GetOpt(16) hands out this very pointer and a host may
        // pass it back.
        BYTE* copy = new BYTE[len + 1];
        std::memcpy(copy, text, len);
        copy[len] = 0;
        delete[] m_lpLocationID;
        m_lpLocationID = copy;
        m_dwLocationLen = len;
        return CM_OK;
    }
    case 18:
        if (!lpValue)
            CM_ERROR_TRACE_THIS("CMmClientSession::SetOpt(), option glw_location_id value is NULL");
        else
            m_strGLWLocationId = static_cast<const char*>(lpValue);
        return CM_OK;
    case 19:
        if (!lpValue) {
            CM_ERROR_TRACE_THIS("CMmClientSession::SetOpt(), option proxy_ssl_gateway value is NULL");
        } else {
            const char* text = static_cast<const char*>(lpValue);
            const char* after = std::strstr(text, "//");
            m_strProxyGatewayAddr = after ? after + 2 : text;
        }
        return CM_OK;
    case 22:
        if (!lpValue)
            CM_ERROR_TRACE_THIS("CMmClientSession::SetOpt Required VerInfo: Null");
        else
            m_dwRequiredVer = *static_cast<DWORD*>(lpValue);
        return CM_OK;
    case 23:
        if (!lpValue)
            CM_ERROR_TRACE_THIS("CMmClientSession::SetOpt Client VerInfo: Null");
        else
            m_dwClientVer = *static_cast<DWORD*>(lpValue);
        return CM_OK;
    case 24:
        // Feature bits add up over calls: 1 and then 4 gives 5. A bit once set cannot be taken
        // back with this option.
        if (!lpValue)
            CM_ERROR_TRACE_THIS("CMmClientSession::SetOpt FeatrueInfo: Null");
        else
            m_dwSessFeatures |= *static_cast<DWORD*>(lpValue);
        return CM_OK;
    case 25:
        if (!lpValue)
            CM_ERROR_TRACE_THIS("CMmClientSession::SetOpt RevedInfo: Null");
        else
            m_stRevedInfo = *static_cast<StMmRevedInfo*>(lpValue);
        return CM_OK;
    case 29:
        if (!lpValue)
            CM_ERROR_TRACE_THIS("cs_setopt: bo_sequ_id, null");
        else
            m_dwHybridSeqId = *static_cast<DWORD*>(lpValue);
        return CM_OK;
    case 36:
        if (!lpValue)
            CM_ERROR_TRACE_THIS("cs_setopt: brennix flag, null");
        else
            m_btBrennixFlag = *static_cast<BYTE*>(lpValue);
        return CM_OK;
    default:
        CM_ERROR_TRACE_THIS("CMmClientSession::SetOpt(), Unknow option type");
        return CM_ERROR_FAILURE;
    }
}

// For most options lpValue is made to point at the session's own field, so the host sees later
// changes and must not use or free the pointer once the session is gone.
CmResult CMmClientSession::GetOpt(DWORD dwOptType, void*& lpValue)
{
    switch (dwOptType) {
    case 3:
        lpValue = &m_dwTestModeOpt;
        return CM_OK;
    case 6:
        if (!m_pszMCSAddr) {
            lpValue = nullptr;
            return CM_ERROR_FAILURE;
        }
        {
            // The caller's buffer holds kMcsAddrBufLen bytes: a longer address
            // is refused rather than written past it.
            const size_t len = std::strlen(m_pszMCSAddr) + 1;
            // The length includes the closing zero, so 255 characters fit and 256 do not. On
            // refusal the buffer is left untouched, whereas a missing address above also sets
            // lpValue to null.
            if (!lpValue || len > kMcsAddrBufLen)
                return CM_ERROR_FAILURE;
            std::memcpy(lpValue, m_pszMCSAddr, len);
        }
        return CM_OK;
    case 10:
        lpValue = &m_dwKTNConnMode;
        return CM_OK;
    case 14:
        lpValue = &m_btPattTag;
        return CM_OK;
    case 15:
        lpValue = &m_dwHybridSeqId;
        return CM_OK;
    case 16:
        // This buffer is freed by the next SetOpt(16), so the pointer must not be kept across that
        // call.
        lpValue = m_lpLocationID;
        return CM_OK;
    default:
        return CM_ERROR_FAILURE;
    }
}

} // namespace _NEWCS_
