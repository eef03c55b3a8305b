/*
 * Runs one recording for the playback engine, either from a local container or from an online
 * session. JoinRVNProvider makes a request manager for both cases; an online join also starts a
 * check timer and a client session. Received data is sorted by its first byte: raw data answers
 * entries of the request list, while index and static data fill the cache files in sequence.
 * Results, status codes and data go out through the sink, which may leave the recording from
 * inside a call, so the request manager is tested again after such calls. LeaveRVNProvider must
 * come between two joins.
 */
#include "player/provider/RvnProvider.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/RvnSessionType.h"
#include "toolkit/CmByteStream.h"
#include "toolkit/CmTickPolicy.h"
#include "toolkit/CmTrace.h"

namespace {

// One factory for the whole process. While it is null, online joins fail; local ones do not use
// it.
RvnServerSessionFactory g_pfnSessionFactory = nullptr;
// Replaces the system clock for the overdue checks when set; null means time().
RvnSecondsClock g_pfnClock = nullptr;

// Index and static data are written behind the file head, so their write offsets start here and
// not at 0.
constexpr DWORD kInitFileHead = CRequestManager::kFileHeaderLen;
constexpr long kCheckSeconds = 15;
constexpr time_t kInitOverdueSeconds = 120;
constexpr DWORD kConferenceFileID = 100;
constexpr DWORD kMaxCheckFailures = 2;

// A block that reads the caller's bytes in place.
CCmMessageBlock ReadBlock(DWORD dwLength, const BYTE* pData)
{
    // The block does not own the bytes, so it must not be used after the caller's buffer is gone.
    return CCmMessageBlock(dwLength, reinterpret_cast<const char*>(pData), CCmMessageBlock::DONT_DELETE, dwLength);
}

}  // namespace

// Returns the previous factory, so that a caller can put it back later.
RvnServerSessionFactory RvnSetServerSessionFactory(RvnServerSessionFactory pfnFactory)
{
    RvnServerSessionFactory old = g_pfnSessionFactory;
    g_pfnSessionFactory = pfnFactory;
    return old;
}

void RvnSetSecondsClock(RvnSecondsClock pfnClock)
{
    g_pfnClock = pfnClock;
}

time_t RvnNowSeconds()
{
    return g_pfnClock ? g_pfnClock() : time(nullptr);
}

CRVNProvider::CRVNProvider(IRVNProviderSink* pSink) : m_pRvnSink(pSink)
{
    CM_ASSERTE(m_pRvnSink);
    m_pRequestCtrl = CRequestManagerCtrl::Instance();
    char name[64];
    // The low 32 bits of the object's address and the current tick make the name differ between
    // providers.
    std::snprintf(name, sizeof(name), "RVNPlayer-%08X-%08X",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
                  static_cast<unsigned>(timer_fact<tick_policy>::now()));
    m_strUserName = name;
    CM_INFO_TRACE_THIS("CRVNProvider::CRVNProvider(), user name = " << m_strUserName.c_str());

    // Big-endian: name length with its NUL, the name, node id 0, then the
    // media session record (version 2, type 16, id 0).
    const WORD wNameLen = static_cast<WORD>(m_strUserName.length() + 1);
    // The 12 bytes are 2 for the length, 4 for the node id and 3 times 2 for the session record.
    // The name has 27 characters, so wNameLen is 28 and the block takes 40 bytes.
    const DWORD dwSize = wNameLen + 12u;
    CCmMessageBlock mb(dwSize);
    CCmByteStreamNetwork os(mb);
    os << wNameLen;
    os.Write(m_strUserName.c_str(), wNameLen);
    os << static_cast<DWORD>(0) << static_cast<WORD>(2) << static_cast<WORD>(16) << static_cast<WORD>(0);
    // If the stream failed, the block stays empty, and JoinOnline and GetUserInfo refuse to work
    // with it.
    if (os.IsGood()) {
        const BYTE* p = reinterpret_cast<const BYTE*>(mb.GetTopLevelReadPtr());
        m_UserInfoBlock.assign(p, p + mb.GetTopLevelLength());
    }
}

CRVNProvider::~CRVNProvider()
{
    CM_INFO_TRACE_THIS("CRVNProvider::~CRVNProvider(), name = " << m_strUserName.c_str());
    // The timer goes first, because OnTimer uses the session and the request list. The session
    // goes next, which ends its notices, and the request manager is retired while the controller
    // is still there to take it.
    m_CheckTimer.Cancel();
    DestroySession();
    RetireRequestManager();
    CRequestManagerCtrl::CleanupOnlyOne();
    CM_INFO_TRACE_THIS("Clean up Requestmanager ctrl");
}

void CRVNProvider::DestroySession()
{
    // Deleting the session object also destroys its media session. With no session this does
    // nothing, so it may be called twice.
    delete m_pClientSession;
    m_pClientSession = nullptr;
}

void CRVNProvider::FreeJoinParams()
{
    m_RVNSessionInfo = JoinParams();
}

// Starts a recording. A local join opens the container and reports the join to the sink before it
// returns. An online join returns once the session has taken the request, and its outcome follows
// in OnSessionJoin.
uint32_t CRVNProvider::JoinRVNProvider(tagRVNSessionInfo& info, int bLocal)
{
    // Neither ticket nor random number is traced, only their lengths.
    CM_T120TRACE(CM_TRACE_LEVEL_STATE,
                 "CRVNProvider::JoinRVNProvider is local mode = "
                     << bLocal << " address = " << (info.pszAddr ? info.pszAddr : " NULL ") << " port = " << info.wPort
                     << " tick len = " << info.dwTicketLen << " random num len = " << info.dwRandomNumLen
                     << " Site id = " << info.dwSiteID << " Record Id = " << info.dwRecordID
                     << " this=" << static_cast<const void*>(this));
    // A join that fails further down keeps its request manager, so LeaveRVNProvider is needed
    // before another attempt, not only after a successful join.
    CM_ASSERTE_RETURN(!m_pRequestManager, CM_ERROR_FAILURE);
    CM_ASSERTE_RETURN(m_pRequestCtrl, CM_ERROR_FAILURE);

    m_bLocalMode = bLocal;
    m_LeftProblems.clear();
    // The fields below are filled only where the caller gave something, so values of an earlier
    // join have to be dropped first.
    FreeJoinParams();
    // The added 1 takes the closing NUL along, since JoinOnline passes this buffer on as a C
    // string.
    if (info.pszAddr)
        m_RVNSessionInfo.addr.assign(info.pszAddr, info.pszAddr + std::strlen(info.pszAddr) + 1);
    m_RVNSessionInfo.wPort = info.wPort;
    m_RVNSessionInfo.cEncryptType = info.cEncryptType;
    if (info.lpTicket && info.dwTicketLen)
        m_RVNSessionInfo.ticket.assign(info.lpTicket, info.lpTicket + info.dwTicketLen);
    if (info.lpRandomNum && info.dwRandomNumLen)
        m_RVNSessionInfo.random.assign(info.lpRandomNum, info.lpRandomNum + info.dwRandomNumLen);
    m_RVNSessionInfo.dwSiteID = info.dwSiteID;
    m_RVNSessionInfo.dwRecordID = info.dwRecordID;

    m_pRequestManager = new (std::nothrow) CRequestManager(
        bLocal ? CRequestManager::Mode_Local : CRequestManager::Mode_Online, info.dwRecordID, this, 1, nullptr);
    if (!m_pRequestManager) {
        CM_ERROR_TRACE_THIS(" CRVNProvider::JoinRVNProvider out of memory ");
        return CM_ERROR_FAILURE;
    }
    m_pRequestCtrl->Append(m_pRequestManager);

    if (!bLocal)
        return JoinOnline();

    // Any result other than 0 goes back to the caller unchanged, without a status to the sink.
    const int rv = m_pRequestManager->SetCommand(CRequestManager::Cmd_OpenContainer, info.pszAddr);
    if (rv != 0)
        return static_cast<uint32_t>(rv);
    // The engine may have given the recording up from inside its answer.
    if (!m_pRequestManager)
        return CM_ERROR_FAILURE;
    const DWORD dwVersion = m_pRequestManager->GetFileVersion();
    CM_INFO_TRACE_THIS("CRVNProvider::JoinRVNProvider, file version = " << dwVersion);
    // The version is known only once the container is open. A refusal is told as a status and as
    // the return value, and no join is reported.
    if (dwVersion > RVN_MAX_FILE_VERSION) {
        CM_ERROR_TRACE_THIS("CRVNProvider::JoinRVNProvider, file version not support, fileversion = " << dwVersion);
        ForwardStatus(RVN_STATUS_VERSION_UNSUPPORTED);
        return CM_ERROR_FAILURE;
    }
    ForwardJoin(0);
    return CM_OK;
}

uint32_t CRVNProvider::JoinOnline()
{
    m_mapFileSize.clear();
    // The shortfall allowance of CheckInitFileLen applies per join, so it starts afresh here.
    m_dwCheckFailCount = 0;
    // Set before the timer starts, so that OnTimer measures the wait from this join and not from
    // an earlier one.
    m_tInitProgress = RvnNowSeconds();
    m_CheckTimer.Schedule(this, CCmTimeValue(kCheckSeconds, 0), 0);
    CM_INFO_TRACE_THIS("CRVNProvider::JoinRVNProvider,Timer start");
    // Lets OnSessionJoin tell the answer to this join from the notice of a later reconnection.
    m_bFirstOnJoinSession = 1;
    m_bRejoined = 0;
    m_bFileListTaken = 0;

    if (!m_pClientSession) {
        // Without a factory this counts as a plain failure. A factory that returns an error along
        // with a session is covered too, as DestroySession below removes what it gave.
        const CmResult rv = g_pfnSessionFactory ? g_pfnSessionFactory(this, m_pClientSession) : CM_ERROR_FAILURE;
        if (rv != CM_OK || !m_pClientSession) {
            CM_ASSERTE(m_pClientSession);
            DestroySession();
            CM_ERROR_TRACE_THIS("CRVNProvider::JoinRVNProvider, no client media session, rv = " << rv);
            // The session layer's reason, and a failure where it gave none.
            return rv != CM_OK ? static_cast<uint32_t>(rv) : CM_ERROR_FAILURE;
        }
    }
    // The text comes from SetRVNOpt option 2 and has to reach the session before it joins. Leaving
    // clears it, so it must be set again for the next join.
    if (!m_strSessionOption.empty())
        m_pClientSession->SetOpt(11, const_cast<char*>(m_strSessionOption.c_str()));
    CM_ASSERTE_RETURN(!m_UserInfoBlock.empty(), CM_ERROR_FAILURE);
    // The pointers handed to the session refer to the provider's own copies, which outlast this
    // call, and not to the caller's info.
    JoinParams& p = m_RVNSessionInfo;
    return static_cast<uint32_t>(m_pClientSession->JoinSession(
        p.addr.empty() ? nullptr : p.addr.data(), p.wPort, p.cEncryptType, p.ticket.data(),
        static_cast<DWORD>(p.ticket.size()), m_UserInfoBlock.data(), static_cast<DWORD>(m_UserInfoBlock.size()),
        p.random.data(), static_cast<DWORD>(p.random.size()), 0, p.dwSiteID, p.dwRecordID));
}

// Ends the recording in either mode. Only an online recording has a session to leave; in local
// mode the request manager is retired and the sink gets no leave notice.
uint32_t CRVNProvider::LeaveRVNProvider(uint32_t dwReason)
{
    CM_INFO_TRACE_THIS("CRVNProvider::LeaveRVNProvider aReason = " << dwReason << " is local mode = " << m_bLocalMode);
    CM_ASSERTE_RETURN(m_pRequestCtrl, CM_ERROR_FAILURE);
    m_bInitReceived = 0;
    m_dwIndexFileID = 0;
    m_dwStaticFileID = 0;
    m_strSessionOption.clear();
    if (!m_bLocalMode) {
        // A reason of 1 means that SetRVNOpt option 3 has already ended the session and that
        // OnSessionLeave held its notice back, so the sink is told now and LeaveSession is not
        // called again.
        if (m_dwLeaveReason == 1) {
            m_dwLeaveReason = 0;
            ForwardLeave();
        } else {
            LeaveSession(dwReason);
        }
    }
    RetireRequestManager();
    return CM_OK;
}

// Gives the request manager up and clears the pointer, which the data handlers test before they
// use it.
void CRVNProvider::RetireRequestManager()
{
    if (!m_pRequestManager)
        return;
    // Problem texts not yet fetched are saved before the manager goes, so that GetRVNOpt can still
    // hand them out after the recording was left.
    for (std::string& text : m_pRequestManager->TakeAllProblems())
        m_LeftProblems.push_back(std::move(text));
    // The manager was appended to the controller, so it is handed back there; plain deletion is
    // left for when there is no controller.
    if (m_pRequestCtrl)
        m_pRequestCtrl->Retire(m_pRequestManager);
    else
        delete m_pRequestManager;
    m_pRequestManager = nullptr;
}

// Accepts its input and ignores it.
uint32_t CRVNProvider::SendRVNData(uint32_t, uint8_t*)
{
    return CM_OK;
}

uint32_t CRVNProvider::PlayRequest(uint32_t dwLen, uint8_t* lpData)
{
    CM_ASSERTE_RETURN(m_pRequestManager, CM_ERROR_FAILURE);
    return static_cast<uint32_t>(m_pRequestManager->AppendReq(dwLen, lpData));
}

uint32_t CRVNProvider::RVNSave(char* szFileName)
{
    CM_ASSERTE_RETURN(m_pRequestManager, CM_ERROR_FAILURE);
    return static_cast<uint32_t>(m_pRequestManager->BuildSvkFile(CCmString(szFileName)));
}

uint32_t CRVNProvider::SetRVNOpt(uint32_t dwOption, void* pValue)
{
    CM_INFO_TRACE_THIS("CRVNProvider::SetRVNOpt,dwOptype= " << dwOption);
    switch (dwOption) {
    case 2:
        // pValue has to be a NUL-terminated string. It takes effect at the next online join.
        m_strSessionOption = static_cast<const char*>(pValue);
        return CM_OK;
    case 3:
        // Set ahead of the call, so that a leave notice arriving from inside it is already ignored
        // by OnSessionLeave. LeaveRVNProvider sends the sink's notice later.
        m_dwLeaveReason = 1;
        LeaveSession(0);
        return CM_OK;
    default:
        CM_ERROR_TRACE_THIS("CRVNProvider::SetRVNOpt opt command = " << dwOption);
        return CM_ERROR_FAILURE;
    }
}

// pValue has two uses. The problem option sets the pointer itself, whereas the cut option and
// option 1 write a number into the memory it already points at. Other options go to the session.
uint32_t CRVNProvider::GetRVNOpt(uint32_t dwOption, void*& pValue)
{
    if (dwOption == RVN_PROVIDER_OPT_PROBLEM) {
        bool bAny = false;
        // Hands out one text per call, those of recordings already left before those of the
        // current one, and null when there is none. The pointer refers to m_strProblem, so the
        // next problem query makes it stale.
        if (!m_LeftProblems.empty()) {
            m_strProblem = std::move(m_LeftProblems.front());
            m_LeftProblems.pop_front();
            bAny = true;
        } else {
            bAny = m_pRequestManager && m_pRequestManager->TakeProblem(m_strProblem);
        }
        pValue = bAny ? const_cast<char*>(m_strProblem.c_str()) : nullptr;
        return CM_OK;
    }
    if (dwOption == RVN_PROVIDER_OPT_CUT) {
        CM_ASSERTE_RETURN(pValue, CM_ERROR_FAILURE);
        const uint32_t dwCut = m_pRequestManager && m_pRequestManager->IsSendingCut() ? 1 : 0;
        std::memcpy(pValue, &dwCut, sizeof(dwCut));
        return CM_OK;
    }
    if (dwOption == 1) {
        // Without an open recording there is no time stamp to give.
        CM_ASSERTE_RETURN(m_pRequestManager && pValue, CM_ERROR_FAILURE);
        const DWORD dwStamp = m_pRequestManager->GetCBTimeStamp();
        std::memcpy(pValue, &dwStamp, sizeof(dwStamp));
        return CM_OK;
    }
    if (m_pClientSession)
        return static_cast<uint32_t>(m_pClientSession->GetOpt(dwOption, pValue));
    // With no session to ask, the call still returns CM_OK; the null pointer is what tells the
    // caller that there is no value.
    pValue = nullptr;
    CM_ERROR_TRACE_THIS("CRVNProvider::GetRVNOpt Unknow optType");
    return CM_OK;
}

void CRVNProvider::ForwardStatus(DWORD dwStatus)
{
    CM_ASSERTE_RETURN_VOID(m_pRvnSink);
    m_pRvnSink->OnRVNProviderStatus(dwStatus);
}

void CRVNProvider::ForwardJoin(DWORD dwResult)
{
    CM_ASSERTE_RETURN_VOID(m_pRvnSink);
    m_pRvnSink->OnRVNProviderJoin(dwResult);
}

void CRVNProvider::ForwardLeave()
{
    CM_ASSERTE_RETURN_VOID(m_pRvnSink);
    m_pRvnSink->OnRVNProviderLeave(0);
}

void CRVNProvider::OnStatus(DWORD dwStatus)
{
    CM_INFO_TRACE_THIS("CRVNProvider::OnStatus(),status=" << dwStatus);
    ForwardStatus(dwStatus);
}

// Passes the bytes on without a copy. The cast only drops const for the sink's signature.
int CRVNProvider::OnDataReady(DWORD dwLength, const BYTE* pData)
{
    CM_ASSERTE_RETURN(m_pRvnSink, CM_ERROR_FAILURE);
    m_pRvnSink->OnPlayRVNData(dwLength, const_cast<BYTE*>(pData));
    return CM_OK;
}

// Joins a head and its data into one block, because the sink takes a single buffer. A total of
// 1000 with 900 bytes of data means a head of 100. The block is freed on return, so the sink must
// be done with it by then.
int CRVNProvider::OnDataReady(DWORD dwTotalLen, const BYTE* pHead, DWORD dwDataLen, const BYTE* pData)
{
    CM_ASSERTE_RETURN(m_pRvnSink, CM_ERROR_FAILURE);
    // Keeps the unsigned subtraction below from wrapping into a huge head length.
    CM_ASSERTE_RETURN(dwTotalLen >= dwDataLen, CM_ERROR_FAILURE);
    const DWORD dwHeadLen = dwTotalLen - dwDataLen;
    std::unique_ptr<BYTE[]> joined(new (std::nothrow) BYTE[dwTotalLen ? dwTotalLen : 1]);
    if (!joined)
        return CM_ERROR_FAILURE;
    if (dwHeadLen)
        std::memcpy(joined.get(), pHead, dwHeadLen);
    if (dwDataLen)
        std::memcpy(joined.get() + dwHeadLen, pData, dwDataLen);
    m_pRvnSink->OnPlayRVNData(dwTotalLen, joined.get());
    return CM_OK;
}

// ---- online session ----

CmResult CRVNProvider::GetUserInfo(BYTE*& pBuffer, DWORD& dwLength)
{
    CM_ASSERTE_RETURN(!m_UserInfoBlock.empty(), CM_ERROR_FAILURE);
    // On entry pBuffer must be null or come from new[], since it is released here. The new array
    // belongs to the caller.
    delete[] pBuffer;
    pBuffer = new (std::nothrow) BYTE[m_UserInfoBlock.size()];
    CM_ASSERTE_RETURN(pBuffer, CM_ERROR_FAILURE);
    std::memcpy(pBuffer, m_UserInfoBlock.data(), m_UserInfoBlock.size());
    dwLength = static_cast<DWORD>(m_UserInfoBlock.size());
    return CM_OK;
}

// Handles both the answer to a join and the notice of a reconnection. Only the first success is
// reported to the sink as a join; a reconnection is reported as status 0, after the open requests
// have been sent again.
void CRVNProvider::OnSessionJoin(CmResult nResult, DWORD dwErrCode, CMmSID aSessionID, CMmSID aUserID)
{
    CM_INFO_TRACE_THIS("Provider:OnsessionJoin,Cmresult=" << nResult << ",cmErrCode=" << dwErrCode
                                                          << ",m_bFirstOnJoinSession=" << m_bFirstOnJoinSession);
    // An init request sent again below brings the files from their beginning, so writing has to
    // restart behind the head instead of going on where the link broke.
    m_dwIndexOffset = m_dwStaticOffset = kInitFileHead;
    // Both ids are taken over at each notice, because the commands sent below already address the
    // new user id.
    m_SessionID = aSessionID;
    m_UserID = aUserID;
    if (m_bFirstOnJoinSession) {
        if (nResult == 0) {
            m_bFirstOnJoinSession = 0;
            ForwardJoin(0);
        } else if (nResult == 65006) {
            ForwardJoin(65006);
        } else {
            ForwardStatus(static_cast<DWORD>(nResult));
        }
        return;
    }
    if (nResult != 0) {
        ForwardStatus(static_cast<DWORD>(nResult));
        return;
    }
    CM_ASSERTE_RETURN_VOID(m_pClientSession);
    m_bRejoined = 1;
    // A stored init request means that the init data was not complete, as HandleInitDone clears
    // it; it is then sent once more. Otherwise only an init status goes out, and the init data is
    // not asked for again.
    if (!m_InitRequest.empty()) {
        m_pClientSession->SendPlayCommand(m_UserID, 1, static_cast<DWORD>(m_InitRequest.size()),
                                          m_InitRequest.data(), 0);
    } else {
        CSetInitStatus status(1);
        CCmMessageBlock* mb = status.GetPDUData();
        if (mb)
            m_pClientSession->SendPlayCommand(m_UserID, 1, status.GetPDULength(),
                                              reinterpret_cast<BYTE*>(const_cast<char*>(mb->GetTopLevelReadPtr())), 0);
    }
    // Raw-data requests still in the list would otherwise wait for answers that belonged to the
    // old connection.
    m_RequestList.ResendAllRequest(m_pClientSession, m_UserID);
    ForwardStatus(0);
}

void CRVNProvider::OnSessionLeave(CmResult nReason, DWORD dwErrCode, CMmSID aSessionID)
{
    CM_INFO_TRACE_THIS("Provider:OnsessionLeave,CmReason=" << nReason << ",cmErrCode=" << dwErrCode
                                                           << "leavereason= " << m_dwLeaveReason);
    // LeaveRVNProvider reports this leave itself; passing it on here would tell the sink twice.
    if (m_dwLeaveReason == 1)
        return;
    m_strSessionOption.clear();
    // A notice for another session than the current one is dropped.
    CM_ASSERTE_RETURN_VOID(aSessionID == m_SessionID);
    if (nReason == 0) {
        ForwardLeave();
    } else {
        ForwardStatus(static_cast<DWORD>(nReason));
    }
}

void CRVNProvider::OnReceiveCommand(CMmSID, DWORD dwLength, BYTE* pData)
{
    CM_ASSERTE_RETURN_VOID(m_pRvnSink);
    m_pRvnSink->OnReceiveRVNCommand(dwLength, pData);
}

void CRVNProvider::OnSessionStatus(CMmSID aSessionID, DWORD dwStatus)
{
    CM_INFO_TRACE_THIS("CRVNProvider::OnSessionStatus(),sessionID=" << static_cast<DWORD>(aSessionID)
                                                                    << ",status=" << dwStatus);
    ForwardStatus(dwStatus);
}

// Ends the online session. The timer is cancelled first, because OnTimer hands m_pClientSession to
// the request list and must not run once the session is deleted. The session's own result is not
// passed on.
CmResult CRVNProvider::LeaveSession(DWORD dwReason)
{
    CM_ASSERTE_RETURN(m_pClientSession, CM_ERROR_FAILURE);
    m_CheckTimer.Cancel();
    CM_INFO_TRACE_THIS("CRVNProvider::LeaveSession,Timer cancel");
    m_pClientSession->LeaveSession(m_SessionID, dwReason);
    DestroySession();
    return CM_OK;
}

// Sends an engine request, whose first byte names its type, and records what is needed to repeat
// it or to match its answer.
uint32_t CRVNProvider::DownloadRequest(uint32_t dwLen, uint8_t* lpData)
{
    CM_ASSERTE_RETURN(m_pClientSession, CM_ERROR_FAILURE);
    CM_ASSERTE_RETURN(lpData && dwLen > 0, CM_ERROR_FAILURE);
    const BYTE bType = lpData[0];
    if (bType == RVN2_PLAY_DATA_RAW) {
        // Entered in the list before it is sent, so that an answer finds its entry at once. A
        // failed send leaves the entry there.
        const int rv = m_RequestList.AddRequest(lpData, dwLen);
        if (rv != 0)
            return static_cast<uint32_t>(rv);
        return static_cast<uint32_t>(m_pClientSession->SendPlayCommand(m_UserID, 1, dwLen, lpData, 0));
    }
    // For the other types the state below changes only after a successful send.
    if (m_pClientSession->SendPlayCommand(m_UserID, 1, dwLen, lpData, 0) != 0) {
        CM_ERROR_TRACE_THIS("CRVNProvider::DownloadRequest send download request failed!");
        return CM_ERROR_FAILURE;
    }
    if (bType == RVN2_PLAY_DATA_INIT) {
        CM_INFO_TRACE_THIS("Provider:send Init request");
        // This copy is what a reconnection sends again; it is kept until HandleInitDone has
        // accepted the init data.
        m_InitRequest.assign(lpData, lpData + dwLen);
        m_bInitReceived = 0;
        m_dwIndexOffset = m_dwStaticOffset = kInitFileHead;
        m_tInitProgress = RvnNowSeconds();
    } else if (bType == RVN2_PLAY_DATA_CANCEL) {
        CCmMessageBlock mb = ReadBlock(dwLen, lpData);
        CCancelRequest cancel(mb);
        // The command has already gone out, so one that does not decode here only skips the update
        // of the request list.
        if (cancel.GetType() != RVN2_PLAY_DATA_CANCEL)
            return CM_OK;
        CM_INFO_TRACE_THIS("Provider:send cancel request, count = " << cancel.GetReqCount());
        for (DWORD i = 0; i < cancel.GetReqCount(); ++i) {
            const tagCancelParam& p = cancel.GetParam()[i];
            for (BYTE k = 0; k < p.m_bSessionCount; ++k) {
                int bFinished = 0;
                DWORD dwOffset = 0;
                // Takes the cancelled sessions out one at a time, with the request number and
                // session as the key. The length, the file id and the two outputs play no part in
                // a cancel.
                m_RequestList.ModifyRequest(p.m_wReqNum, p.m_pSessions[k], 0, 0, bFinished, dwOffset, MODIFY_CANCEL);
            }
        }
    }
    return CM_OK;
}

// Sorts received data by its first byte. Data that arrives after the request manager was retired
// is dropped.
void CRVNProvider::OnReceiveData(CMmSID, BYTE, BYTE, WORD, DWORD dwLength, BYTE* pData)
{
    CM_ASSERTE_RETURN_VOID(m_pRvnSink && m_pRequestManager);
    if (!pData || dwLength == 0)
        return;
    CCmMessageBlock mb = ReadBlock(dwLength, pData);
    switch (pData[0]) {
    case RVN2_PLAY_DATA_RAW:
        HandleRawData(mb);
        break;
    case RVN2_PLAY_DATA_INDEX:
    case RVN2_PLAY_DATA_STATIC:
        HandleInitData(pData[0] == RVN2_PLAY_DATA_INDEX, mb, dwLength, pData);
        break;
    case RVN2_PLAY_DATA_FILEDESC:
        HandleFileList(mb);
        break;
    case RVN2_PLAY_DATA_INIT:
        HandleInitDone(dwLength, pData);
        break;
    case RVN2_PLAY_DATA_STATUS: {
        CPlayStatusPDU status(mb);
        if (status.GetType() == RVN2_PLAY_DATA_STATUS)
            ForwardStatus(status.GetStatus());
        break;
    }
    default:
        CM_ERROR_TRACE_THIS("CRVNProvider::OnReceiveData undefined response type = " << pData[0]);
        break;
    }
}

// Writes the parts of a raw-data answer into the cache and tells the sink once the request is
// complete.
void CRVNProvider::HandleRawData(CCmMessageBlock& aMb)
{
    CRawDataResponse response(aMb);
    CM_ASSERTE_RETURN_VOID(response.GetType() != RVN2_PLAY_DATA_BASE);
    int bFinished = 0;
    for (DWORD i = 0; i < response.GetReqCount(); ++i) {
        const tagResponseParam& p = response.GetParam()[i];
        DWORD dwOffset = 0;
        // The answer does not state where its bytes belong: ModifyRequest finds the request and
        // gives the write offset in dwOffset. A part it does not accept ends the whole answer,
        // since no valid offset exists for it.
        const int rv = m_RequestList.ModifyRequest(response.GetReqNum(), p.m_bSession, p.m_dwFileID, p.m_dwLength,
                                                   bFinished, dwOffset, p.m_bEnd ? MODIFY_LAST : MODIFY_PART);
        CM_ASSERTE_RETURN_VOID(rv == 0);
        if (m_pRequestManager)
            m_pRequestManager->WriteFileData(p.m_bSession, p.m_dwFileID, CRequestManager::kFileRaw, p.m_pData,
                                             p.m_dwLength, dwOffset);
    }
    // bFinished holds what the last part gave. The notice comes after the loop, so the parts have
    // been handed to the cache before the engine hears of them.
    if (response.GetReqCount() && bFinished) {
        // The engine knows the request by another number than the one in the answer, so it is
        // mapped back first.
        const WORD wEngineNum = m_RequestList.GetMapRequest(response.GetReqNum());
        m_pRvnSink->OnRVNDownloadNotify(wEngineNum);
        CM_INFO_TRACE_THIS("Provider:Received Request,requestId=" << wEngineNum);
    }
}

// Passes an index or static block to the engine as it came and then writes its parts into the
// cache files. The parts carry no offset: those of one file must arrive in order and without parts
// of another file of the same kind in between.
void CRVNProvider::HandleInitData(bool bIndex, CCmMessageBlock& aMb, DWORD dwLength, BYTE* pData)
{
    m_pRvnSink->OnPlayRVNData(dwLength, pData);
    // Any such block counts as progress and puts off the overdue status of OnTimer.
    m_tInitProgress = RvnNowSeconds();
    std::unique_ptr<CDataResponse> decoded;
    if (bIndex)
        decoded.reset(new (std::nothrow) CIndexResponse(aMb));
    else
        decoded.reset(new (std::nothrow) CStaticResponse(aMb));
    CM_ASSERTE_RETURN_VOID(decoded && decoded->GetType() != RVN2_PLAY_DATA_BASE);
    const CDataResponse& response = *decoded;
    // Index and static data can arrive in turns, so each kind keeps its own current file and
    // offset, and the references pick the pair to update.
    DWORD& dwFileID = bIndex ? m_dwIndexFileID : m_dwStaticFileID;
    DWORD& dwOffset = bIndex ? m_dwIndexOffset : m_dwStaticOffset;
    for (DWORD i = 0; i < response.GetReqCount() && m_pRequestManager; ++i) {
        const tagResponseParam& p = response.GetParam()[i];
        // Telephony heads are no part of the index files.
        if (bIndex && p.m_bSession == APPSVR_PROTOCOLTYPE_TELEPHONY)
            continue;
        // A new file id means that the previous file is finished, which is the moment to check its
        // length. The first file of a recording finds id 0 here, which CheckInitFileLen lets pass.
        if (p.m_dwFileID != dwFileID) {
            // Of the static files only the conference file's length is known.
            if ((bIndex || dwFileID == kConferenceFileID) && !CheckInitFileLen(dwFileID, dwOffset))
                return;
            dwOffset = kInitFileHead;
            dwFileID = p.m_dwFileID;
        }
        m_pRequestManager->WriteFileData(p.m_bSession, p.m_dwFileID,
                                         bIndex ? CRequestManager::kFileIndex : CRequestManager::kFileStatic,
                                         p.m_pData, p.m_dwLength, dwOffset);
        // Pieces of 300 and 200 bytes go to kInitFileHead and kInitFileHead + 300, and the next
        // one to kInitFileHead + 500.
        dwOffset += p.m_dwLength;
    }
}

// Tells whether a received name may serve as a plain file name in the cache folder.
bool CRVNProvider::IsSafeCacheName(const char* szName, WORD wNameLen)
{
    if (!szName || wNameLen == 0)
        return false;
    // The declared length may count one closing NUL or none: "abc" passes with 3 or 4. With 5 and
    // a NUL after the c, n is 3 and the name is refused.
    const size_t n = strnlen(szName, wNameLen);
    // A NUL inside the declared length would cut the name short.
    if (n == 0 || (n < wNameLen && !(n + 1 == wNameLen)))
        return false;
    const std::string name(szName, n);
    // Both kinds of slash are refused on every platform, and two dots are refused anywhere, so a
    // name such as "a..b" fails too.
    return name != "." && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Creates the cache files from the received list and notes the lengths that the init data is
// checked against later.
void CRVNProvider::HandleFileList(CCmMessageBlock& aMb)
{
    // The list a reconnection brings again changes nothing; but when the
    // link went before any list came, the re-sent init request's list is
    // the recording's only one.
    if (m_bRejoined && m_bFileListTaken)
        return;
    CFileListResponse list;
    if (list.Decode(aMb) != 0) {
        CM_ASSERTE(!"file list decode");
        return;
    }
    // Set only after a successful decode, so that a damaged list does not keep a later one from
    // being taken.
    m_bFileListTaken = 1;
    const FileListNode* nodes = list.GetFileNodeList();
    // A telephony recording's heads carry no version.
    const bool bVersioned =
        list.GetFileNodeCount() != 0 && nodes[0].m_Describer.m_wDataType != APPSVR_PROTOCOLTYPE_TELEPHONY;
    // WriteFileHead and the status calls can lead to the recording being left, so the manager is
    // tested on each pass.
    for (BYTE i = 0; i < list.GetFileNodeCount() && m_pRequestManager; ++i) {
        const FileListNode& n = nodes[i];
        CM_INFO_TRACE_THIS("Provider:WriteFileHead=" << (n.m_szFileName ? n.m_szFileName : "")
                                                     << ",fileType=" << n.m_Describer.m_bFileType
                                                     << ",dataLen=" << n.m_wHeaderLen
                                                     << "fileId = " << n.m_Describer.m_dwFileID
                                                     << ",filesize = " << n.m_Describer.m_dwDataSize);
        // The name becomes a file of the cache folder: no path may come of it.
        if (!IsSafeCacheName(n.m_szFileName, n.m_wNameLen)) {
            CM_ERROR_TRACE_THIS("CRVNProvider::OnReceiveData, refused file name, fileId = "
                                << n.m_Describer.m_dwFileID);
            ForwardStatus(FILEOP_ERROR_BAD_PATH);
            return;
        }
        // CheckInitFileLen is asked only about index files and the conference file, so other sizes
        // are not kept. For an id listed twice the first size stands.
        if (n.m_Describer.m_bFileType == CRequestManager::kFileIndex ||
            n.m_Describer.m_dwFileID == kConferenceFileID)
            m_mapFileSize.emplace(n.m_Describer.m_dwFileID, n.m_Describer.m_dwDataSize);
        m_pRequestManager->WriteFileHead(CCmString(n.m_szFileName), n.m_Describer, n.m_FileHeader, n.m_wHeaderLen);
        if (!bVersioned || !m_pRequestManager)
            continue;
        // A recording newer than this reader gets no more of its files cached.
        const DWORD dwVersion = m_pRequestManager->GetFileVersion();
        CM_INFO_TRACE_THIS("CRVNProvider::OnReceiveData, file version = " << dwVersion << ",session type = "
                                                                         << nodes[0].m_Describer.m_wDataType);
        if (dwVersion > RVN_MAX_FILE_VERSION) {
            CM_ERROR_TRACE_THIS("CRVNProvider::OnReceiveData, file version not support, file version = "
                                << dwVersion);
            ForwardStatus(RVN_STATUS_VERSION_UNSUPPORTED);
            return;
        }
    }
}

// Handles the end of the init data. HandleInitData checks a file only when the next one begins, so
// the last index file and the conference file are still to be checked here.
void CRVNProvider::HandleInitDone(DWORD dwLength, BYTE* pData)
{
    // Both last files are checked, so that each one found short is told.
    const int bIndexWhole = CheckInitFileLen(m_dwIndexFileID, m_dwIndexOffset);
    const int bStaticWhole =
        m_dwStaticFileID != kConferenceFileID || CheckInitFileLen(kConferenceFileID, m_dwStaticOffset);
    // The stored init request is kept in this case and m_bInitReceived stays 0, so a reconnection
    // asks for the init data again and OnTimer goes on watching for it.
    if (!bIndexWhole || !bStaticWhole)
        return;
    CM_INFO_TRACE_THIS("Provider:Received all init data");
    m_pRvnSink->OnPlayRVNData(dwLength, pData);
    CM_ASSERTE_RETURN_VOID(!m_InitRequest.empty());
    m_InitRequest.clear();
    // Switches OnTimer from watching the init data to sending expired raw-data requests again.
    m_bInitReceived = 1;
}

// Returns 1 if the file may pass and 0 if the init data is to be held back. dwWrittenLen is a
// write offset that includes the head, so with a listed size of 5000 an offset of 4200 falls short
// and 5000 passes.
int CRVNProvider::CheckInitFileLen(DWORD dwFileID, DWORD dwWrittenLen)
{
    // Id 0 means that no file of this kind has begun, so there is nothing to check.
    if (dwFileID == 0)
        return 1;
    auto it = m_mapFileSize.find(dwFileID);
    if (it != m_mapFileSize.end()) {
        CM_INFO_TRACE_THIS("Provider:CheckInitLen, fileid = " << dwFileID << ",down len = " << dwWrittenLen
                                                              << ", want len = " << it->second
                                                              << ", times = " << m_dwCheckFailCount);
        if (dwWrittenLen >= it->second)
            return 1;
    } else {
        // A file without a listed size cannot be judged and falls through to be counted as a
        // shortfall.
        CM_INFO_TRACE_THIS("Provider:CheckInitLen,can't find fildid = " << dwFileID
                                                                       << ",check cound = " << m_dwCheckFailCount);
    }
    // The first two shortfalls of a join are told and hold the init data
    // back; a later one passes, so that the engine still gets what came.
    if (m_dwCheckFailCount >= kMaxCheckFailures)
        return 1;
    ForwardStatus(RVN_STATUS_INIT_OVERDUE);
    ++m_dwCheckFailCount;
    return 0;
}

// Has one of two tasks at each tick: until the init data is complete it watches for a standstill,
// afterwards it looks after the raw-data requests.
void CRVNProvider::OnTimer(CCmTimerWrapperID* aId)
{
    if (aId != &m_CheckTimer)
        return;
    CM_INFO_TRACE_THIS("CRVNProvider::OnTimer,Check if request expired,q4LSP6");
    if (!m_bInitReceived) {
        // A wait of exactly 120 seconds is still in time, 121 is overdue. The start time is not
        // reset here, so the status is repeated at later ticks until data arrives.
        if (RvnNowSeconds() - m_tInitProgress > kInitOverdueSeconds) {
            ForwardStatus(RVN_STATUS_INIT_OVERDUE);
            CM_WARNING_TRACE_THIS("CRVNProvider::OnTimer,not receive Init over " << kInitOverdueSeconds);
        }
        return;
    }
    m_RequestList.ResendExpiredRequest(m_pClientSession, m_UserID);
}
