// The two factories libmedialink exports for the streaming session: each
// hands out the thread proxy over a new session, never the session itself.
#include <new>

#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/Session.h"
#include "session/streaming/StreamingSessionInterface.h"
#include "session/transport/CmThreadProxyUtil.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace {

// The task thread every split streaming session of the process runs on.
constexpr int kSplitThreadType = 2001;

} // namespace

extern "C" int MMCreateStreamingSessionInstance(IStreamingSessionSink* pSink,
                                                const CCmComAutoPtr<IStreamingSessionInterface>& pInstance,
                                                BOOL bSplited)
{
    CM_INFO_TRACE("Global::CreateStreamingSessionInstance, Splited: " << bSplited);
    CM_ASSERTE_RETURN(!pInstance, CM_ERROR_INVALID_ARG);
    if (!pSink)
        return CM_ERROR_NULL_POINTER;
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    CM_ASSERTE_RETURN(pManager, CM_ERROR_NULL_POINTER);
    // The holder comes as a constant reference and is filled all the same.
    CCmComAutoPtr<IStreamingSessionInterface>& holder =
        const_cast<CCmComAutoPtr<IStreamingSessionInterface>&>(pInstance);
    holder = nullptr;

    ACmThread* pThread = nullptr;
    CmResult rvFailure = CM_ERROR_NULL_POINTER;
    if (bSplited) {
        bool bCreated = false;
        const CmResult rv = CmGetSharedTaskThread(kSplitThreadType, pThread, bCreated);
        if (rv != CM_OK || !pThread) {
            CM_ERROR_TRACE("Global::CreateStreamingSessionInstance() create AB session Thread failed, rv = " << rv);
            return CM_ERROR_FAILURE;
        }
        rvFailure = CM_ERROR_FAILURE;
    } else {
        ACmThread* pMainThread = pManager->GetThread(CCmThreadManager::TT_CURRENT);
        CM_ASSERTE_RETURN(pMainThread, CM_ERROR_NULL_POINTER);
        pThread = pMainThread;
    }

    // The session holds the proxy through SetSink and the proxy the session:
    // that cycle keeps both until Destroy. A failed creation is traced as
    // the split session's or the calling thread's.
    CCmComAutoPtr<CSession> pSession(new (std::nothrow) CSession(nullptr));
    if (!pSession) {
        CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: " << (bSplited ? "pSession" : "pSess"));
        return rvFailure;
    }
    CCmComAutoPtr<CABSessionThreadProxy> pProxy(new (std::nothrow)
                                                    CABSessionThreadProxy(pThread, pSession.Get(), pSink));
    if (!pProxy) {
        CM_ERROR_TRACE(CM_SOURCE_FILE_NAME << ":" << __LINE__ << " Assert failed: "
                                           << (bSplited ? "pProxy" : "pSessProxy"));
        return rvFailure;
    }
    holder = pProxy.Get();
    pSession->SetSink(pProxy.Get());
    return CM_OK;
}

extern "C" int CreateStreamingSessionInstance(IStreamingSessionSink* pSink,
                                              const IStreamingSessionInterface*& pInstance, BOOL bSplited)
{
    CCmComAutoPtr<IStreamingSessionInterface> holder;
    const int rv = MMCreateStreamingSessionInstance(pSink, holder, bSplited);
    if (rv == CM_OK)
        pInstance = holder.Get();
    return rv;
}
