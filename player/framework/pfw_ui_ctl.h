// The UI control: the framework's end of the command path to the user
// interface manager.
#pragma once

#include <cstdint>

#include "platform/trvbase/TRVString.h"
#include "player/framework/rvn_pfw_interface.h"

class CRVNPfwMgr;
class CRVNPfwPlayCtl;
class CRVNAdditionParams;

class CRVNPfwUICtl : public IRVNCommand {
public:
    CRVNPfwUICtl(CRVNPfwMgr* pPfwMgr, CRVNPfwPlayCtl* pPlayCtl);
    ~CRVNPfwUICtl() override {}
    CRVNPfwUICtl(const CRVNPfwUICtl&) = delete;
    CRVNPfwUICtl& operator=(const CRVNPfwUICtl&) = delete;

    RVNBOOL Init(uint32_t) override { return 1; }
    // Commands of the user interface to the framework.
    uint32_t OnHandleCommand(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t dwCmdParam, uint32_t dwCmdSize,
                             uint8_t* lpCmdContent, RVNBOOL& bHandled) override;
    uint32_t Initialize() { return 0; }
    void UnInitialize() {}
    void SetUIMgr(IRVNCommand* pUIMgr) { m_pUIMgr = pUIMgr; }

    // The user interface's Init with the run mode: 0, or 1 when it fails.
    uint32_t CreateUI(uint32_t dwRunMode);
    // Commands of the framework to the user interface; 1 without one.
    uint32_t SetInterface(IRVNPlayCCSink* pPlaySink, IRVNCCPSECtl* pCCPSECtl);
    uint32_t SetInitData(uint32_t nSubId, uint32_t dwSize, uint8_t* lpData);
    uint32_t SetConnStatus(uint32_t dwMapped);
    uint32_t SetDataStatus(uint32_t dwMapped, uint32_t dwPercent);
    uint32_t SetPlayTime(uint32_t dwTime);
    uint32_t SetFileName(RVNBOOL bLocal, uint32_t dwLen, tagRVNPSESessionInfo* pInfo);
    uint32_t OnProxyNotify(uint32_t dwFlag, const char* szMsg);
    uint32_t OnShowMeetingInfo(uint32_t dwShow);
    uint32_t ShowErrorID(uint32_t dwErrorID);
    uint32_t OnReturnTelTime(uint32_t dwCount, uint32_t dwSize, uint8_t* lpData);
    uint32_t OnReturnCCTime(uint32_t dwSessionID, uint32_t dwSize, uint8_t* lpData);
    uint32_t SetAdditionInfo(const CRVNAdditionParams& params, TRVString reserved, uint32_t dwReserved2);
    uint32_t ActivateWindow();

    static uint32_t MapDataState(uint32_t dwState);
    static uint32_t MapConnState(uint32_t dwState);

private:
    uint32_t Send(uint32_t nCmdType, uintptr_t nCmdId, uintptr_t dwCmdParam, uint32_t dwCmdSize, uint8_t* lpContent);

    CRVNPfwMgr* m_pPfwMgr;
    IRVNCommand* m_pUIMgr = nullptr;
    CRVNPfwPlayCtl* m_pPlayCtl;
};
