// The framework manager: builds the player (engine, play and UI controls,
// the user interface), opens recordings, carries the error code and the
// exit notice to the host.
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVString.h"
#include "player/framework/rvn_pfw_interface.h"

class CRVNPfwPlayCtl;
class CRVNPfwUICtl;
class CRVNPfwPseCtl;
class CRVNAdditionParams;
class CRVNUIMgr;

enum {
    RVN_PFW_URLMODE_REMOTE = 0,
    RVN_PFW_URLMODE_LOCAL = 1,
};

class CRVNPfwMgr {
public:
    CRVNPfwMgr();
    virtual ~CRVNPfwMgr();
    CRVNPfwMgr(const CRVNPfwMgr&) = delete;
    CRVNPfwMgr& operator=(const CRVNPfwMgr&) = delete;

    uint32_t Initialize(IRVNCommand* pUIMgr);
    uint32_t Run();
    uint32_t UnInitialize() { return 0; }
    void Cleanup();

    uint32_t OpenURL(int32_t nRunMode, int32_t nUrlMode, tagRVNPSESessionInfo& info);
    uint32_t AdditionInfo(CRVNAdditionParams& params, TRVString reserved, uint32_t dwReserved2);
    void SetProxyAddr(const char* lpszAddr, uint16_t wPort, uint32_t dwKind);
    void SetBrowserType(uint32_t dwType);
    void SetErrorCode(uint32_t dwErrorID);
    uint32_t GetErrorCode() const { return m_dwErrorID; }
    void SetRunMode(uint32_t dwRunMode) { m_dwRunMode = dwRunMode; }
    uint32_t GetRunMode() const { return m_dwRunMode; }
    uint32_t GetUrlMode() const { return m_dwUrlMode; }
    void ClickButton();
    // The run's outcome (RVN_PFW_STATUS_*) that the exit notice is preceded
    // by when it is not a success.
    void SetRunStatus(uint32_t dwStatus) { m_dwRunStatus = dwStatus; }
    uint32_t GetRunStatus() const { return m_dwRunStatus; }
    virtual void OnHandleExit() {}

    CRVNPfwPlayCtl* GetPlayCtl() const { return m_pPlayCtl; }
    CRVNPfwUICtl* GetUICtl() const { return m_pUICtl; }
    CRVNPfwPseCtl* GetPseCtl() const { return m_pPseCtl; }

protected:
    uint32_t m_dwRunMode = 1;
    uint32_t m_dwUrlMode = RVN_PFW_URLMODE_LOCAL;
    uint32_t m_dwErrorID = 0;
    uint32_t m_dwRunStatus = RVN_PFW_STATUS_OK;
    CRVNPfwPlayCtl* m_pPlayCtl = nullptr;
    CRVNPfwUICtl* m_pUICtl = nullptr;
    CRVNPfwPseCtl* m_pPseCtl = nullptr;
};

// The manager of this host program kind: it owns the user interface and
// sends the host its notices.
class CRVNPfwMgrUnix : public CRVNPfwMgr {
public:
    CRVNPfwMgrUnix() = default;
    ~CRVNPfwMgrUnix() override;

    // Builds the player; on failure the host has been sent the exit notice.
    bool OnCreate();
    void OnDestroy() {}
    void OnHandleExit() override;
    void NotifyContainer(uint32_t dwCode, uintptr_t param);
    void SetContainer(OnCCNotifyContainer pfNotify, void* pContainer)
    {
        m_pfCCNotify = pfNotify;
        m_pContainer = pContainer;
    }
    CRVNUIMgr* GetUIMgr() const { return m_pUIMgr; }

private:
    CRVNUIMgr* m_pUIMgr = nullptr;
    OnCCNotifyContainer m_pfCCNotify = nullptr;
    void* m_pContainer = nullptr;
};
