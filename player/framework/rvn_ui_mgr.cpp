// The user-interface manager.
#include "player/framework/rvn_ui_mgr.h"

#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvnpfwlog.h"

// Passes commands both ways between the main window object and the UI control: OnHandleCommand
// hands the framework's commands to the window, and OnUICommand rearranges a window request into
// the control's argument order. Init gives the window this object as its command target. SetUICtl
// has to supply the control before the window's requests can get through; until then OnUICommand
// answers 1.
CRVNUIMgr::CRVNUIMgr() : m_pMainFrm(RVNCreateMainFrame()) {}

CRVNUIMgr::CRVNUIMgr(IRVNMainFrame* pMainFrm) : m_pMainFrm(pMainFrm) {}

CRVNUIMgr::~CRVNUIMgr()
{
    Term();
}

bool CRVNUIMgr::Term()
{
    // Deleting null does nothing, so the destructor can run this again after an explicit Term. The
    // control is only borrowed and is left alone.
    delete m_pMainFrm;
    m_pMainFrm = nullptr;
    RVNPFWLOG("CRVNUIMgr::Term");
    return true;
}

RVNBOOL CRVNUIMgr::Init(uint32_t)
{
    if (!m_pMainFrm)
        return 0;
    return m_pMainFrm->LoadFrame(this);
}

uint32_t CRVNUIMgr::OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t dwCmdParam, uint32_t dwCmdSize,
                                    uint8_t* lpCmdContent, RVNBOOL& bHandled)
{
    if (!m_pMainFrm)
        return 1;
    return m_pMainFrm->OnHandleCommand(nCmdType, nCmdId, dwCmdParam, dwCmdSize, lpCmdContent, bHandled);
}

uint32_t CRVNUIMgr::OnUICommand(uint32_t nCmdType, uintptr_t wCmdParam, uintptr_t lCmdParam, uint8_t* lpCmdContent)
{
    if (!m_pPfwCtl)
        return 1;
    RVNBOOL bHandled = 0;
    uint32_t size = uint32_t(lCmdParam);
    switch (nCmdType) {
    case RVN_UI_PLAY_CMDTYPE_INITDATA:
        if (!lpCmdContent)
            return 1;
        // The content is taken as one tagRVNPSESessionInfo whatever lCmdParam says, so the buffer
        // must be at least that large.
        return m_pPfwCtl->OnHandleCommand(nCmdType, 1, wCmdParam, sizeof(tagRVNPSESessionInfo), lpCmdContent, bHandled);
    case RVN_UI_PLAY_CMDTYPE_PLAYCTL:
        return m_pPfwCtl->OnHandleCommand(nCmdType, wCmdParam, lCmdParam, 0, nullptr, bHandled);
    case RVN_UI_PLAY_CMDTYPE_SETSINK:
    case RVN_UI_PLAY_CMDTYPE_CLEARSINK:
    case RVN_UI_PLAY_CMDTYPE_SESSTIME:
        return m_pPfwCtl->OnHandleCommand(nCmdType, 0, wCmdParam, size, lpCmdContent, bHandled);
    case RVN_UI_PLAY_CMDTYPE_EDIT:
        // The edit id travels as the command id, and lCmdParam gives the content's size.
        return m_pPfwCtl->OnHandleCommand(nCmdType, wCmdParam, wCmdParam == RVN_PLAY_EDITID_REMOVE_AUDIO ? 1 : 0,
                                          size, lpCmdContent, bHandled);
    case RVN_UI_PLAY_WNDTYPE_EXIT:
        // The parameter: the run's outcome, an RVN_PFW_STATUS_*.
        return m_pPfwCtl->OnHandleCommand(nCmdType, wCmdParam, 0, 0, nullptr, bHandled);
    case RVN_UI_PLAY_WNDTYPE_PROXY:
        return m_pPfwCtl->OnHandleCommand(nCmdType, wCmdParam, lCmdParam, 0, nullptr, bHandled);
    default:
        return 1;
    }
}
