// The play control.
#include "player/framework/pfw_play_ctl.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "player/framework/pfw_mgr.h"
#include "player/framework/pfw_pse_ctl.h"
#include "player/framework/pfw_ui_ctl.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvnpfwlog.h"

namespace {

// Sits between the user interface, the registered modules and the engine control, and translates
// what passes between them. Commands from above go to modules picked by session type, to the
// engine control, or to both; status and init data from the engine side go up to the UI control
// under its own ids. The list of registered sinks is the shared state: the set command fills it,
// the clear calls empty it, and every send to a module walks it in order of registration. The
// tables here name the session types that each kind of control information is meant for.
const uint32_t kVolumeTypes[] = {5, 20, 6, 51};
const uint32_t kAudioTypes[] = {5, 20};
const uint32_t kDocTypes[] = {6};
const uint32_t kASTypes[] = {4};
const uint32_t kSVSTypes[] = {51};

}  // namespace

CRVNPfwPlayCtl::CRVNPfwPlayCtl(CRVNPfwMgr* pPfwMgr) : m_pPfwMgr(pPfwMgr) {}

CRVNPfwPlayCtl::~CRVNPfwPlayCtl()
{
    // The list holds plain pointers to records this class allocated, so each record is deleted by
    // hand. The module and engine faces inside a record are not deleted; they stay with whoever
    // registered them.
    for (size_t i = 0; i < m_CompSinkArray.GetCount(); ++i)
        delete Sink(i);
    m_CompSinkArray.RemoveAll();
    delete m_pSrcInfo;
}

RVNBOOL CRVNPfwPlayCtl::NotifyInfo(uint32_t dwNotifyNum, const tagCCNotifyInfo* lpNotifyInfo)
{
    if (!lpNotifyInfo)
        return 0;
    RVNBOOL handled = 0;
    for (uint32_t i = 0; i < dwNotifyNum; ++i) {
        const tagCCNotifyInfo& n = lpNotifyInfo[i];
        // This break leaves the loop, not just the notice. If the second of three notices has a
        // wrong version or length, the third is never looked at, but the result still tells
        // whether the first was handled.
        if (n.wdSubVer != RVN_CC_PFW_NOTIFYINFO_VERSION || n.dwPduLen != RVN_CC_NOTIFY_INFO_SIZE)
            break;
        switch (n.dwInfoType) {
        case RVN_CC_PFW_SHOW_MEETINFO:
            if (m_pUICtl)
                m_pUICtl->OnShowMeetingInfo(n.dwInfoParam);
            handled = 1;
            break;
        case RVN_CC_PFW_TELSESSION_INFO:
            if (m_pUICtl)
                m_pUICtl->OnReturnTelTime(n.dwInfoParam, n.dwInfoSize, n.lpByte);
            handled = 1;
            break;
        case RVN_CC_PFW_INFO_CCTIME:
            if (m_pUICtl)
                m_pUICtl->OnReturnCCTime(n.dwInfoParam, n.dwInfoSize, n.lpByte);
            handled = 1;
            break;
        case RVN_CC_PFW_INFO_PD_VIEW:
            // The view data has a fixed size of 8 bytes, which SetPDView2SVS passes on as a
            // constant, so other sizes are turned away here. A zero parameter is also left
            // unhandled.
            if (n.dwInfoParam && n.dwInfoSize == 8) {
                SetPDView2SVS(n.dwInfoParam, n.lpByte);
                handled = 1;
            }
            break;
        case RVN_CC_PFW_INFO_PROBLEM:
            // The same road as the engine's problem texts.
            if (n.lpByte && n.dwInfoSize) {
                if (m_pUICtl)
                    m_pUICtl->SetInitData(RVN_CONN_CMDID_PROBLEM, n.dwInfoSize, n.lpByte);
                handled = 1;
            }
            break;
        default:
            break;
        }
    }
    return handled;
}

void CRVNPfwPlayCtl::PlayCmdToModules(uint32_t nCmdId, uint32_t dwParam)
{
    for (size_t i = 0; i < m_CompSinkArray.GetCount(); ++i) {
        if (Sink(i)->pPlayCCCtl)
            Sink(i)->pPlayCCCtl->HandlePlayCmd(nCmdId, dwParam);
    }
}

uint32_t CRVNPfwPlayCtl::OnHandlePlayCmd(uint32_t nCmdId, uintptr_t dwCmdParam, RVNBOOL& bHandled)
{
    bHandled = 1;
    switch (nCmdId) {
    case RVN_PLAY_CMDID_SETVOLUME:
        ControlVolume(dwCmdParam);
        break;
    case RVN_PLAY_CMDID_GETVOLUME:
        GetVolume(dwCmdParam);
        break;
    case RVN_PLAY_CMDID_GETMUTE:
        GetMute(dwCmdParam);
        break;
    case RVN_PLAY_CMDID_SHOWINFO:
    case RVN_PLAY_CMDID_SHOWAS:
    case RVN_PLAY_CMDID_SHOWPD:
        SetView(nCmdId, dwCmdParam);
        break;
    case RVN_PLAY_CMDID_EXITFSCN:
        ExitFullscreen(dwCmdParam);
        break;
    case RVN_PLAY_CMDID_GETTIME:
        if (m_pPseCtl)
            m_pPseCtl->GetCurrentPlayTime();
        break;
    default:
        // 1 to 7, 0 and 16 on: every module, then the engine, which acts
        // on 1 to 6 only.
        PlayCmdToModules(nCmdId, uint32_t(dwCmdParam));
        if (m_pPseCtl)
            m_pPseCtl->HandlePlayCmd(nCmdId, uint32_t(dwCmdParam));
        break;
    }
    return 0;
}

uint32_t CRVNPfwPlayCtl::OnHandleInitCmd(uint32_t, uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpCmdContent,
                                         RVNBOOL& bHandled)
{
    if (dwCmdSize != sizeof(tagRVNPSESessionInfo) || !lpCmdContent) {
        bHandled = 0;
        return 1;
    }
    if (!m_pPseCtl)
        return 1;
    // The engine is asked with the host's own record and flag; it copies what
    // it keeps. The source kept here is for opening the recording again.
    const tagRVNPSESessionInfo& info = *reinterpret_cast<const tagRVNPSESessionInfo*>(lpCmdContent);
    delete m_pSrcInfo;
    // The kept copy holds the flag as 0 or 1, while the engine gets it as it came. The former
    // source is already deleted at this point, so a request that the engine refuses still replaces
    // it.
    m_pSrcInfo = new (std::nothrow) CRVNSourceInfo(dwCmdParam ? 1 : 0, info);
    if (!m_pSrcInfo)
        return 1;
    if (m_pPseCtl->OnReqInitData(info, RVNBOOL(dwCmdParam)) != 0)
        return 1;
    m_bInited = 1;
    return 0;
}

uint32_t CRVNPfwPlayCtl::OnHandleEditCmd(uint32_t nCmdId, uintptr_t dwCmdParam, uint32_t dwCmdSize,
                                         uint8_t* lpCmdContent, RVNBOOL& bHandled)
{
    // Only saving insists on content. The other edit commands may come without it, and the engine
    // control then gets a null text.
    if (nCmdId == RVN_PLAY_EDITID_SAVE && (!lpCmdContent || dwCmdSize == 0)) {
        bHandled = 0;
        return 1;
    }
    if (!m_pPseCtl)
        return 1;
    // The content is a path of at most dwCmdSize bytes, terminated or not.
    std::string text;
    // The length is bounded by dwCmdSize because the content may lack a terminator, and the string
    // adds one for c_str. Five bytes holding "ab", a zero and two more bytes give "ab"; three
    // bytes "abc" with no zero give "abc". The string has to outlive the SendEditCmd call, which
    // gets a pointer into it.
    if (lpCmdContent)
        text.assign(reinterpret_cast<const char*>(lpCmdContent),
                    strnlen(reinterpret_cast<const char*>(lpCmdContent), dwCmdSize));
    m_pPseCtl->SendEditCmd(nCmdId, uint32_t(dwCmdParam), lpCmdContent ? text.c_str() : nullptr);
    return 0;
}

uint32_t CRVNPfwPlayCtl::SendCtlInfo(const uint32_t* pTypes, size_t nTypes, bool bFirstOnly, uint32_t dwCtlID,
                                     uintptr_t dwParam, uint32_t dwSize, uint8_t* lpInfo)
{
    // Walks the sinks in order of registration, not in the order of pTypes. With types {5, 20} and
    // bFirstOnly set, a module of type 20 registered before one of type 5 is the one that receives
    // the call. A matching record without a play face is skipped and does not count as the first,
    // so the search goes on to the next match. Zero means that nobody was reached, which the bool
    // wrappers turn into false.
    uint32_t sent = 0;
    for (size_t i = 0; i < m_CompSinkArray.GetCount(); ++i) {
        tagCCSinks* s = Sink(i);
        bool match = false;
        for (size_t t = 0; t < nTypes; ++t)
            match = match || s->dwSessionID == pTypes[t];
        if (!match || !s->pPlayCCCtl)
            continue;
        s->pPlayCCCtl->HandleCtlInfo(dwCtlID, dwParam, dwSize, lpInfo);
        ++sent;
        if (bFirstOnly)
            break;
    }
    return sent;
}

uint32_t CRVNPfwPlayCtl::OnHandleSetSessTime(uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpCmdContent,
                                             RVNBOOL& bHandled)
{
    // The parameter is itself the session type to address, so it serves as a list of one. Types
    // other than 4 and 5 have no session time to receive and are refused.
    uint32_t type = uint32_t(dwCmdParam);
    if (type != 4 && type != 5)
        return 1;
    if (lpCmdContent && dwCmdSize)
        SendCtlInfo(&type, 1, false, RVN_PFW_CC_INFO_SESSTIME, type, dwCmdSize, lpCmdContent);
    else if (!lpCmdContent)
        bHandled = 0;
    return 1;
}

uint32_t CRVNPfwPlayCtl::OnHandleSetSink(uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpCmdContent,
                                         RVNBOOL&)
{
    uint32_t count = uint32_t(dwCmdParam);
    // The records are read as they lie in memory, so the size must cover
    // count of them at their own size.
    if (!lpCmdContent || uint64_t(dwCmdSize) < uint64_t(count) * sizeof(tagCCSinks))
        return 1;
    const tagCCSinks* records = reinterpret_cast<const tagCCSinks*>(lpCmdContent);
    // Two lists come out of the same records: own copies with both faces for this class, and a
    // short form with just the session type and engine sink for the engine. They grow together, so
    // when an allocation fails the engine is told of exactly those sinks that were kept.
    std::vector<tagCCPSESinks> engine;
    engine.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        tagCCSinks* copy = new (std::nothrow) tagCCSinks(records[i]);
        if (!copy)
            break;
        // There is no check for a type that is already present. Registering type 5 twice keeps two
        // records, and both then get whatever is sent to all modules of that type.
        m_CompSinkArray.Add(copy, 1);
        engine.push_back({records[i].dwSessionID, records[i].pCCPSESink});
    }
    if (m_pPseCtl)
        m_pPseCtl->SetCCPSESink(uint32_t(engine.size()), engine.data());
    return 0;
}

uint32_t CRVNPfwPlayCtl::OnHandleClearSink(uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpCmdContent,
                                           RVNBOOL&)
{
    uint32_t count = uint32_t(dwCmdParam);
    if (!count || !dwCmdSize || !lpCmdContent || uint64_t(dwCmdSize) < uint64_t(count) * sizeof(tagCCSinks))
        return 0;
    const tagCCSinks* records = reinterpret_cast<const tagCCSinks*>(lpCmdContent);
    std::vector<tagCCPSESinks> engine;
    for (uint32_t i = 0; i < count; ++i) {
        // Each request record removes at most one kept record, the earliest of its type. With
        // types 5, 5 and 6 kept, a request naming 5 once leaves 5 and 6. The engine is given the
        // sink pointer from the kept record, not the one in the request, so a caller needs to fill
        // in only the session type. The entry is copied before the record is deleted.
        for (size_t k = 0; k < m_CompSinkArray.GetCount(); ++k) {
            tagCCSinks* kept = Sink(k);
            if (kept->dwSessionID != records[i].dwSessionID)
                continue;
            engine.push_back({kept->dwSessionID, kept->pCCPSESink});
            m_CompSinkArray.RemoveAt(k, 1);
            delete kept;
            break;
        }
    }
    // The engine hears of every unregister command, also of one that found
    // nothing to remove.
    if (m_pPseCtl)
        m_pPseCtl->ClearCCPSESink(uint32_t(engine.size()), engine.data());
    return 0;
}

uint32_t CRVNPfwPlayCtl::ClearAllPSESink()
{
    size_t count = m_CompSinkArray.GetCount();
    if (!count)
        return 0;
    // The engine gets its own list of all sinks and is told to let go of them before the records
    // are deleted. An empty list returns early, so a second call does not reach the engine, unlike
    // the unregister command.
    std::vector<tagCCPSESinks> engine;
    for (size_t i = 0; i < count; ++i)
        engine.push_back({Sink(i)->dwSessionID, Sink(i)->pCCPSESink});
    if (m_pPseCtl)
        m_pPseCtl->ClearCCPSESink(uint32_t(count), engine.data());
    for (size_t i = 0; i < count; ++i)
        delete Sink(i);
    m_CompSinkArray.RemoveAll();
    return 0;
}

bool CRVNPfwPlayCtl::ControlVolume(uintptr_t dwValue)
{
    return SendCtlInfo(kVolumeTypes, 4, false, RVN_PFW_CC_INFO_SETVOLUME, dwValue, 0, nullptr) > 0;
}

bool CRVNPfwPlayCtl::GetVolume(uintptr_t dwValue)
{
    // A query goes to one audio module only, so that a single module deals with the value in
    // dwValue. Setting the volume, in contrast, goes to every module of the four volume types.
    return SendCtlInfo(kAudioTypes, 2, true, RVN_PFW_CC_INFO_GETVOLUME, dwValue, 0, nullptr) > 0;
}

bool CRVNPfwPlayCtl::GetMute(uintptr_t dwValue)
{
    return SendCtlInfo(kAudioTypes, 2, true, RVN_PFW_CC_INFO_GETMUTE, dwValue, 0, nullptr) > 0;
}

bool CRVNPfwPlayCtl::SetView(uint32_t nCmdId, uintptr_t dwValue)
{
    // Any command other than the first two maps to SHOWPD; OnHandlePlayCmd calls this with just
    // the three view commands.
    uint32_t id = nCmdId == RVN_PLAY_CMDID_SHOWINFO ? RVN_PFW_CC_INFO_SHOWINFO
                  : nCmdId == RVN_PLAY_CMDID_SHOWAS ? RVN_PFW_CC_INFO_SHOWAS
                                                    : RVN_PFW_CC_INFO_SHOWPD;
    return SendCtlInfo(kDocTypes, 1, true, id, dwValue, 0, nullptr) > 0;
}

bool CRVNPfwPlayCtl::ExitFullscreen(uintptr_t dwValue)
{
    return SendCtlInfo(kASTypes, 1, true, RVN_PFW_CC_INFO_EXITSCN, dwValue, 0, nullptr) > 0;
}

bool CRVNPfwPlayCtl::SetBufferStatus(uint32_t dwPercent)
{
    return SendCtlInfo(kDocTypes, 1, true, RVN_PFW_CC_INFO_BUFFERING, dwPercent, 0, nullptr) > 0;
}

bool CRVNPfwPlayCtl::SetPDView2SVS(uint32_t dwValue, uint8_t* lpInfo)
{
    if (!lpInfo)
        return false;
    return SendCtlInfo(kSVSTypes, 1, true, RVN_PFW_CC_INFO_PD_VIEW, dwValue, 8, lpInfo) > 0;
}

bool CRVNPfwPlayCtl::OnHandleInitData(uint32_t dwClass, uint32_t dwCode, uint32_t dwSize, uint8_t* lpData)
{
    // Zero stands for "no translation": data of an unknown class or code is dropped without
    // reaching the UI control, and the result is true either way. A new kind of engine data needs
    // a case here before the interface can see it.
    uint32_t sub = 0;
    if (dwClass == APPSVR_PROTOCOLTYPE_RVN2_CONF) {
        switch (dwCode) {
        case RVN_PFW_PSE_INIT_DATA_TYPE_SESSACT: sub = RVN_CONN_CMDID_SESSIONACT; break;
        case RVN_PFW_PSE_INIT_DATA_TYPE_TOC: sub = RVN_CONN_CMDID_TOCCONTENT; break;
        case RVN_PFW_PSE_INIT_DATA_TYPE_MEETING: sub = RVN_CONN_CMDID_CONFINFO; break;
        case RVN_PFW_PSE_INIT_DATA_TYPE_USERLIST: sub = RVN_CONN_CMDID_USERLIST; break;
        case RVN_PFW_PSE_INIT_DATA_TYPE_ROSTERCHG: sub = RVN_CONN_CMDID_ROSTERCHG; break;
        case RVN_PFW_PSE_INIT_DATA_TYPE_PAUSE: sub = RVN_CONN_CMDID_PAUSEINFO; break;
        case RVN_PFW_PSE_INIT_DATA_TYPE_RECORD_VERSION: sub = RVN_CONN_CMDID_RECVER; break;
        case RVN_PFW_PSE_INIT_DATA_TYPE_PROBLEM: sub = RVN_CONN_CMDID_PROBLEM; break;
        default: break;
        }
    } else if (dwClass == APPSVR_PROTOCOLTYPE_RVN2_OPTION && dwCode == RVN_PFW_PSE_INIT_DATA_TYPE_OPTION) {
        sub = RVN_CONN_CMDID_OPTIONINFO;
    }
    if (sub && m_pUICtl)
        m_pUICtl->SetInitData(sub, dwSize, lpData);
    return true;
}

void CRVNPfwPlayCtl::SetDataStatus(uint32_t dwState, uint32_t dwPercent)
{
    if (m_pUICtl)
        m_pUICtl->SetDataStatus(CRVNPfwUICtl::MapDataState(dwState), dwPercent);
    // Buffering progress is also sent to the document module, with the raw percentage. This does
    // not depend on the UI control being present.
    if (dwState == RVN_PFW_PSE_DATA_STATE_BUFFING)
        SetBufferStatus(dwPercent);
}

void CRVNPfwPlayCtl::SetPlayTime(uint32_t dwTime)
{
    if (m_pUICtl)
        m_pUICtl->SetPlayTime(dwTime);
}

void CRVNPfwPlayCtl::SetConnectState(uint32_t dwState)
{
    if (!m_pUICtl)
        return;
    // A failed connection first cancels the pending init data request at the engine, and only then
    // does the interface learn of the failure. Without a UI control neither step happens.
    if (dwState == RVN_PFW_PSE_CONN_STATE_FAIL && m_pPseCtl)
        m_pPseCtl->CancelInitData(0);
    m_pUICtl->SetConnStatus(CRVNPfwUICtl::MapConnState(dwState));
}

void CRVNPfwPlayCtl::OnHttpProxyNotifaction(uint32_t dwFlag, const char* szMsg)
{
    if (m_pUICtl)
        m_pUICtl->OnProxyNotify(dwFlag, szMsg);
}

void CRVNPfwPlayCtl::SetProxyAddr(const char* lpszAddr, uint16_t wPort, uint32_t dwKind)
{
    if (m_pPseCtl)
        m_pPseCtl->SetProxyAddr(lpszAddr, wPort, dwKind);
}

void CRVNPfwPlayCtl::SetProxyUserPass(const char* lpszUser, const char* lpszPass)
{
    if (m_pPseCtl)
        m_pPseCtl->SetProxyUserPass(lpszUser, lpszPass);
}

void CRVNPfwPlayCtl::SetBrowserType(uint32_t dwType)
{
    if (m_pPseCtl)
        m_pPseCtl->SetBrowserType(dwType);
}
