// Exported session functions: the shared session manager of unsplit
// sessions, the heartbeat of the host's main thread, clean-up, and the
// proxy and credential hand-over to the HTTP layer with its notifications.
#include "session/client/MmClientSessionExports.h"

#include <new>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmSessionThreadProxy.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

using _NEWCS_::CMmClientSession;
using _NEWCS_::CMmClientSessionManager;
using _NEWCS_::CMmSessionThreadProxy;

namespace {

// Turns the HTTP layer's credential notices into calls of the host's callback.
class CMmHttpProxyNotifaction : public ICmObserver
{
public:
    void OnObserve(const char* aTopic, void* aData) override;
    ~CMmHttpProxyNotifaction() override {}

    f_OnHttpProxyNotifaction m_pfOnHttpProxyNotifaction = nullptr;
};

CMmClientSessionManager* pManager = nullptr;
int32_t s_iCreateCount = 0;
ACmThread* s_pMainThread = nullptr;
CMmHttpProxyNotifaction s_HttpProxyNotifaction;

CCmString TextOf(LPCSTR aText)
{
    return CCmString(aText ? aText : "");
}

void CMmHttpProxyNotifaction::OnObserve(const char* aTopic, void* aData)
{
    if (!m_pfOnHttpProxyNotifaction || !aTopic)
        return;
    const CCmString topic(aTopic);
    if (topic == "HttpAuthInfoGetterByUpperLayer_g" || topic == "HttpAuthInfoGetterByUpperLayer_ntlm") {
        auto* pEvent = static_cast<CAuthInfoGetterEvent*>(aData);
        CM_ASSERTE_RETURN_VOID(pEvent);
        CM_INFO_TRACE_THIS("CMmHttpProxyNotifaction::OnObserve ask username and password, topic = " << topic);
        m_pfOnHttpProxyNotifaction(topic == "HttpAuthInfoGetterByUpperLayer_g" ? MM_PROXY_NOTIFY_ASK_CREDENTIALS
                                                                               : MM_PROXY_NOTIFY_ASK_NTLM,
                                   pEvent->GetShow().c_str());
    } else if (topic == "HttpAuthInfoGetterByUpperLayer_i") {
        CM_INFO_TRACE_THIS("CMmHttpProxyNotifaction::OnObserve cancel dialog");
        m_pfOnHttpProxyNotifaction(MM_PROXY_NOTIFY_CLOSE_DIALOG, nullptr);
    }
}

} // namespace

CmResult MMCreateClientSession(MM_SESSION_TYPE cType, IMmClientSessionSink* pSink, IMmClientSession*& pClientSession,
                               BOOL bSplited)
{
    if (++s_iCreateCount == 1)
        InitProxy(TRUE);
    CM_INFO_TRACE("Global::MMCreateClientSession, sess_type: " << cType << ", sess_sink: " << (const void*)pSink
                                                               << ", Splited: " << bSplited
                                                               << ", create_count: " << s_iCreateCount);
    if (bSplited) {
        auto* pProxy = new (std::nothrow) CMmSessionThreadProxy(cType, pSink);
        if (!pProxy) {
            CM_ASSERTE(pProxy);
            return CM_ERROR_NULL_POINTER;
        }
        if (!pProxy->IsGood()) {
            CM_ERROR_TRACE("Global::MMCreateClientSessionEx, Create Error");
            pProxy->ReleaseReference();
            return CM_ERROR_FAILURE;
        }
        pClientSession = pProxy;
        return CM_OK;
    }
    if (!pManager)
        pManager = new CMmClientSessionManager();
    pManager->AddSession(cType, pSink, pClientSession);
    return CM_OK;
}

CmResult MMDestroyClientSession(MM_SESSION_TYPE cType, IMmClientSession*& pClientSession)
{
    --s_iCreateCount;
    CM_INFO_TRACE("Global::MMDestroyClientSession, sess_type: " << cType << ", client_sess: "
                                                                << (const void*)pClientSession
                                                                << ", create_count: " << s_iCreateCount);
    CM_ASSERTE_RETURN(pClientSession, CM_ERROR_NULL_POINTER);
    if (pClientSession->GetSplitedTag()) {
        pClientSession->Stop();
        pClientSession->ReleaseReference();
        pClientSession = nullptr;
        return CM_OK;
    }
    if (!pManager) {
        CM_ERROR_TRACE("Global::MMDestroyClientSession, pMan = NULL");
        return CM_ERROR_NULL_POINTER;
    }
    auto* pSession = static_cast<CMmClientSession*>(pClientSession);
    pManager->RemoveSession(pSession, TRUE);
    if (!pSession)
        pClientSession = nullptr;
    if (pManager->GetSessionCount() == 0) {
        delete pManager;
        pManager = nullptr;
    }
    return CM_OK;
}

void MmTpHeartBeat()
{
    if (!s_pMainThread) {
        CCmThreadManager* pThreads = CCmThreadManager::Instance();
        ACmThread* pMain = pThreads ? pThreads->GetThread(CCmThreadManager::TT_MAIN) : nullptr;
        if (!pMain)
            return;
        s_pMainThread = pMain;
        CM_INFO_TRACE("Global::MmTpHeartBeat(), s_pMainThread=" << (const void*)s_pMainThread);
    }
    // Every call checks its thread: the main thread's events and timers
    // must never run on another one.
    if (!CCmThreadManager::IsEqualCurrentThread(s_pMainThread->GetThreadId())) {
        CM_ASSERTE(CCmThreadManager::IsEqualCurrentThread(s_pMainThread->GetThreadId()));
        return;
    }
    s_pMainThread->OnThreadRun();
}

void MmTpCleanup()
{
    CM_INFO_TRACE("Global::MmTpCleanup()");
    CCmThreadManager::CleanupOnlyOne();
    s_pMainThread = nullptr;
}

CmResult MmSetProxy(LPCSTR aHost, LPCSTR aProxies)
{
    CM_INFO_TRACE("Global::MmSetProxy, aHost=" << TextOf(aHost) << " aProxies = " << TextOf(aProxies));
    CCmHttpProxyInfoGetterByUpperLayer* pInstance = CCmHttpProxyInfoGetterByUpperLayer::Instance();
    CM_ASSERTE_RETURN(pInstance, CM_ERROR_FAILURE);
    pInstance->SetProxy(TextOf(aHost), TextOf(aProxies));
    return CM_OK;
}

CmResult MmSetHttpProxyUsernameAndPassword(LPCSTR aUserName, LPCSTR aPassword)
{
    CM_INFO_TRACE("Global::MmSetHttpProxyUsernameAndPassword, aUserName=" << "***" << " aPassword=" << "***");
    CCmHttpAuthInfoGetterByUpperLayer* pInstance = CCmHttpAuthInfoGetterByUpperLayer::Instance();
    CM_ASSERTE_RETURN(pInstance, CM_ERROR_FAILURE);
    pInstance->SetUserNameAndPassword(TextOf(aUserName), TextOf(aPassword), FALSE);
    return CM_OK;
}

CmResult MmRegisterProxyRequirement(f_OnProxyRequire aRequirement)
{
    CM_INFO_TRACE("Global::MmSetHttpProxyServerAddress func = " << reinterpret_cast<const void*>(aRequirement));
    CCmHttpProxyInfoGetterByUpperLayer* pInstance = CCmHttpProxyInfoGetterByUpperLayer::Instance();
    CM_ASSERTE_RETURN(pInstance, CM_ERROR_FAILURE);
    pInstance->RegisterProxyRequire(
        reinterpret_cast<CCmHttpProxyInfoGetterByUpperLayer::ProxyRequireFunc>(aRequirement));
    return CM_OK;
}

CmResult MmUnregisterProxyRequirement()
{
    CM_INFO_TRACE("Global::MmUnregisterProxyRequirement");
    CCmHttpProxyInfoGetterByUpperLayer* pInstance = CCmHttpProxyInfoGetterByUpperLayer::Instance();
    CM_ASSERTE_RETURN(pInstance, CM_ERROR_FAILURE);
    pInstance->UnRegisterProxyRequire();
    return CM_OK;
}

CmResult MmRegisterHttpProxyNotifaction(f_OnHttpProxyNotifaction aNotification)
{
    CM_INFO_TRACE("Global::MmRegisterHttpProxyNotifaction, aNotification="
                  << reinterpret_cast<const void*>(aNotification));
    if (s_HttpProxyNotifaction.m_pfOnHttpProxyNotifaction && aNotification)
        CM_ASSERTE(s_HttpProxyNotifaction.m_pfOnHttpProxyNotifaction == aNotification);
    s_HttpProxyNotifaction.m_pfOnHttpProxyNotifaction = aNotification;
    ICmObserver* pObserver = aNotification ? &s_HttpProxyNotifaction : nullptr;
    if (CCmHttpProxyInfoGetterByUpperLayer* pProxy = CCmHttpProxyInfoGetterByUpperLayer::Instance())
        pProxy->RegisterNotifaction(pObserver);
    if (CCmHttpAuthInfoGetterByUpperLayer* pAuth = CCmHttpAuthInfoGetterByUpperLayer::Instance())
        pAuth->RegisterNotifaction(pObserver);
    return CM_OK;
}

// Exported for the interface; nothing is recorded.
CmResult MmStartSSR(BOOL /*bIsRecord*/, FILE* /*fp*/)
{
    CM_INFO_TRACE("Start_SSR");
    return CM_OK;
}

CmResult MmStopSSR()
{
    return CM_ERROR_FAILURE;
}
