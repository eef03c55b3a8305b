// The engine control: loads and binds the playback session engine
// "rvnpse.so" and is its status sink.
#pragma once

#include <cstdint>
#include <string>

#include "player/framework/rvn_cnt.h"
#include "player/framework/rvn_pfw_interface.h"

class CRVNPfwMgr;
class CRVNPfwPlayCtl;

constexpr char RVN_PSE_LIBRARY[] = "rvnpse.so";

// Why the engine last failed to load or bind, for the user's dialog; empty
// while it has not failed.
const std::string& RVNPseLoadError();

class CRVNPfwPseCtl : public IRVNPlayPSESink {
public:
    explicit CRVNPfwPseCtl(CRVNPfwMgr* pPfwMgr);
    ~CRVNPfwPseCtl() override;
    CRVNPfwPseCtl(const CRVNPfwPseCtl&) = delete;
    CRVNPfwPseCtl& operator=(const CRVNPfwPseCtl&) = delete;

    // Loads and binds the engine: 0, or the error 257 (not loaded) or 258
    // (not bound), which is also set on the manager.
    uint32_t Initialize();
    bool InsertPSE();
    bool InitPSEHandle();
    void UnInitialize();
    void SetPlayCtl(CRVNPfwPlayCtl* p) { m_pPlayCtl = p; }
    IRVNCCPSECtl* GetCCPSEHandle() const { return m_pCCPseMgr; }
    // Binds the engine's two faces (InitPSEHandle does, with the loaded
    // engine's; a host that runs an engine of its own may too).
    void SetPSEInterface(IRVNPlayPSECtl* pPlay, IRVNCCPSECtl* pCC)
    {
        m_pPlayPseMgr = pPlay;
        m_pCCPseMgr = pCC;
    }

    // IRVNPlayPSESink
    void SetDataStatus(uint32_t dwDataState, uint32_t dwPercent) override;
    void SetPlayTime(uint32_t dwCurPlaytime) override;
    void SetConnectState(uint32_t dwConnState) override;
    RVNBOOL SetInitData(uint32_t dwSessionType, uint32_t dwDataType, uint32_t dwDataSize, uint8_t* lpData) override;
    void OnHttpProxyNotifaction(uint32_t dwFlag, const char* szMsg) override;
    void SetPSEErrorCode(uint32_t dwErrorCode) override;
    // UI edit commands 1 to 3 as engine edits 2101 to 2103; 0.
    virtual uint32_t SendEditCmd(uint32_t nCmdId, uint32_t dwParam, const char* lpszText);

    // Engine calls; nothing (1 where a result is due) while unbound.
    uint32_t OnReqInitData(const tagRVNPSESessionInfo& info, RVNBOOL bLocal);
    uint32_t CancelInitData(uint32_t dwReason);
    uint32_t SetCCPSESink(uint32_t dwCount, tagCCPSESinks* pSinks);
    uint32_t ClearCCPSESink(uint32_t dwCount, tagCCPSESinks* pSinks);
    // UI play commands 1 to 6 as engine commands 2001 to 2006; 0.
    uint32_t HandlePlayCmd(uint32_t nCmdId, uint32_t dwTime);
    uint32_t GetCurrentPlayTime();
    void SetProxyAddr(const char* lpszAddr, uint16_t wPort, uint32_t dwKind);
    void SetProxyUserPass(const char* lpszUser, const char* lpszPass);
    void SetBrowserType(uint32_t dwType);

private:
    CRVNPfwMgr* m_pPfwMgr;
    CRVNPfwPlayCtl* m_pPlayCtl = nullptr;
    IRVNPlayPSECtl* m_pPlayPseMgr = nullptr;
    IRVNCCPSECtl* m_pCCPseMgr = nullptr;
    CRVNContainer m_container;
};
