// The engine control.
#include "player/framework/pfw_pse_ctl.h"

#include "player/framework/pfw_mgr.h"
#include "player/framework/pfw_play_ctl.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvnpfwlog.h"

namespace {

// Loads the engine library, binds its two interfaces and then works as a relay in both directions.
// Initialize loads first and binds second, and a failure of either leaves an error code with the
// manager and a text in the string kept here, which is shared by the whole process. After binding,
// calls from the play control go to the engine's play interface, and the engine's callbacks go to
// the play control or, for errors, to the manager. Calls made while one side is absent are dropped
// or answered with a default value.
std::string& PseLoadError()
{
    static std::string s_error;
    return s_error;
}

}  // namespace

const std::string& RVNPseLoadError()
{
    return PseLoadError();
}

CRVNPfwPseCtl::CRVNPfwPseCtl(CRVNPfwMgr* pPfwMgr) : m_pPfwMgr(pPfwMgr) {}

CRVNPfwPseCtl::~CRVNPfwPseCtl()
{
    UnInitialize();
}

uint32_t CRVNPfwPseCtl::Initialize()
{
    uint32_t error = 0;
    if (!InsertPSE()) {
        RVNLog("RVN_PFW", 2, "RVN_PFW: PFW MODULE ERROR: Load rvnpse.dll fail\n");
        RVNPFWLOG("CRVNPfwPseCtl::Initialize, cannot load %s", RVN_PSE_LIBRARY);
        PseLoadError() = m_container.GetInsertError();
        error = RVN_ERROR_CODE_LOADPSE;
    } else if (!InitPSEHandle()) {
        RVNLog("RVN_PFW", 2, "RVN_PFW: PFW MODULE ERROR: Init rvnpse.dll Fail\n");
        RVNPFWLOG("CRVNPfwPseCtl::Initialize, cannot bind %s", RVN_PSE_LIBRARY);
        PseLoadError() = "does not offer the engine's entry points";
        error = RVN_ERROR_CODE_INITPSE;
    }
    // The text describes the latest attempt only, so a success wipes what an earlier failure left
    // behind.
    if (!error)
        PseLoadError().clear();
    // The manager ignores the return value when it builds the player, so this stored code is what
    // makes its own Initialize fail later.
    if (error && m_pPfwMgr)
        m_pPfwMgr->SetErrorCode(error);
    return error;
}

bool CRVNPfwPseCtl::InsertPSE()
{
    return m_container.InsertObject(0, 0, RVN_PSE_LIBRARY);
}

bool CRVNPfwPseCtl::InitPSEHandle()
{
    void* handle = m_container.GetComponentHandle();
    if (!handle)
        return false;
    auto setInterface = reinterpret_cast<RVNSetPSEInterfaceProc>(m_container.GetProcessAddress("RVNSetPSEInterface"));
    if (!setInterface) {
        RVNLog("RVN_PFW", 2, "RVN_PFW: False PSE dll");
        return false;
    }
    IRVNPlayPSECtl* play = nullptr;
    IRVNCCPSECtl* cc = nullptr;
    // The library gets this object as the receiver of its callbacks and hands back its two faces.
    // Both must be present along with a zero result; otherwise nothing is stored, and the relay
    // methods keep treating the engine as absent.
    if (setInterface(handle, this, &play, &cc) != 0 || !play || !cc) {
        RVNLog("RVN_PFW", 2, "RVN_PFW: Set PSE failed");
        return false;
    }
    SetPSEInterface(play, cc);
    return true;
}

void CRVNPfwPseCtl::UnInitialize()
{
    // Both faces come from the loaded library, so they are forgotten before the container removes
    // it. Later calls then find null and take their defaults.
    m_pPlayPseMgr = nullptr;
    m_pCCPseMgr = nullptr;
    m_container.RemoveObject();
}

void CRVNPfwPseCtl::SetDataStatus(uint32_t dwDataState, uint32_t dwPercent)
{
    if (m_pPlayCtl)
        m_pPlayCtl->SetDataStatus(dwDataState, dwPercent);
}

void CRVNPfwPseCtl::SetPlayTime(uint32_t dwCurPlaytime)
{
    if (m_pPlayCtl)
        m_pPlayCtl->SetPlayTime(dwCurPlaytime);
}

void CRVNPfwPseCtl::SetConnectState(uint32_t dwConnState)
{
    if (m_pPlayCtl)
        m_pPlayCtl->SetConnectState(dwConnState);
}

RVNBOOL CRVNPfwPseCtl::SetInitData(uint32_t dwSessionType, uint32_t dwDataType, uint32_t dwDataSize, uint8_t* lpData)
{
    if (m_pPlayCtl)
        m_pPlayCtl->OnHandleInitData(dwSessionType, dwDataType, dwDataSize, lpData);
    return 1;
}

void CRVNPfwPseCtl::OnHttpProxyNotifaction(uint32_t dwFlag, const char* szMsg)
{
    if (m_pPlayCtl)
        m_pPlayCtl->OnHttpProxyNotifaction(dwFlag, szMsg);
}

void CRVNPfwPseCtl::SetPSEErrorCode(uint32_t dwErrorCode)
{
    if (m_pPfwMgr)
        m_pPfwMgr->SetErrorCode(dwErrorCode);
}

uint32_t CRVNPfwPseCtl::SendEditCmd(uint32_t nCmdId, uint32_t dwParam, const char* lpszText)
{
    // Edit ids are shifted into the engine's numbering by adding a base, which holds only for the
    // range from save to remove audio. Ids outside it are dropped, and the result is 0 all the
    // same.
    if (m_pPlayPseMgr && nCmdId >= RVN_PLAY_EDITID_SAVE && nCmdId <= RVN_PLAY_EDITID_REMOVE_AUDIO)
        m_pPlayPseMgr->SendEditCmd(RVN_PFW_PSE_EDIT_BASE + nCmdId, dwParam, lpszText);
    return 0;
}

uint32_t CRVNPfwPseCtl::OnReqInitData(const tagRVNPSESessionInfo& info, RVNBOOL bLocal)
{
    // With no engine bound the answer is 1, which the play control reports as a failed open. The
    // sink and proxy calls below stay silent in the same situation.
    return m_pPlayPseMgr ? m_pPlayPseMgr->RequestInitData(info, bLocal) : 1;
}

uint32_t CRVNPfwPseCtl::CancelInitData(uint32_t dwReason)
{
    return m_pPlayPseMgr ? m_pPlayPseMgr->CancelInitData(dwReason) : 1;
}

uint32_t CRVNPfwPseCtl::SetCCPSESink(uint32_t dwCount, tagCCPSESinks* pSinks)
{
    if (m_pPlayPseMgr)
        m_pPlayPseMgr->SetCCPSESink(dwCount, pSinks);
    return 0;
}

uint32_t CRVNPfwPseCtl::ClearCCPSESink(uint32_t dwCount, tagCCPSESinks* pSinks)
{
    if (m_pPlayPseMgr)
        m_pPlayPseMgr->ClearCCPSESink(dwCount, pSinks);
    return 0;
}

uint32_t CRVNPfwPseCtl::HandlePlayCmd(uint32_t nCmdId, uint32_t dwTime)
{
    // The play control forwards every command it has no case for, including ones meant for modules
    // alone. This range check keeps those from the engine: command 7, for example, reaches the
    // modules but stops here.
    if (m_pPlayPseMgr && nCmdId >= RVN_PLAY_CMDID_PLAY && nCmdId <= RVN_PLAY_CMDID_CLEAR)
        m_pPlayPseMgr->HandlePlayCmd(RVN_PFW_PSE_CMD_BASE + nCmdId, dwTime);
    return 0;
}

uint32_t CRVNPfwPseCtl::GetCurrentPlayTime()
{
    // Zero is also the answer when no engine is bound, so it does not by itself mean the start of
    // the recording.
    return m_pPlayPseMgr ? m_pPlayPseMgr->GetCurrentPlayTime() : 0;
}

void CRVNPfwPseCtl::SetProxyAddr(const char* lpszAddr, uint16_t wPort, uint32_t dwKind)
{
    if (m_pPlayPseMgr)
        m_pPlayPseMgr->SetProxyAddr(lpszAddr, wPort, dwKind);
}

void CRVNPfwPseCtl::SetProxyUserPass(const char* lpszUser, const char* lpszPass)
{
    if (m_pPlayPseMgr)
        m_pPlayPseMgr->SetProxyUserPass(lpszUser, lpszPass);
}

void CRVNPfwPseCtl::SetBrowserType(uint32_t dwType)
{
    if (m_pPlayPseMgr)
        m_pPlayPseMgr->SetBrowserType(dwType);
}
