// The play control: keeps the registered modules' faces, turns the user
// interface's play commands into engine and module calls, receives module
// notices and routes the engine's status and init data.
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVPtrArr.h"
#include "player/framework/pfw_source_info.h"
#include "player/framework/rvn_pfw_interface.h"

class CRVNPfwMgr;
class CRVNPfwPseCtl;
class CRVNPfwUICtl;

class CRVNPfwPlayCtl : public IRVNPlayCCSink {
public:
    explicit CRVNPfwPlayCtl(CRVNPfwMgr* pPfwMgr);
    ~CRVNPfwPlayCtl() override;
    CRVNPfwPlayCtl(const CRVNPfwPlayCtl&) = delete;
    CRVNPfwPlayCtl& operator=(const CRVNPfwPlayCtl&) = delete;

    uint32_t Initialize() { return 0; }
    void SetPseCtl(CRVNPfwPseCtl* p) { m_pPseCtl = p; }
    void SetUICtl(CRVNPfwUICtl* p) { m_pUICtl = p; }
    CRVNPfwPseCtl* GetPseCtl() const { return m_pPseCtl; }
    CRVNPfwMgr* GetPfwMgr() const { return m_pPfwMgr; }
    const CRVNSourceInfo* GetSourceInfo() const { return m_pSrcInfo; }
    uint32_t GetSinkCount() const { return uint32_t(m_CompSinkArray.GetCount()); }

    // IRVNPlayCCSink: stops at the first notice that is not version 100 of
    // 24 bytes; true when it handled a notice of type 1, 2, 3 or 20.
    RVNBOOL NotifyInfo(uint32_t dwNotifyNum, const tagCCNotifyInfo* lpNotifyInfo) override;

    // Commands of the user interface.
    uint32_t OnHandlePlayCmd(uint32_t nCmdId, uintptr_t dwCmdParam, RVNBOOL& bHandled);
    uint32_t OnHandleInitCmd(uint32_t nCmdId, uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpCmdContent,
                             RVNBOOL& bHandled);
    uint32_t OnHandleEditCmd(uint32_t nCmdId, uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpCmdContent,
                             RVNBOOL& bHandled);
    uint32_t OnHandleSetSessTime(uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpCmdContent, RVNBOOL& bHandled);
    uint32_t OnHandleSetSink(uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpCmdContent, RVNBOOL& bHandled);
    uint32_t OnHandleClearSink(uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpCmdContent, RVNBOOL& bHandled);
    uint32_t ClearAllPSESink();

    // Control information to modules; true when a module received it.
    bool ControlVolume(uintptr_t dwValue);
    bool GetVolume(uintptr_t dwValue);
    bool GetMute(uintptr_t dwValue);
    bool SetView(uint32_t nCmdId, uintptr_t dwValue);
    bool ExitFullscreen(uintptr_t dwValue);
    bool SetBufferStatus(uint32_t dwPercent);
    bool SetPDView2SVS(uint32_t dwValue, uint8_t* lpInfo);

    // Engine status and init data, from the engine control.
    bool OnHandleInitData(uint32_t dwClass, uint32_t dwCode, uint32_t dwSize, uint8_t* lpData);
    void SetDataStatus(uint32_t dwState, uint32_t dwPercent);
    void SetPlayTime(uint32_t dwTime);
    void SetConnectState(uint32_t dwState);
    void OnHttpProxyNotifaction(uint32_t dwFlag, const char* szMsg);

    void SetProxyAddr(const char* lpszAddr, uint16_t wPort, uint32_t dwKind);
    void SetProxyUserPass(const char* lpszUser, const char* lpszPass);
    void SetBrowserType(uint32_t dwType);

private:
    tagCCSinks* Sink(size_t i) const { return static_cast<tagCCSinks*>(m_CompSinkArray[i]); }
    // Sends control information to every module of the listed types, or to
    // the first only; the number that received it.
    uint32_t SendCtlInfo(const uint32_t* pTypes, size_t nTypes, bool bFirstOnly, uint32_t dwCtlID,
                         uintptr_t dwParam, uint32_t dwSize, uint8_t* lpInfo);
    void PlayCmdToModules(uint32_t nCmdId, uint32_t dwParam);

    CRVNPfwMgr* m_pPfwMgr;
    CRVNPfwPseCtl* m_pPseCtl = nullptr;
    CRVNPfwUICtl* m_pUICtl = nullptr;
    TRVPtrArr m_CompSinkArray;
    CRVNSourceInfo* m_pSrcInfo = nullptr;
    RVNBOOL m_bInited = 1;
};
