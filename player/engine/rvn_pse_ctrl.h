// The engine's one process-wide controller: the framework's play control
// and the modules' engine face, the registry of the modules' data sinks,
// and the relay of everything the engine reports to the framework.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "player/framework/rvn_pfw_interface.h"

class CRVNPSEApp;
class IPSEDataParser;
typedef IPSEDataParser* (*RVNPseParserFactory)(CRVNPSEApp* pApp);

struct tagPSESESSIONINFO {
    uint32_t dwSessionId = 0;
    uint8_t bPlayReady = 0;
    uint32_t dwDownloadedTime = 0;
    uint32_t dwRequestedEnd = 0;
    IRVNCCPSESink* pSink = nullptr;
};

class CRVNPSECtrl : public IRVNPlayPSECtl, public IRVNCCPSECtl {
public:
    CRVNPSECtrl();
    ~CRVNPSECtrl() override;
    CRVNPSECtrl(const CRVNPSECtrl&) = delete;
    CRVNPSECtrl& operator=(const CRVNPSECtrl&) = delete;

    // 1 when the application started; its parser from the factory given,
    // else the engine's own.
    int Initialize(uint32_t dwRunMode, RVNPseParserFactory pfnParser = nullptr);
    void SetPlayPSESink(IRVNPlayPSESink* pSink) { m_pPlayPSESink = pSink; }
    CRVNPSEApp* GetApp() { return m_pApp.get(); }

    // IRVNPlayPSECtl
    void SetCCPSESink(uint32_t dwCCNum, tagCCPSESinks* pCCPSESinks) override;
    void ClearCCPSESink(uint32_t dwCCNum, tagCCPSESinks* pCCPSESinks) override;
    uint32_t RequestInitData(const tagRVNPSESessionInfo& info, RVNBOOL bLocal) override;
    uint32_t CancelInitData(uint32_t dwReason) override;
    uint32_t SendEditCmd(uint32_t dwCmdID, uint32_t dwParam, const char* szEditInfo) override;
    RVNBOOL HandlePlayCmd(uint32_t dwCmd, uint32_t dwPlayTime) override;
    uint32_t GetCurrentPlayTime() override;
    void SetProxyAddr(const char* szAddress, uint16_t wPort, uint32_t dwKind) override;
    void SetProxyUserPass(const char* szUser, const char* szPassword) override;
    void SetBrowserType(uint32_t dwType) override;

    // IRVNCCPSECtl
    int32_t OnDataRequest(uint32_t dwRequestId, uint32_t dwSessionId, uint32_t dwStartTime, uint32_t dwEndTime,
                          uint32_t dwCode, uint32_t dwLength, const uint8_t* lpData) override;
    uint32_t OnPlayReady(uint32_t dwSessionId) override;
    uint32_t GetCurPlayTime() override;
    uint32_t NeedWait4MoreData(uint32_t dwSessionId) override;
    uint32_t AllocNewRequestId(uint32_t dwReserved) override;
    void SetTeleParam(uint32_t dwCount, TelephoneFileInfo* pInfo) override;
    void NotifyDataError(uint32_t dwSessionType, uint32_t dwError, uint32_t dwThird) override;

    // Reports to the framework; nothing without its sink.
    void SetPlayTime(uint32_t dwPlayTime);
    void SetDataStatus(uint32_t dwState, uint32_t dwValue);
    void SetConnectState(uint32_t dwState);
    RVNBOOL SetInitData(uint32_t dwType, uint32_t dwCode, uint32_t dwLen, const uint8_t* lpData);
    void SetPSEErrorCode(uint32_t dwCode);
    void OnHttpProxyNotifaction(uint32_t dwFlag, const char* szMsg);

    // To a module: its sink's result, or -1.
    int SendPDUToCC(uint32_t dwSessionId, uint32_t nCtlCmd, uint32_t nPduType, uint32_t nLen, const uint8_t* pData);

    // The registry, with session 99 looked up as 6.
    tagPSESESSIONINFO* GetSessionInfo(uint32_t dwSessionId);
    void RemoveSession(uint32_t dwSessionId);
    const std::map<uint32_t, tagPSESESSIONINFO*>& GetSessions() const { return m_sessions; }
    uint32_t GetWaitSessionId() const { return m_dwWaitSessid; }
    void ClearWaitSessionId() { m_dwWaitSessid = 0; }

private:
    std::unique_ptr<CRVNPSEApp> m_pApp;
    IRVNPlayPSESink* m_pPlayPSESink = nullptr;
    std::map<uint32_t, tagPSESESSIONINFO*> m_sessions;
    uint32_t m_dwWaitSessid = 0;
};

// The process-wide controller, null while none exists.
// The host's clock for the engine made next (null: the wall clock).
void RVNPseSetClock(IRVNClock* pClock);
IRVNClock* RVNPseGetClock();
CRVNPSECtrl* RVNPseGetCtrl();
void RVNPseSetCtrl(CRVNPSECtrl* pCtrl);
