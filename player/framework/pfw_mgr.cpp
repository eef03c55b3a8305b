// The framework manager.
#include "player/framework/pfw_mgr.h"

#include <new>

#include "player/framework/pfw_play_ctl.h"
#include "player/framework/pfw_pse_ctl.h"
#include "player/framework/pfw_ui_ctl.h"
#include "player/framework/rvn_pfw_command.h"
#include "player/framework/rvn_ui_mgr.h"
#include "player/framework/rvnpfwlog.h"

// Builds the player's three controls, links them to each other and tears them down, and passes the
// host's settings on to whichever control exists. Initialize has to succeed before Run, which
// creates the window and then gives the UI control its play control and engine faces. Errors
// collect in one stored code, which also decides the result of Initialize. The derived class adds
// the user interface object and reports status and exit to the host through a callback.
CRVNPfwMgr::CRVNPfwMgr() = default;

CRVNPfwMgr::~CRVNPfwMgr()
{
    Cleanup();
}

void CRVNPfwMgr::Cleanup()
{
    // The UI control was built on the play control's pointer, so it goes first, and the play
    // control drops its link to it before its own deletion. Nulling each pointer lets this run
    // twice, as it does when the derived destructor has already called it before the base one.
    delete m_pUICtl;
    m_pUICtl = nullptr;
    if (m_pPlayCtl)
        m_pPlayCtl->SetUICtl(nullptr);
    delete m_pPlayCtl;
    m_pPlayCtl = nullptr;
    delete m_pPseCtl;
    m_pPseCtl = nullptr;
}

uint32_t CRVNPfwMgr::Initialize(IRVNCommand* pUIMgr)
{
    if (!m_pPseCtl) {
        m_pPseCtl = new (std::nothrow) CRVNPfwPseCtl(this);
        if (!m_pPseCtl)
            return 1;
        m_pPseCtl->Initialize();
    }
    if (!m_pPlayCtl) {
        m_pPlayCtl = new (std::nothrow) CRVNPfwPlayCtl(this);
        if (!m_pPlayCtl)
            return 1;
    }
    m_pPlayCtl->SetPseCtl(m_pPseCtl);
    m_pPseCtl->SetPlayCtl(m_pPlayCtl);
    m_pPlayCtl->Initialize();
    if (!m_pUICtl) {
        m_pUICtl = new (std::nothrow) CRVNPfwUICtl(this, m_pPlayCtl);
        if (!m_pUICtl)
            return 1;
    }
    m_pUICtl->SetUIMgr(pUIMgr);
    m_pPlayCtl->SetUICtl(m_pUICtl);
    if (m_pUICtl->Initialize() == 1)
        return 1;
    // On the first call an engine load error is raised before the UI control exists, so
    // SetErrorCode could only store it. It is shown here, and a nonzero code makes the result 1
    // even though all controls were built.
    m_pUICtl->ShowErrorID(m_dwErrorID);
    return m_dwErrorID ? 1 : 0;
}

uint32_t CRVNPfwMgr::Run()
{
    if (!m_pUICtl || m_pUICtl->CreateUI(m_dwRunMode) != 0 || !m_pPseCtl || !m_pPlayCtl)
        return 1;
    m_pUICtl->SetInterface(m_pPlayCtl, m_pPseCtl->GetCCPSEHandle());
    return 0;
}

uint32_t CRVNPfwMgr::OpenURL(int32_t nRunMode, int32_t nUrlMode, tagRVNPSESessionInfo& info)
{
    m_dwRunMode = uint32_t(nRunMode);
    m_dwUrlMode = uint32_t(nUrlMode);
    if (!m_pUICtl)
        return 1;
    return m_pUICtl->SetFileName(nUrlMode, sizeof(info), &info);
}

uint32_t CRVNPfwMgr::AdditionInfo(CRVNAdditionParams& params, TRVString reserved, uint32_t dwReserved2)
{
    if (!m_pUICtl)
        return 1;
    return m_pUICtl->SetAdditionInfo(params, reserved, dwReserved2);
}

void CRVNPfwMgr::SetProxyAddr(const char* lpszAddr, uint16_t wPort, uint32_t dwKind)
{
    if (m_pPlayCtl)
        m_pPlayCtl->SetProxyAddr(lpszAddr, wPort, dwKind);
}

void CRVNPfwMgr::SetBrowserType(uint32_t dwType)
{
    if (m_pPlayCtl)
        m_pPlayCtl->SetBrowserType(dwType);
}

void CRVNPfwMgr::SetErrorCode(uint32_t dwErrorID)
{
    m_dwErrorID = dwErrorID;
    if (m_pUICtl)
        m_pUICtl->ShowErrorID(dwErrorID);
}

void CRVNPfwMgr::ClickButton()
{
    if (m_pUICtl)
        m_pUICtl->ActivateWindow();
}

CRVNPfwMgrUnix::~CRVNPfwMgrUnix()
{
    // The user interface goes first: its window still talks to the controls.
    delete m_pUIMgr;
    m_pUIMgr = nullptr;
    Cleanup();
}

bool CRVNPfwMgrUnix::OnCreate()
{
    m_pUIMgr = new (std::nothrow) CRVNUIMgr();
    if (!m_pUIMgr || Initialize(m_pUIMgr) == 1) {
        OnHandleExit();
        return false;
    }
    m_pUIMgr->SetUICtl(m_pUICtl);
    if (Run() == 1) {
        OnHandleExit();
        return false;
    }
    return true;
}

void CRVNPfwMgrUnix::OnHandleExit()
{
    // The engine is told to drop the modules' sinks before the host hears of the exit.
    if (m_pPlayCtl)
        m_pPlayCtl->ClearAllPSESink();
    if (m_dwRunStatus != RVN_PFW_STATUS_OK)
        NotifyContainer(RVN_PFW_NOTIFY_STATUS, m_dwRunStatus);
    NotifyContainer(RVN_PFW_NOTIFY_EXIT, 0);
}

void CRVNPfwMgrUnix::NotifyContainer(uint32_t dwCode, uintptr_t param)
{
    if (m_pfCCNotify)
        m_pfCCNotify(dwCode, param, m_pContainer);
}
