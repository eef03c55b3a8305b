// Loader of the recording provider and the two reader libraries, and the
// engine's only caller of the provider; also the engine's tick timer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/trvbase/TRVModule.h"
#include "player/framework/rvn_clock.h"
#include "player/provider/rvn_pse_provider.h"

class CRVNPSEApp;
class IPSEDataParser;
class CRVNPSESCCMgr;

// Library files and entry points, by the names the engine loads.
#define RVN_PSE_PROVIDER_LIBRARY "libfeeder.so"
#define RVN_PSE_ARM_LIBRARY "librvnarm.so"
#define RVN_PSE_MMS_LIBRARY "librvnsess.so"

// Runs the application's tick on every notification, on the engine's clock.
class CRVNTimer : public CRVNClockTimer {
public:
    ~CRVNTimer() override { Stop(); }
    void initialize(CRVNPSEApp* pApp) { m_pApp = pApp; }
    void Notify() override;

private:
    CRVNPSEApp* m_pApp = nullptr;
};

// The engine's sink for the provider.
class CRVNPSESCCCtrl : public IRVNProviderSink {
public:
    explicit CRVNPSESCCCtrl(CRVNPSESCCMgr* pMgr) : m_pMgr(pMgr) {}
    void OnRVNProviderJoin(uint32_t dwResult) override;
    void OnRVNProviderLeave(uint32_t dwReason) override;
    void OnReceiveRVNCommand(uint32_t, uint8_t*) override {}
    void OnPlayRVNData(uint32_t dwLen, uint8_t* lpData) override;
    void OnRVNProviderStatus(uint32_t dwStatus) override;
    void OnRVNDownloadNotify(uint32_t dwDownloadId) override;
    void OnRVNSave(uint32_t dwResult) override;

private:
    CRVNPSESCCMgr* m_pMgr;
};

// The free function the engine registers for the provider's HTTP proxy
// notices: it hands both to the controller, if one exists.
void OnHttpProxyNotifaction(uint32_t dwFlag, const char* szMsg);

class CRVNPSESCCMgr {
public:
    explicit CRVNPSESCCMgr(CRVNPSEApp* pApp) : m_pApp(pApp) {}
    CRVNPSESCCMgr(const CRVNPSESCCMgr&) = delete;
    CRVNPSESCCMgr& operator=(const CRVNPSESCCMgr&) = delete;
    ~CRVNPSESCCMgr() { CleanUp(); }

    // 1 when the three libraries are loaded and their objects made.
    int Initialize(IPSEDataParser* pParser);
    int CleanUp();

    uint32_t JoinRVNProvider(tagRVNSessionInfo& info, int bLocal);
    uint32_t LeaveRVNProvider(uint32_t dwReason);
    uint32_t SendRequestCmdToSCC(uint32_t dwLen, uint8_t* lpData, int bPlay);
    uint32_t SaveFile(const char* szFileName);
    uint32_t SaveAsFile(const char* szFileName);
    uint32_t NotifyDownloadComplete();
    void ReadTokenTime();
    void HeartBeat();
    void SetProxyAddr(const char* szAddr, uint16_t wPort, uint32_t dwType);
    void SetProxyUserPass(const char* szUser, const char* szPassword);
    void SetBrowserType(uint32_t dwType);
    int IsProviderConnected() const { return m_bConnected; }
    int HasProvider() const { return m_pProvider != nullptr; }
    // A library that could not be used, told as the user reads it; fatal
    // when no recording can be played without it.
    struct LoadProblem {
        bool bFatal;
        std::string text;
    };
    const std::vector<LoadProblem>& GetLoadProblems() const { return m_loadProblems; }
    // The provider's next problem text (RVN_PROVIDER_STATUS_PROBLEM); false
    // when it has none left.
    bool TakeProviderProblem(std::string& text);
    // While the provider hands over raw data: whether they end where the
    // container cuts their file short (RVN_PROVIDER_OPT_CUT).
    bool ProviderDataEndAtCut();

    // Routed from the provider's sink.
    void OnRVNProviderJoin(uint32_t dwResult);
    void OnRVNProviderLeave(uint32_t dwReason);
    void OnReceiveRVNData(uint32_t dwLen, const uint8_t* lpData);
    void OnRVNProviderStatus(uint32_t dwStatus);
    void OnRVNDownloadNotify(uint32_t dwDownloadId);
    void OnPlayRquestEndNotify(uint32_t dwRequestId);

private:
    int LoadProvider();
    int LoadArmReader();
    int LoadSessionReader();

    // Notes why a library of this role could not be used.
    void NoteLoadProblem(const std::unique_ptr<TRVModule>& module, const char* library, const char* entry, bool bMade,
                         bool bFatal, const char* without);

    CRVNPSEApp* m_pApp;
    std::vector<LoadProblem> m_loadProblems;
    // The loader's reason of the last library that did not load.
    std::string m_strLoadError;
    std::unique_ptr<CRVNPSESCCCtrl> m_pSink;
    IRVNProvider* m_pProvider = nullptr;
    IPSEDataParser* m_pParser = nullptr;
    int m_bConnected = 0;
    // A library whose object could not be released stays loaded for the
    // life of the process.
    std::unique_ptr<TRVModule> m_pProviderModule;
    std::unique_ptr<TRVModule> m_pArmModule;
    std::unique_ptr<TRVModule> m_pMmsModule;
    RVNTpHeartBeatFn m_pfnHeartBeat = nullptr;
    RVNSetHttpProxyServerAddressFn m_pfnSetProxyAddr = nullptr;
    RVNSetHttpProxyUsernameAndPasswordFn m_pfnSetProxyUserPass = nullptr;
    RVNSetBrowserTypeFn m_pfnSetBrowserType = nullptr;
};
