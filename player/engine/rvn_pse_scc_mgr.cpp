/*
 * Loads the provider, conference data and session reader libraries at run time and links them to
 * the engine. Requests go out through the provider's object, and its callbacks arrive at a sink
 * that hands them to the manager, which passes them to the application, the parser or the request
 * manager. The two readers are created into pointers held by the parser. Initialize has to run
 * before provider calls have any effect, and CleanUp destroys the objects before it lets their
 * libraries go.
 */
#include "player/engine/rvn_pse_scc_mgr.h"

#include <mutex>
#include <new>
#include <vector>

#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_ctrl.h"
#include "player/engine/rvn_pse_log.h"
#include "player/engine/rvn_pse_parser.h"

namespace {

// Provider options the engine uses.
constexpr uint32_t kOptionTokenTime = 1;
constexpr uint32_t kOptionDownloadComplete = 3;

// A library that isn't loaded and a symbol that isn't found both give null, so callers test one
// pointer. Nothing checks the cast: Fn must match the signature the library exports.
template <typename Fn>
Fn Bind(const std::unique_ptr<TRVModule>& module, const char* name)
{
    return module ? reinterpret_cast<Fn>(module->GetSymbol(name)) : nullptr;
}

// Libraries that must not be unloaded: an object of theirs may live on.
void KeepLoaded(std::unique_ptr<TRVModule>& module)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<TRVModule>> kept;
    std::lock_guard<std::mutex> guard(lock);
    // The move leaves the caller's pointer null, so a second CleanUp passes over this module.
    kept.push_back(std::move(module));
}

// Null, with the loader's reason in why, when the library does not load.
std::unique_ptr<TRVModule> LoadModule(const char* name, std::string& why)
{
    std::unique_ptr<TRVModule> module(new (std::nothrow) TRVModule);
    // Cleared on success, so that a reason left by an earlier library isn't reported for this one.
    why = module ? "" : "no memory";
    if (module && !module->Load(name)) {
        // Read before the reset, which destroys the module that holds the reason.
        why = module->GetLoadError();
        module.reset();
    }
    return module;
}

}  // namespace

void CRVNTimer::Notify()
{
    if (m_pApp)
        m_pApp->OnIdle();
}

void CRVNPSESCCCtrl::OnRVNProviderJoin(uint32_t dwResult)
{
    if (m_pMgr)
        m_pMgr->OnRVNProviderJoin(dwResult);
}

void CRVNPSESCCCtrl::OnRVNProviderLeave(uint32_t dwReason)
{
    if (m_pMgr)
        m_pMgr->OnRVNProviderLeave(dwReason);
}

void CRVNPSESCCCtrl::OnPlayRVNData(uint32_t dwLen, uint8_t* lpData)
{
    if (m_pMgr)
        m_pMgr->OnReceiveRVNData(dwLen, lpData);
}

void CRVNPSESCCCtrl::OnRVNProviderStatus(uint32_t dwStatus)
{
    if (m_pMgr)
        m_pMgr->OnRVNProviderStatus(dwStatus);
}

void CRVNPSESCCCtrl::OnRVNDownloadNotify(uint32_t dwDownloadId)
{
    if (m_pMgr)
        m_pMgr->OnRVNDownloadNotify(dwDownloadId);
}

void CRVNPSESCCCtrl::OnRVNSave(uint32_t) {}

// The callback carries no context, so the control is fetched on each call; with no control the
// notice is dropped.
void OnHttpProxyNotifaction(uint32_t dwFlag, const char* szMsg)
{
    if (CRVNPSECtrl* pCtrl = RVNPseGetCtrl())
        pCtrl->OnHttpProxyNotifaction(dwFlag, szMsg);
}

// Stops at the first library that fails and returns 0. What was loaded before that stays in place
// until CleanUp.
int CRVNPSESCCMgr::Initialize(IPSEDataParser* pParser)
{
    m_pParser = pParser;
    // Must exist before LoadProvider, which passes it to the provider's create function.
    m_pSink.reset(new (std::nothrow) CRVNPSESCCCtrl(this));
    if (!m_pSink)
        return 0;
    m_loadProblems.clear();
    if (!LoadProvider()) {
        RVNPseLog(3, "Error! Load provider fail!");
        NoteLoadProblem(m_pProviderModule, RVN_PSE_PROVIDER_LIBRARY, "CreateRVNProvider", false, true,
                        "no recording can be opened");
        return 0;
    }
    if (!LoadArmReader()) {
        RVNPseLog(3, "Error! Load armreader fail!");
        NoteLoadProblem(m_pArmModule, RVN_PSE_ARM_LIBRARY, "CreateRVNARMInst", m_pParser != nullptr, true,
                        "the recording's conference data cannot be read, so the recording cannot be played");
        return 0;
    }
    // A failure here is noted as not fatal, unlike the two before it, though the return value is 0
    // all the same.
    if (!LoadSessionReader()) {
        RVNPseLog(3, "Error! Load mmsreader fail!");
        NoteLoadProblem(m_pMmsModule, RVN_PSE_MMS_LIBRARY, "CreateMmSessionReader", m_pParser != nullptr, false,
                        "the recording plays without its voice and camera video");
        return 0;
    }
    return 1;
}

// Tests the causes in the order in which loading can fail: the library, its entry point, its
// object. Call it straight after the failed load, because the next LoadModule overwrites
// m_strLoadError. bMade says whether creation could have been tried: without a parser the readers'
// create functions aren't called, and the text is then "cannot be used".
void CRVNPSESCCMgr::NoteLoadProblem(const std::unique_ptr<TRVModule>& module, const char* library, const char* entry,
                                    bool bMade, bool bFatal, const char* without)
{
    std::string why;
    if (!module)
        why = "cannot be loaded (" + m_strLoadError + ")";
    else if (!module->GetSymbol(entry))
        why = std::string("lacks its entry point ") + entry;
    else
        why = bMade ? "could not make its object" : "cannot be used";
    m_loadProblems.push_back({bFatal, std::string("The player's library ") + library + " " + why + ": " + without + "."});
}

// For this option the provider hands back a pointer to its own text, which is copied here. The
// caller's string is left alone when the result is false.
bool CRVNPSESCCMgr::TakeProviderProblem(std::string& text)
{
    void* value = nullptr;
    if (!m_pProvider || m_pProvider->GetRVNOpt(RVN_PROVIDER_OPT_PROBLEM, value) != 0 || !value)
        return false;
    text = static_cast<const char*>(value);
    return true;
}

bool CRVNPSESCCMgr::ProviderDataEndAtCut()
{
    uint32_t dwCut = 0;
    // Here the pointer goes the other way from TakeProviderProblem: it gives the provider a place
    // to write the number.
    void* value = &dwCut;
    return m_pProvider && m_pProvider->GetRVNOpt(RVN_PROVIDER_OPT_CUT, value) == 0 && dwCut == 1;
}

// Only the create function is required. The other entry points may be missing; their pointers are
// then null and the methods using them do nothing.
int CRVNPSESCCMgr::LoadProvider()
{
    m_pProviderModule = LoadModule(RVN_PSE_PROVIDER_LIBRARY, m_strLoadError);
    auto create = Bind<CreateRVNProviderFn>(m_pProviderModule, "CreateRVNProvider");
    if (!create || create(m_pSink.get(), &m_pProvider) != 0)
        return 0;
    RVNPseLog(1, "Create provider!");
    m_pfnHeartBeat = Bind<RVNTpHeartBeatFn>(m_pProviderModule, "RVNTpHeartBeat");
    m_pfnSetProxyAddr = Bind<RVNSetHttpProxyServerAddressFn>(m_pProviderModule, "RVNSetHttpProxyServerAddress");
    if (auto reg = Bind<RVNRegisterHttpProxyNotifactionFn>(m_pProviderModule, "RVNRegisterHttpProxyNotifaction"))
        // The provider calls back with its own argument types.
        reg([](int nFlag, const void* pData) {
            // The lambda captures nothing, so it converts to the plain function pointer the
            // library expects.
            OnHttpProxyNotifaction(uint32_t(nFlag), static_cast<const char*>(pData));
        });
    m_pfnSetProxyUserPass =
        Bind<RVNSetHttpProxyUsernameAndPasswordFn>(m_pProviderModule, "RVNSetHttpProxyUsernameAndPassword");
    m_pfnSetBrowserType = Bind<RVNSetBrowserTypeFn>(m_pProviderModule, "RVNSetBrowserType");
    return 1;
}

int CRVNPSESCCMgr::LoadArmReader()
{
    m_pArmModule = LoadModule(RVN_PSE_ARM_LIBRARY, m_strLoadError);
    auto create = Bind<CreateRVNARMInstFn>(m_pArmModule, "CreateRVNARMInst");
    // The parser is tested before its pointer slot is asked for. The library writes the new object
    // into that slot and reports success as 0, which becomes 1 here.
    return create && m_pParser && create(m_pParser->GetARMReaderPointer()) == 0;
}

int CRVNPSESCCMgr::LoadSessionReader()
{
    m_pMmsModule = LoadModule(RVN_PSE_MMS_LIBRARY, m_strLoadError);
    auto create = Bind<CreateMmSessionReaderFn>(m_pMmsModule, "CreateMmSessionReader");
    return create && m_pParser && create(m_pParser->GetMMSReader()) == 0;
}

// Each library is unloaded only after its destroy function has been called. Without that function
// an object may still need the library's code, so the library is kept loaded instead.
int CRVNPSESCCMgr::CleanUp()
{
    if (m_pProviderModule) {
        auto destroy = Bind<DestroyRVNProviderFn>(m_pProviderModule, "DestroyRVNProvider");
        auto cleanup = Bind<RVNTpCleanupFn>(m_pProviderModule, "RVNTpCleanup");
        if (!destroy) {
            KeepLoaded(m_pProviderModule);
        } else {
            destroy(m_pProvider);
            // Comes after the provider is destroyed and before its library is released, while the
            // function can still be called.
            if (cleanup)
                cleanup();
            m_pProviderModule.reset();
        }
        // These point to the provider or into its library, so they are cleared for the null tests
        // in the other methods to hold.
        m_pProvider = nullptr;
        m_pfnHeartBeat = nullptr;
        m_pfnSetProxyAddr = nullptr;
        m_pfnSetProxyUserPass = nullptr;
        m_pfnSetBrowserType = nullptr;
    }
    if (m_pArmModule) {
        auto destroy = Bind<DeleteRVNARMInstFn>(m_pArmModule, "DeleteRVNARMInst");
        if (destroy && m_pParser) {
            IRVNARM** slot = m_pParser->GetARMReaderPointer();
            destroy(*slot);
            *slot = nullptr;
            m_pArmModule.reset();
        } else {
            KeepLoaded(m_pArmModule);
        }
    }
    if (m_pMmsModule) {
        auto destroy = Bind<DestroyMmSessionReaderFn>(m_pMmsModule, "DestroyMmSessionReader");
        // This destroy function reports a result, and anything but 0 keeps the library loaded.
        if (destroy && m_pParser && destroy(m_pParser->GetMMSReader()) == 0)
            m_pMmsModule.reset();
        else
            KeepLoaded(m_pMmsModule);
    }
    // The provider was given this sink when it was created, so the sink has to outlive the destroy
    // call above.
    m_pSink.reset();
    return 1;
}

// A nonzero result means the join failed at once, and the application is set to closing. Zero
// doesn't yet mean connected: m_bConnected is set when the provider calls OnRVNProviderJoin with
// 0.
uint32_t CRVNPSESCCMgr::JoinRVNProvider(tagRVNSessionInfo& info, int bLocal)
{
    if (!m_pProvider)
        return 1;
    RVNPseLog(1, "PSE-->Provider : JoinRVNProvider, bLocal = %d", bLocal);
    uint32_t dwResult = m_pProvider->JoinRVNProvider(info, bLocal);
    if (dwResult != 0) {
        m_bConnected = 0;
        if (m_pApp)
            m_pApp->SetWorkStatus(RVN_PSE_STATUS_CLOSING);
    }
    return dwResult;
}

// The connected flag isn't touched here; it is cleared when the provider reports the leave.
uint32_t CRVNPSESCCMgr::LeaveRVNProvider(uint32_t dwReason)
{
    if (!m_pProvider)
        return 0;
    RVNPseLog(1, "PSE-->Provider : LeaveRVNProvider, dwReason = %d", int32_t(dwReason));
    return m_pProvider->LeaveRVNProvider(dwReason);
}

uint32_t CRVNPSESCCMgr::SendRequestCmdToSCC(uint32_t dwLen, uint8_t* lpData, int bPlay)
{
    if (!m_pProvider)
        return 0;
    // Just the value 1 selects a play request; a bPlay of 0 or 2 goes out as a download.
    if (bPlay == 1) {
        RVNPseLog(1, "PSE===>Provider : CRVNPSESCCMgr::SendRequestCmdToSCC, m_pIRVNProvider->PlayRequest(), dwLen= %d",
                  int32_t(dwLen));
        return m_pProvider->PlayRequest(dwLen, lpData);
    }
    RVNPseLog(1, "PSE==>Provider : CRVNPSESCCMgr::SendRequestCmdToSCC, m_pIRVNProvider->DownloadRequest(), dwLen= %d",
              int32_t(dwLen));
    return m_pProvider->DownloadRequest(dwLen, lpData);
}

uint32_t CRVNPSESCCMgr::SaveFile(const char* szFileName)
{
    if (!m_pProvider)
        return 1;
    // A null name is replaced for the log line only; the provider receives the pointer as it came.
    RVNPseLog(1, "PSE ==> Provider, call SaveFile(), filename = %s", szFileName ? szFileName : "");
    return m_pProvider->RVNSave(const_cast<char*>(szFileName));
}

uint32_t CRVNPSESCCMgr::SaveAsFile(const char*)
{
    return m_pProvider ? 0 : 1;
}

uint32_t CRVNPSESCCMgr::NotifyDownloadComplete()
{
    if (!m_pProvider)
        return 1;
    m_pProvider->SetRVNOpt(kOptionDownloadComplete, nullptr);
    return 0;
}

void CRVNPSESCCMgr::ReadTokenTime()
{
    // Stays 0 when there is no provider, and the application is still given that value.
    uint32_t dwTokenTime = 0;
    if (m_pProvider) {
        void* pValue = &dwTokenTime;
        m_pProvider->GetRVNOpt(kOptionTokenTime, pValue);
    }
    if (m_pApp)
        m_pApp->SetRVNTokenTime(dwTokenTime);
}

void CRVNPSESCCMgr::HeartBeat()
{
    // Null before the provider is loaded, after CleanUp, or when the library lacks this entry
    // point; the call then does nothing. The proxy and browser setters follow the same rule.
    if (m_pfnHeartBeat)
        m_pfnHeartBeat();
}

void CRVNPSESCCMgr::SetProxyAddr(const char* szAddr, uint16_t wPort, uint32_t dwType)
{
    if (m_pfnSetProxyAddr)
        m_pfnSetProxyAddr(szAddr, wPort, dwType);
}

void CRVNPSESCCMgr::SetProxyUserPass(const char* szUser, const char* szPassword)
{
    if (m_pfnSetProxyUserPass)
        m_pfnSetProxyUserPass(szUser, szPassword);
}

void CRVNPSESCCMgr::SetBrowserType(uint32_t dwType)
{
    if (!m_pfnSetBrowserType)
        return;
    RVNPseLog(1, "CRVNPSESCCMgr::SetBrowserType, type = %d", int32_t(dwType));
    m_pfnSetBrowserType(dwType);
}

void CRVNPSESCCMgr::OnRVNProviderJoin(uint32_t dwResult)
{
    if (!m_pApp)
        return;
    if (dwResult == 0) {
        RVNPseLog(1, "Provider-->PSE : OnRVNProviderJoin cmResult = %d", int32_t(dwResult));
        // Updated before the application is told, so code it runs in response sees the new state.
        m_bConnected = 1;
        m_pApp->SetProviderStatus(RVN_PSE_EVENT_PROVIDER_JOINED);
    } else {
        m_bConnected = 0;
        m_pApp->SetProviderStatus(RVN_PSE_EVENT_PROVIDER_JOIN_FAILED);
    }
}

void CRVNPSESCCMgr::OnRVNProviderLeave(uint32_t)
{
    m_bConnected = 0;
}

void CRVNPSESCCMgr::OnReceiveRVNData(uint32_t dwLen, const uint8_t* lpData)
{
    // The parser gets the provider's own buffer, with no copy made here, and runs within the
    // provider's callback.
    if (m_pParser)
        m_pParser->ParseData(lpData, dwLen);
}

void CRVNPSESCCMgr::OnRVNProviderStatus(uint32_t dwStatus)
{
    if (!m_pApp)
        return;
    RVNPseLog(2, "CRVNPSESCCMgr::OnRVNProviderStatus, Provider Status = %d", int32_t(dwStatus));
    m_pApp->SetProviderStatus(dwStatus);
}

void CRVNPSESCCMgr::OnRVNDownloadNotify(uint32_t dwDownloadId)
{
    if (!m_pApp || !m_pApp->GetPSEReqMgr())
        return;
    RVNPseLog(1, "Provider===>PSE download notify: CRVNPSESCCMgr::OnRVNDownloadNotify, download id = %d",
              int32_t(dwDownloadId));
    // The id is in its 16-bit wire form; the request manager matches it to the full download id.
    m_pApp->GetPSEReqMgr()->OnDwonloadNotify(dwDownloadId);
}

void CRVNPSESCCMgr::OnPlayRquestEndNotify(uint32_t dwRequestId)
{
    // Id 0 is dropped here, since no request is issued with zero low bits.
    if (!m_pApp || !dwRequestId || !m_pApp->GetPSEReqMgr())
        return;
    RVNPseLog(1, "Provider===>PSE play request notify: CRVNPSESCCMgr::OnPlayRquestEndNotify, request id = %d",
              int32_t(dwRequestId));
    m_pApp->GetPSEReqMgr()->OnPlayRequestEndNotify(dwRequestId);
}
