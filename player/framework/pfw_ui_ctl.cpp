// The UI control.
#include "player/framework/pfw_ui_ctl.h"

#include <cstring>

#include "platform/trvbase/TRVStream.h"
#include "player/framework/pfw_mgr.h"
#include "player/framework/pfw_play_ctl.h"
#include "player/framework/rvn_addition_params.h"
#include "player/framework/rvn_pfw_command.h"

// Carries commands both ways between the framework and the user interface manager. Incoming ones
// reach OnHandleCommand, which chooses a call on the play control or the manager by command type.
// Outgoing ones are packed by small methods into an id, a parameter and a byte block, and go
// through Send. The play control, the manager and the object given to SetUIMgr are plain pointers
// that this class does not delete, so they must outlive their use here.
CRVNPfwUICtl::CRVNPfwUICtl(CRVNPfwMgr* pPfwMgr, CRVNPfwPlayCtl* pPlayCtl) : m_pPfwMgr(pPfwMgr), m_pPlayCtl(pPlayCtl)
{
}

// Turns an engine data state into its offset from the base. Both ends of the range are included,
// and a state outside it becomes 0 instead of wrapping round in the unsigned subtraction.
uint32_t CRVNPfwUICtl::MapDataState(uint32_t dwState)
{
    return dwState >= RVN_PFW_PSE_DATA_STATE_INIT && dwState <= RVN_PFW_PSE_DATA_STATE_UPDATE
               ? dwState - RVN_PFW_PSE_DATA_STATE_BASE
               : 0;
}

uint32_t CRVNPfwUICtl::MapConnState(uint32_t dwState)
{
    return dwState >= RVN_PFW_PSE_CONN_STATE_INIT && dwState <= RVN_PFW_PSE_CONN_STATE_FAIL
               ? dwState - RVN_PFW_PSE_CONN_STATE_BASE
               : 0;
}

// Does not set bHandled itself; where it is passed on, the play control may. Without a play
// control every command returns 0, the exit command included.
uint32_t CRVNPfwUICtl::OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t dwCmdParam, uint32_t dwCmdSize,
                                       uint8_t* lpCmdContent, RVNBOOL& bHandled)
{
    if (!m_pPlayCtl)
        return 0;
    switch (nCmdType) {
    case RVN_UI_PLAY_CMDTYPE_INITDATA:
        return m_pPlayCtl->OnHandleInitCmd(uint32_t(nCmdId), dwCmdParam, dwCmdSize, lpCmdContent, bHandled);
    case RVN_UI_PLAY_CMDTYPE_PLAYCTL:
        return m_pPlayCtl->OnHandlePlayCmd(uint32_t(nCmdId), dwCmdParam, bHandled);
    case RVN_UI_PLAY_CMDTYPE_SETSINK:
        return m_pPlayCtl->OnHandleSetSink(dwCmdParam, dwCmdSize, lpCmdContent, bHandled);
    case RVN_UI_PLAY_CMDTYPE_CLEARSINK:
        // A zero parameter means all sinks, and in that case bHandled is not passed on.
        if (dwCmdParam == 0)
            return m_pPlayCtl->ClearAllPSESink();
        return m_pPlayCtl->OnHandleClearSink(dwCmdParam, dwCmdSize, lpCmdContent, bHandled);
    case RVN_UI_PLAY_CMDTYPE_EDIT:
        return m_pPlayCtl->OnHandleEditCmd(uint32_t(nCmdId), dwCmdParam, dwCmdSize, lpCmdContent, bHandled);
    case RVN_UI_PLAY_CMDTYPE_SESSTIME:
        return m_pPlayCtl->OnHandleSetSessTime(dwCmdParam, dwCmdSize, lpCmdContent, bHandled);
    case RVN_UI_PLAY_WNDTYPE_EXIT:
        if (m_pPfwMgr) {
            // The parameter carries the run's outcome.
            if (nCmdId != RVN_PFW_STATUS_OK)
                m_pPfwMgr->SetRunStatus(uint32_t(nCmdId));
            // Comes after SetRunStatus, so the outcome is already on the manager when the exit is
            // handled. An OK outcome is not stored, which keeps a status set earlier.
            m_pPfwMgr->OnHandleExit();
        }
        return 0;
    case RVN_UI_PLAY_WNDTYPE_PROXY:
        // The id and the parameter are string pointers here, so they must stay uintptr_t:
        // narrowing them to 32 bits, as the other cases do with the id, would break them on a
        // 64-bit platform.
        m_pPlayCtl->SetProxyUserPass(reinterpret_cast<const char*>(nCmdId), reinterpret_cast<const char*>(dwCmdParam));
        return 0;
    default:
        return 0;
    }
}

// Returns the user interface's own result, or 1 when none is set. Its bHandled answer is dropped,
// so callers cannot tell an ignored command from a handled one.
uint32_t CRVNPfwUICtl::Send(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t dwCmdParam, uint32_t dwCmdSize,
                            uint8_t* lpContent)
{
    if (!m_pUIMgr)
        return 1;
    RVNBOOL bHandled = 0;
    return m_pUIMgr->OnHandleCommand(nCmdType, nCmdId, dwCmdParam, dwCmdSize, lpContent, bHandled);
}

uint32_t CRVNPfwUICtl::CreateUI(uint32_t dwRunMode)
{
    if (!m_pUIMgr)
        return 1;
    // Init reports success as nonzero, while the methods here report it as 0.
    return m_pUIMgr->Init(dwRunMode) ? 0 : 1;
}

uint32_t CRVNPfwUICtl::SetInterface(IRVNPlayCCSink* pPlaySink, IRVNCCPSECtl* pCCPSECtl)
{
    // Lives on the stack, so the receiver must take the two pointers out during the call and not
    // keep the address of the struct.
    tagUICtls ctls = {0, pCCPSECtl, pPlaySink};
    return Send(RVN_PLAY_UI_CMDTYPE_INIT_INTERFACE, 0, 0, sizeof(ctls), reinterpret_cast<uint8_t*>(&ctls));
}

uint32_t CRVNPfwUICtl::SetInitData(uint32_t nSubId, uint32_t dwSize, uint8_t* lpData)
{
    return Send(RVN_PLAY_UI_CMDTYPE_INIT_DATA, nSubId, 0, dwSize, lpData);
}

uint32_t CRVNPfwUICtl::SetConnStatus(uint32_t dwMapped)
{
    return Send(RVN_PLAY_UI_CMDTYPE_CONN_STATUS, dwMapped, 0, 0, nullptr);
}

uint32_t CRVNPfwUICtl::SetDataStatus(uint32_t dwMapped, uint32_t dwPercent)
{
    return Send(RVN_PLAY_UI_CMDTYPE_DATA_STATUS, dwMapped, dwPercent, 0, nullptr);
}

uint32_t CRVNPfwUICtl::SetPlayTime(uint32_t dwTime)
{
    return Send(RVN_PLAY_UI_CMDTYPE_TIME_DISP, 0, dwTime, 0, nullptr);
}

uint32_t CRVNPfwUICtl::SetFileName(RVNBOOL bLocal, uint32_t dwLen, tagRVNPSESessionInfo* pInfo)
{
    return Send(RVN_PLAY_UI_CMDTYPE_SET_NAME, 0, uintptr_t(bLocal), dwLen, reinterpret_cast<uint8_t*>(pInfo));
}

// The length leaves out the terminator: "abc" is sent as 3 bytes. A null and an empty message look
// the same to the receiver, a null pointer with length 0.
uint32_t CRVNPfwUICtl::OnProxyNotify(uint32_t dwFlag, const char* szMsg)
{
    uint32_t len = szMsg ? uint32_t(std::strlen(szMsg)) : 0;
    return Send(RVN_PLAY_UI_CMDTYPE_GET_ACTPASS, dwFlag, 0, len,
                len ? reinterpret_cast<uint8_t*>(const_cast<char*>(szMsg)) : nullptr);
}

uint32_t CRVNPfwUICtl::OnShowMeetingInfo(uint32_t dwShow)
{
    return Send(RVN_PLAY_UI_CMDTYPE_SHOWINFO, 0, dwShow, 0, nullptr);
}

uint32_t CRVNPfwUICtl::ShowErrorID(uint32_t dwErrorID)
{
    // No error means nothing to show, and this gives 0 even when there is no user interface.
    if (!dwErrorID)
        return 0;
    return Send(RVN_PLAY_UI_CMDTYPE_ERROR_ID, dwErrorID, 0, 0, nullptr);
}

uint32_t CRVNPfwUICtl::OnReturnTelTime(uint32_t dwCount, uint32_t dwSize, uint8_t* lpData)
{
    return Send(RVN_PLAY_UI_CMDTYPE_RET_SESSTIME, 0, dwCount, dwSize, lpData);
}

// The session id travels in the parameter that holds the count in OnReturnTelTime, so the receiver
// must go by the command type.
uint32_t CRVNPfwUICtl::OnReturnCCTime(uint32_t dwSessionID, uint32_t dwSize, uint8_t* lpData)
{
    return Send(RVN_PLAY_UI_CMDTYPE_CCRET_SESSTIME, 0, dwSessionID, dwSize, lpData);
}

uint32_t CRVNPfwUICtl::SetAdditionInfo(const CRVNAdditionParams& params, TRVString, uint32_t)
{
    // Send would give the same 1, but only after the parameters had been serialised for nothing.
    if (!m_pUIMgr)
        return 1;
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    params.SerializeTo(ds);
    TRVStreamBuffer* buffer = out.GetOutputStreamBuffer();
    if (!ds.IsOk() || !buffer || !buffer->GetBufferStart())
        return 1;
    // The bytes belong to the local stream and go with it, so the receiver has to read or copy
    // them before it returns.
    return Send(RVN_PLAY_UI_CMDTYPE_URLINFO, 0, 0, uint32_t(buffer->GetBufferSize()),
                const_cast<uint8_t*>(buffer->GetBufferStart()));
}

uint32_t CRVNPfwUICtl::ActivateWindow()
{
    return Send(RVN_PLAY_UI_WNDTYPE_ACTIVATE, 0, 0, 0, nullptr);
}
