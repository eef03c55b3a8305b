/*
 * Routes calls between the framework, the engine's application object and the modules' data sinks.
 * Framework commands and module requests go down to the application, which exists only after
 * Initialize; before that they return a fallback value or do nothing. Reports go up through the
 * play sink, and data goes out to a module through the sink registered for its session. Times are
 * absolute outside and relative to the played part's start inside, so this layer adds or subtracts
 * that start.
 */
#include "player/engine/rvn_pse_ctrl.h"

#include <atomic>
#include <new>

#include "common/RvnSessionType.h"
#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_log.h"

namespace {

// Not owned: storing another pointer, or null, deletes nothing. The atomic covers the pointer
// itself, not the lifetime of the controller behind it.
std::atomic<CRVNPSECtrl*> g_pPSECtrl{nullptr};
IRVNClock* g_pClock = nullptr;

}  // namespace

CRVNPSECtrl* RVNPseGetCtrl()
{
    return g_pPSECtrl.load();
}

void RVNPseSetCtrl(CRVNPSECtrl* pCtrl)
{
    g_pPSECtrl.store(pCtrl);
}

// Keeps the clock for an application created later and also hands it to one already running, so it
// may be called before or after Initialize.
void RVNPseSetClock(IRVNClock* pClock)
{
    g_pClock = pClock;
    if (CRVNPSECtrl* pCtrl = RVNPseGetCtrl())
        if (pCtrl->GetApp())
            pCtrl->GetApp()->SetClockSource(pClock);
}

IRVNClock* RVNPseGetClock()
{
    return g_pClock;
}

CRVNPSECtrl::CRVNPSECtrl() = default;

CRVNPSECtrl::~CRVNPSECtrl()
{
    // The map holds raw pointers that this class allocates in SetCCPSESink, so clearing it alone
    // would leak them.
    for (auto& entry : m_sessions)
        delete entry.second;
    m_sessions.clear();
    // The application holds a pointer to this controller, so it goes while the members still
    // exist: a session lookup during its teardown finds an empty map, not deleted entries.
    m_pApp.reset();
}

int CRVNPSECtrl::Initialize(uint32_t dwRunMode, RVNPseParserFactory pfnParser)
{
    // On a repeated call the new application is built before the old one is destroyed.
    m_pApp.reset(new (std::nothrow) CRVNPSEApp(this, pfnParser));
    if (!m_pApp)
        return 0;
    RVNPseLog(1, "CRVNPSECtrl::Initialize, RunMode = %d", int32_t(dwRunMode));
    // Run mode and clock are set before the application's own Initialize, so that it already
    // starts with them.
    m_pApp->SetRunMode(dwRunMode);
    m_pApp->SetClockSource(RVNPseGetClock());
    return m_pApp->Initialize();
}

tagPSESESSIONINFO* CRVNPSECtrl::GetSessionInfo(uint32_t dwSessionId)
{
    // The document-share module registers under its session and also takes the cache.
    if (dwSessionId == APPSVR_PROTOCOLTYPE_RVN2_CACHE)
        dwSessionId = APPSVR_PROTOCOLTYPE_DOCSHARE;
    auto it = m_sessions.find(dwSessionId);
    return it == m_sessions.end() ? nullptr : it->second;
}

void CRVNPSECtrl::RemoveSession(uint32_t dwSessionId)
{
    tagPSESESSIONINFO* pInfo = GetSessionInfo(dwSessionId);
    if (!pInfo)
        return;
    // Erases by the stored id, not the one passed in: a call with the cache's id finds the
    // document-share entry, and erasing under the cache's id would leave a dangling pointer in the
    // map.
    m_sessions.erase(pInfo->dwSessionId);
    delete pInfo;
}

void CRVNPSECtrl::SetCCPSESink(uint32_t dwCCNum, tagCCPSESinks* pCCPSESinks)
{
    for (uint32_t i = 0; pCCPSESinks && i < dwCCNum; ++i) {
        const uint32_t id = pCCPSESinks[i].dwSessionID;
        // The first registration of an id wins; a repeated one keeps the existing sink and its
        // ready flag.
        if (m_sessions.count(id))
            continue;
        tagPSESESSIONINFO* pInfo = new (std::nothrow) tagPSESESSIONINFO;
        if (!pInfo)
            continue;
        pInfo->dwSessionId = id;
        pInfo->pSink = pCCPSESinks[i].pCCPSESink;
        m_sessions[id] = pInfo;
        RVNPseLog(1, "Load Session id = %d", int32_t(id));
    }
    // The status moves to loaded even when the array is null or an entry could not be allocated.
    if (m_pApp)
        m_pApp->SetWorkStatus(RVN_PSE_STATUS_LOADED);
}

void CRVNPSECtrl::ClearCCPSESink(uint32_t dwCCNum, tagCCPSESinks* pCCPSESinks)
{
    for (uint32_t i = 0; pCCPSESinks && i < dwCCNum; ++i)
        RemoveSession(pCCPSESinks[i].dwSessionID);
}

uint32_t CRVNPSECtrl::RequestInitData(const tagRVNPSESessionInfo& info, RVNBOOL bLocal)
{
    return m_pApp ? m_pApp->JoinRVNProvider(info, bLocal) : 1;
}

uint32_t CRVNPSECtrl::CancelInitData(uint32_t dwReason)
{
    return m_pApp ? m_pApp->LeaveRVNProvider(dwReason) : 1;
}

// Returns 1 when there is no manager, which applies to removing audio too. Otherwise the save
// commands give the manager's result, and an unknown command is ignored with 0.
uint32_t CRVNPSECtrl::SendEditCmd(uint32_t dwCmdID, uint32_t dwParam, const char* szEditInfo)
{
    CRVNPSESCCMgr* pSCC = m_pApp ? m_pApp->GetPSESCCMgr() : nullptr;
    if (!pSCC)
        return 1;
    switch (dwCmdID) {
    case RVN_PFW_PSE_EDIT_SAVE:
        return pSCC->SaveFile(szEditInfo);
    case RVN_PFW_PSE_EDIT_SAVEAS:
        return pSCC->SaveAsFile(szEditInfo);
    case RVN_PFW_PSE_EDIT_REMOVE_AUDIO:
        if (dwParam)
            m_pApp->RemoveAudioSession();
        return 0;
    default:
        return 0;
    }
}

RVNBOOL CRVNPSECtrl::HandlePlayCmd(uint32_t dwCmd, uint32_t dwPlayTime)
{
    if (!m_pApp)
        return 0;
    // A time before the played part means its start, never a wrapped one.
    const uint32_t dwStart = m_pApp->GetPlayStartTime();
    // With a start of 5000, a time of 8000 is passed on as 3000, and 3000 as 0.
    return m_pApp->OnPFWPlayCmd(dwCmd, dwPlayTime > dwStart ? dwPlayTime - dwStart : 0);
}

uint32_t CRVNPSECtrl::GetCurrentPlayTime()
{
    if (m_pApp)
        m_pApp->GetCurrentPlayTime(1);
    return 0;
}

void CRVNPSECtrl::SetProxyAddr(const char* szAddress, uint16_t wPort, uint32_t dwKind)
{
    // An address that comes before the manager exists is dropped, not kept for later.
    if (m_pApp && m_pApp->GetPSESCCMgr())
        m_pApp->GetPSESCCMgr()->SetProxyAddr(szAddress, wPort, dwKind);
}

void CRVNPSECtrl::SetProxyUserPass(const char* szUser, const char* szPassword)
{
    if (m_pApp && m_pApp->GetPSESCCMgr())
        m_pApp->GetPSESCCMgr()->SetProxyUserPass(szUser, szPassword);
}

void CRVNPSECtrl::SetBrowserType(uint32_t dwType)
{
    RVNPseLog(1, "CRVNPSECtrl::SetBrowserTypetype = %d", int32_t(dwType));
}

int32_t CRVNPSECtrl::OnDataRequest(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime,
                                   uint32_t dwEndTime, uint32_t dwCode, uint32_t dwLength, const uint8_t* lpData)
{
    if (!m_pApp)
        return -1;
    return m_pApp->OnDataRequest(dwRequestId, dwSessionId, dwStartTime, dwEndTime, dwCode, dwLength, lpData);
}

// While a session is being waited for, no session is marked ready: the awaited one only ends the
// wait, and others are just logged. With no wait pending, the caller's ready flag is set. An
// unregistered session changes nothing.
uint32_t CRVNPSECtrl::OnPlayReady(uint32_t dwSessionId)
{
    tagPSESESSIONINFO* pInfo = GetSessionInfo(dwSessionId);
    if (!pInfo)
        return 0;
    if (m_dwWaitSessid) {
        RVNPseLog(1,
                  "CC===>Pse CRVNPSECtrl::OnPlayReady (wait for more data),m_dwWaitSessid = %d, dwSessionId = %d",
                  int32_t(m_dwWaitSessid), int32_t(dwSessionId));
        if (m_dwWaitSessid == dwSessionId)
            m_dwWaitSessid = 0;
    } else {
        RVNPseLog(1, "CC===>Pse CRVNPSECtrl::OnPlayReady (in Skip),dwSessionId = %d", int32_t(dwSessionId));
        pInfo->bPlayReady = 1;
    }
    return 0;
}

uint32_t CRVNPSECtrl::GetCurPlayTime()
{
    // Clamps the relative position to the length first, then adds the start: position 3000 with
    // start 5000 gives 8000.
    return m_pApp ? m_pApp->ClampToLength(m_pApp->GetCurrentPlayTime(0)) + m_pApp->GetPlayStartTime() : 0;
}

uint32_t CRVNPSECtrl::NeedWait4MoreData(uint32_t dwSessionId)
{
    if (!m_pApp)
        return 1;
    RVNPseLog(1, "CC need wait for more data, need buffer,dwSessionId = %d", int32_t(dwSessionId));
    // There is one slot, with 0 meaning no wait, so a later session's request replaces an earlier
    // one's.
    m_dwWaitSessid = dwSessionId;
    m_pApp->SetWorkStatus(RVN_PSE_STATUS_BUFFERING);
    return 0;
}

uint32_t CRVNPSECtrl::AllocNewRequestId(uint32_t)
{
    // 0 means no id could be given.
    return m_pApp && m_pApp->GetPSEReqMgr() ? m_pApp->GetPSEReqMgr()->GetNewRequestId() : 0;
}

void CRVNPSECtrl::SetTeleParam(uint32_t dwCount, TelephoneFileInfo* pInfo)
{
    if (m_pApp)
        m_pApp->SetTeleParam(dwCount, pInfo);
}

void CRVNPSECtrl::NotifyDataError(uint32_t dwSessionType, uint32_t dwError, uint32_t)
{
    if (m_pApp && dwSessionType == APPSVR_PROTOCOLTYPE_APPSHARE && dwError == RVN_CC_DATA_ERROR_VERSION_NOT_MATCH)
        m_pApp->SetProviderStatus(1003);
}

void CRVNPSECtrl::SetPlayTime(uint32_t dwPlayTime)
{
    // Clamping comes before the start is added, since the length is compared with a relative time.
    if (m_pPlayPSESink && m_pApp)
        m_pPlayPSESink->SetPlayTime(m_pApp->ClampToLength(dwPlayTime) + m_pApp->GetPlayStartTime());
}

void CRVNPSECtrl::SetDataStatus(uint32_t dwState, uint32_t dwValue)
{
    if (m_pPlayPSESink)
        m_pPlayPSESink->SetDataStatus(dwState, dwValue);
}

void CRVNPSECtrl::SetConnectState(uint32_t dwState)
{
    if (m_pPlayPSESink)
        m_pPlayPSESink->SetConnectState(dwState);
}

RVNBOOL CRVNPSECtrl::SetInitData(uint32_t dwType, uint32_t dwCode, uint32_t dwLen, const uint8_t* lpData)
{
    if (!m_pPlayPSESink)
        return 0;
    return m_pPlayPSESink->SetInitData(dwType, dwCode, dwLen, const_cast<uint8_t*>(lpData));
}

void CRVNPSECtrl::SetPSEErrorCode(uint32_t dwCode)
{
    if (m_pPlayPSESink)
        m_pPlayPSESink->SetPSEErrorCode(dwCode);
}

void CRVNPSECtrl::OnHttpProxyNotifaction(uint32_t dwFlag, const char* szMsg)
{
    if (!m_pPlayPSESink)
        return;
    RVNPseLog(1, "OnHttpProxyNotifaction=%d", int32_t(dwFlag));
    m_pPlayPSESink->OnHttpProxyNotifaction(dwFlag, szMsg);
}

// Only the buffer-end command may come without data. The sink is given the entry's own id, so a
// PDU sent to the cache's session arrives under document share.
int CRVNPSECtrl::SendPDUToCC(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen,
                             const uint8_t* pData)
{
    if (!pData && nCtlCmd != RVN_PSE_CTRL_CMD_BUFFER_END_DATA)
        return -1;
    tagPSESESSIONINFO* pInfo = GetSessionInfo(dwSessionId);
    if (!pInfo || !pInfo->pSink)
        return -1;
    return int(pInfo->pSink->OnDataIndication(pInfo->dwSessionId, nCtlCmd, nPduType, nLen, pData));
}

